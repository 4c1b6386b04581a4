// The password dialog: the grant, the change-password steps, keys, layout,
// and the test hook that other tests answer it through.
#include "Dialogs.h"
#include "Language.h"
#include "ResText.h"
#include "Settings.h"
#include "Twips.h"
#include "frmPassword.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Fixture shared by the tests below. It starts each one with the plain password "Secret", set
// through SetSettingsPasswordPlain, and routes message boxes to ScriptedDialogs, whose asked list
// the tests read back. The stored password, the dialog handler and the test hook are global state,
// so a test that changes them depends on TearDown to keep the next one unaffected.
struct PasswordDialog : ::testing::Test {
    ScriptedDialogs dialogs;
    QString savedPassword;
    void SetUp() override
    {
        SetCurrentLanguage(Language::English);
        SetAppDialogs(&dialogs);
        // Taken before SetSettingsPasswordPlain overwrites it; the other way round TearDown would
        // put back the test password instead of the one found.
        savedPassword = SettingsPassword;
        SetSettingsPasswordPlain(QStringLiteral("Secret"));
    }
    void TearDown() override
    {
        // An empty hook replaces the one a test set, which would otherwise answer the next dialog
        // opened through AskPassword.
        frmPassword::SetTestHook({});
        // dialogs is a member of this fixture and dies with it, so the global pointer has to be
        // dropped here.
        SetAppDialogs(nullptr);
        SettingsPassword = savedPassword;
    }
};

// Delivers a press and a release straight to the widget. sendEvent handles both before it returns
// and needs no keyboard focus. The events carry no text, so this suits keys known by their code,
// such as Return and Escape; a letter sent this way would not be typed into a box.
void pressKey(QWidget* w, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

} // namespace

TEST_F(PasswordDialog, LoadsWithItsTextsAndHidesTheEntry)
{
    frmPassword dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Password"));
    EXPECT_EQ(dlg.lblPass->text(), LoadResText(7005));
    EXPECT_EQ(dlg.cmdPass[0]->text(), LoadResText(7001));
    EXPECT_EQ(dlg.cmdPass[1]->text(), LoadResText(7002));
    EXPECT_TRUE(dlg.txtPass->text().isEmpty());
    EXPECT_EQ(dlg.txtPass->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(dlg.isModal());
    EXPECT_TRUE(dlg.cmdPass[0]->isDefault());
    EXPECT_FALSE(dlg.PasswordGranted());
}

// What AskPassword returns for each way of answering, and what it shows.
TEST_F(PasswordDialog, GrantsOnlyTheMatchingEntry)
{
    // One way of answering the dialog: the hook plays the user, granted is what AskPassword must
    // return, and wrongMessage tells whether exactly one message box or none is expected.
    struct Case {
        const char* name;
        frmPassword::TestHook hook;
        bool granted;
        bool wrongMessage;
    };
    // Letter case is ignored but length and blanks are not: "sECRET" is granted, while "Secre" and
    // "Secret " are refused with a message. An empty entry is refused without one, just like the
    // close box.
    const Case cases[] = {
        { "exact", frmPassword::TypeAndContinue("Secret"), true, false },
        { "other letter case", frmPassword::TypeAndContinue("sECRET"), true, false },
        { "empty entry", frmPassword::TypeAndContinue(""), false, false },
        { "wrong entry", frmPassword::TypeAndContinue("Secre"), false, true },
        { "trailing blank", frmPassword::TypeAndContinue("Secret "), false, true },
        { "close box", [](frmPassword& d) {
              // The right password is in the box but was never submitted, so closing must not
              // grant it.
              d.txtPass->setText("Secret");
              d.close();
          },
            false, false },
        { "Enter key", [](frmPassword& d) {
              d.txtPass->setText("SECRET");
              // The key goes to the entry box and not to a button, so the grant shows that Enter
              // typed there runs Continue.
              pressKey(d.txtPass, Qt::Key_Return);
          },
            true, false },
        { "wrong, then right", [](frmPassword& d) {
              d.txtPass->setText("nope");
              d.cmdPass_Click(0);
              // A wrong entry leaves the dialog open with its text, so a second try in the same
              // run can still grant. That is why this case expects both a message and a grant.
              EXPECT_TRUE(d.isVisible());
              EXPECT_EQ(d.txtPass->text(), QStringLiteral("nope"));
              d.txtPass->setText("secret");
              d.cmdPass_Click(0);
          },
            true, true },
    };
    for (const Case& c : cases) {
        // The size check below wants exactly 0 or 1, so messages of the previous case must not be
        // counted.
        dialogs.asked.clear();
        frmPassword::SetTestHook(c.hook);
        EXPECT_EQ(frmPassword::AskPassword(), c.granted) << c.name;
        // An ASSERT, since asked[0] is read next and must exist.
        ASSERT_EQ(dialogs.asked.size(), c.wrongMessage ? 1 : 0) << c.name;
        if (c.wrongMessage) {
            EXPECT_EQ(dialogs.asked[0].text, LoadResText(7101)) << c.name;
            EXPECT_EQ(dialogs.asked[0].title, LoadResText(7102)) << c.name;
            EXPECT_EQ(dialogs.asked[0].style, int(vbOKOnly) | vbCritical) << c.name;
        }
    }
}

TEST_F(PasswordDialog, ContinueClosesOnlyOnEmptyOrMatchingEntry)
{
    // Shown with show() and not through AskPassword, so the test keeps control between the clicks
    // and can look at the visibility after each.
    frmPassword dlg;
    dlg.show();
    dlg.txtPass->setText("x");
    dlg.cmdPass_Click(0);
    EXPECT_TRUE(dlg.isVisible());
    pressKey(dlg.txtPass, Qt::Key_Escape); // no cancel button
    EXPECT_TRUE(dlg.isVisible());
    dlg.txtPass->clear();
    dlg.cmdPass_Click(0);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_FALSE(dlg.PasswordGranted());
}

// The change-password sequence, step by step: what is typed, which button is
// pressed, and what the dialog shows afterwards.
TEST_F(PasswordDialog, ChangePasswordSteps)
{
    // One entry, one click and the state expected after it. Caption and prompt together tell where
    // the dialog stands: 7002 with 7005 is idle, 7007 with 7006 waits for the current password,
    // 7003 with 7008 for the new one, 7004 with 7009 for its confirmation.
    struct Step {
        const char* entry;
        int button;
        int caption;     // text id of cmdPass(1) afterwards
        int prompt;      // text id of lblPass afterwards
        const char* left; // the entry afterwards
        int message;     // text id of the message shown, 0 none
    };
    // Changing the password and being granted are separate results: a full change makes the new
    // entry match but leaves grantedAtEnd false until Continue is pressed.
    struct Case {
        const char* name;
        std::vector<Step> steps;
        const char* password;   // an entry that matches afterwards
        const char* notPassword; // one that no longer (or never) matches
        bool grantedAtEnd;
    };
    // Whatever stands in the box when the change begins is thrown away and not checked, hence
    // "junk" and the empty box afterwards.
    const Step start { "junk", 1, 7007, 7006, "", 0 };
    const Step current { "SECRET", 1, 7003, 7008, "", 0 };
    const Step fresh { "NewOne", 1, 7004, 7009, "", 0 };
    // Both ways out of the confirm step return to caption 7002. "NEWONE" against "NewOne" agrees,
    // shows 7103 and keeps the entry; "NewTwo" shows 7105, empties the box and leaves "secret"
    // valid.
    const std::vector<Case> cases = {
        { "full change, confirm in other letter case",
            { start, current, fresh, { "NEWONE", 1, 7002, 7005, "NEWONE", 7103 } }, "newone", "secret", false },
        { "after a change Continue grants at once",
            { start, current, fresh, { "newone", 1, 7002, 7005, "newone", 7103 }, { "newone", 0, 7002, 7005, "newone", 0 } },
            "NewOne", "Secret", true },
        { "a wrong current password holds the step silently",
            { start, { "wrong", 1, 7007, 7006, "wrong", 0 }, { "", 1, 7007, 7006, "", 0 } }, "secret", "wrong",
            false },
        { "an empty new password holds the step", { start, current, { "", 1, 7003, 7008, "", 0 } }, "secret", "",
            false },
        { "a confirm mismatch drops the change",
            { start, current, fresh, { "NewTwo", 1, 7002, 7005, "", 7105 } }, "secret", "newone", false },
        { "Enter at a step runs Continue with the entry and keeps the step",
            { start, current, { "NewOne", 0, 7003, 7008, "NewOne", 7101 } }, "secret", "newone", false },
        { "the current password at a step grants", { start, { "secret", 0, 7007, 7006, "secret", 0 } }, "secret",
            "x", true },
    };
    for (const Case& c : cases) {
        // An earlier case may have changed the password, so each starts from "Secret" again, with
        // a new dialog that is idle.
        SetSettingsPasswordPlain(QStringLiteral("Secret"));
        frmPassword dlg;
        dlg.show();
        int n = 0;
        for (const Step& s : c.steps) {
            const std::string where = std::string(c.name) + ", step " + std::to_string(++n);
            dialogs.asked.clear();
            dlg.txtPass->setText(QString::fromUtf8(s.entry));
            dlg.cmdPass_Click(s.button);
            EXPECT_EQ(dlg.cmdPass[1]->text(), LoadResText(s.caption)) << where;
            EXPECT_EQ(dlg.lblPass->text(), LoadResText(s.prompt)) << where;
            EXPECT_EQ(dlg.txtPass->text(), QString::fromUtf8(s.left)) << where;
            if (s.message == 0) {
                EXPECT_TRUE(dialogs.asked.isEmpty()) << where;
            } else {
                ASSERT_EQ(dialogs.asked.size(), 1) << where;
                EXPECT_EQ(dialogs.asked[0].text, LoadResText(s.message)) << where;
                // 7103 is the one information box among these messages. The wrong-entry message
                // 7101 has its own title 7102; 7103 and 7105 share 7104.
                const bool info = s.message == 7103;
                EXPECT_EQ(dialogs.asked[0].title, LoadResText(s.message == 7101 ? 7102 : 7104)) << where;
                EXPECT_EQ(dialogs.asked[0].style, int(vbOKOnly) | (info ? vbInformation : vbCritical)) << where;
            }
        }
        EXPECT_EQ(dlg.PasswordGranted(), c.grantedAtEnd) << c.name;
        EXPECT_TRUE(PasswordMatches(QString::fromUtf8(c.password))) << c.name;
        EXPECT_FALSE(PasswordMatches(QString::fromUtf8(c.notPassword))) << c.name;
        // Whatever happened, the password is kept only hashed.
        EXPECT_TRUE(IsHashedSettingsPassword(SettingsPassword)) << c.name;
        // Compared without letter case because matching ignores it too, so a plain copy kept as
        // "newone" must be found as well.
        EXPECT_FALSE(SettingsPassword.contains(QStringLiteral("NewOne"), Qt::CaseInsensitive)) << c.name;
    }
}

TEST_F(PasswordDialog, ClosingMidChangeGrantsNothingAndTheNextShowStartsIdle)
{
    // Stops after the current password was accepted, with the new one still to be typed;
    // AskPassword must then return false.
    frmPassword::SetTestHook([](frmPassword& d) {
        d.cmdPass_Click(1);
        d.txtPass->setText("secret");
        d.cmdPass_Click(1);
        EXPECT_EQ(d.cmdPass[1]->text(), LoadResText(7003));
    });
    EXPECT_FALSE(frmPassword::AskPassword());
    // This hook only looks: the second dialog must show the idle texts and an empty box, with
    // nothing carried over from the abandoned change.
    frmPassword::SetTestHook([](frmPassword& d) {
        EXPECT_EQ(d.cmdPass[1]->text(), LoadResText(7002));
        EXPECT_EQ(d.lblPass->text(), LoadResText(7005));
        EXPECT_TRUE(d.txtPass->text().isEmpty());
    });
    EXPECT_FALSE(frmPassword::AskPassword());
}

TEST_F(PasswordDialog, HeightIsOnePointFourTimesTheButtonRowBottomAndControlsKeepAMargin)
{
    for (const Language lang : { Language::English, Language::Japanese }) {
        SetCurrentLanguage(lang);
        frmPassword dlg;
        dlg.show();
        // QRect::bottom() is top + height - 1, so 1 is added to get the real edge. A button at 100
        // with height 30 ends at 130, and the dialog should then be 182 high, give or take one
        // pixel.
        const int bottom = dlg.cmdPass[0]->geometry().bottom() + 1;
        EXPECT_NEAR(dlg.frameGeometry().height(), bottom * 1.4, 1.0);
        // every control keeps a margin from the dialog's edges
        const int margin = TwipsToPixelsX(120);
        for (QWidget* c : {static_cast<QWidget*>(dlg.lblPass), static_cast<QWidget*>(dlg.txtPass),
                           static_cast<QWidget*>(dlg.cmdPass[0]), static_cast<QWidget*>(dlg.cmdPass[1])}) {
            EXPECT_GE(c->geometry().left(), margin) << c->objectName().toStdString();
            EXPECT_GE(c->geometry().top(), TwipsToPixelsY(120)) << c->objectName().toStdString();
            EXPECT_LE(c->geometry().right() + 1, dlg.width() - margin) << c->objectName().toStdString();
        }
        EXPECT_EQ(dlg.txtPass->geometry().top(), dlg.lblPass->geometry().bottom() + 1);
        EXPECT_EQ(dlg.lblPass->width(), dlg.txtPass->width());
        EXPECT_EQ(dlg.cmdPass[1]->geometry().right(), dlg.txtPass->geometry().right());
        EXPECT_EQ(dlg.cmdPass[0]->geometry().left(), dlg.txtPass->geometry().left());
        EXPECT_LT(dlg.cmdPass[0]->geometry().right(), dlg.cmdPass[1]->geometry().left());
        EXPECT_EQ(dlg.cmdPass[0]->y(), dlg.cmdPass[1]->y());
    }
}

// Pictures of the dialog, for looking at: written only when ZD4400_SHOTS
// names a folder.
TEST_F(PasswordDialog, Screenshots)
{
    const QString dir = qEnvironmentVariable("ZD4400_SHOTS");
    if (dir.isEmpty())
        GTEST_SKIP() << "ZD4400_SHOTS not set";
    for (const Language lang : { Language::English, Language::Japanese }) {
        SetCurrentLanguage(lang);
        frmPassword dlg;
        dlg.show();
        dlg.txtPass->setText("Secret");
        const QString tag = lang == Language::English ? QStringLiteral("EN") : QStringLiteral("JP");
        dlg.grab().save(QStringLiteral("%1/password-%2.png").arg(dir, tag));
        // From the idle state this button starts a change, so the second picture shows the prompt
        // for the current password with the box emptied.
        dlg.cmdPass_Click(1);
        dlg.grab().save(QStringLiteral("%1/password-step-%2.png").arg(dir, tag));
    }
}
