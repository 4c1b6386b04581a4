/*
 * Asks for the settings password and also lets the user change it, all in one small modal dialog.
 * AskPassword runs the dialog and returns whether access was granted, which happens only when
 * Continue finds a matching entry. The second button walks through the change in four steps:
 * start, current password, new password, new password again. The step is kept nowhere but in that
 * button's caption, which SetStep changes together with the prompt. A test hook can drive the
 * dialog in place of a user.
 */
#include "frmPassword.h"

#include "Dialogs.h"
#include "ResText.h"
#include "Settings.h"
#include "SettingsFontUi.h"
#include "Twips.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include <cmath>

namespace {

// Design sizes in twips.
constexpr double kOuterWidth = 4365;
constexpr double kLabelHeight = 252;
constexpr double kMargin = 120;
constexpr double kEntryHeight = 372;
constexpr double kButtonHeight = 372;

// One hook for the whole program, empty at first. Once set it serves each later AskPassword until
// SetTestHook replaces it.
frmPassword::TestHook& testHook()
{
    static frmPassword::TestHook hook;
    return hook;
}

// The window frame around the inner area, once the window system knows it.
QSize frameExtra(const QWidget* w)
{
    // Before the window is shown both rectangles are normally equal and the result is 0 by 0, so
    // the layout has to be done again afterwards.
    const QRect outer = w->frameGeometry();
    const QRect inner = w->geometry();
    return { qMax(0, outer.width() - inner.width()), qMax(0, outer.height() - inner.height()) };
}

} // namespace

frmPassword::frmPassword(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPassword"));
    setModal(true);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
        | Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(LoadResText(7102));

    lblPass = new QLabel(this);
    lblPass->setObjectName(QStringLiteral("lblPass"));
    txtPass = new QLineEdit(this);
    txtPass->setObjectName(QStringLiteral("txtPass"));
    txtPass->setEchoMode(QLineEdit::Password);
    txtPass->setStyleSheet(QStringLiteral("lineedit-password-character: 42;")); // "*"
    for (int i = 0; i < 2; ++i) {
        cmdPass[i] = new QPushButton(this);
        cmdPass[i]->setObjectName(QStringLiteral("cmdPass(%1)").arg(i));
        connect(cmdPass[i], &QPushButton::clicked, this, [this, i] { cmdPass_Click(i); });
    }
    // Enter presses Continue; the change button never becomes the default.
    cmdPass[0]->setDefault(true);
    cmdPass[1]->setAutoDefault(false);

    // Load.
    const int w = TwipsToPixelsX(kOuterWidth);
    // Only a starting size; LayoutControls fixes the final one.
    resize(w, TwipsToPixelsY(1005));
    cmdPass[0]->setText(LoadResText(7001));
    cmdPass[1]->setText(LoadResText(7002));
    lblPass->setText(LoadResText(7005));
    txtPass->clear();
    ApplyDisplayFont();
    LayoutControls();
    if (const QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect g = s->availableGeometry();
        move(g.x() + (g.width() - frameGeometry().width()) / 2, g.y() + (g.height() - frameGeometry().height()) / 2);
    }
    txtPass->setFocus();
}

frmPassword::~frmPassword()
{
    // Nothing of a typed password stays behind in the dialog's memory.
    NewPassword.fill(QChar(0));
    NewPassword.clear();
}

bool frmPassword::AskPassword(QWidget* parent)
{
    frmPassword dlg(parent);
    // The hook is copied, so it may itself call SetTestHook while it runs. With a hook the dialog
    // is shown without exec, so nothing waits for a user.
    if (const TestHook hook = testHook()) {
        dlg.show();
        hook(dlg);
        dlg.close();
        return dlg.PasswordGranted();
    }
    dlg.exec();
    return dlg.PasswordGranted();
}

void frmPassword::SetTestHook(TestHook hook)
{
    testHook() = std::move(hook);
}

// The entry is captured by value because the hook runs later, inside AskPassword, when the
// caller's string may be gone.
frmPassword::TestHook frmPassword::TypeAndContinue(const QString& entry)
{
    return [entry](frmPassword& dlg) {
        dlg.txtPass->setText(entry);
        dlg.cmdPass_Click(0);
    };
}

void frmPassword::ApplyDisplayFont()
{
    const QFont f = SettingsFontAsQFont(font());
    for (QWidget* c : { static_cast<QWidget*>(lblPass), static_cast<QWidget*>(txtPass),
             static_cast<QWidget*>(cmdPass[0]), static_cast<QWidget*>(cmdPass[1]) })
        c->setFont(f);
}

void frmPassword::LayoutControls()
{
    const QSize frame = frameExtra(this);
    const int w = TwipsToPixelsX(kOuterWidth) - frame.width();
    const int lh = TwipsToPixelsY(kLabelHeight);
    const int eh = TwipsToPixelsY(kEntryHeight);
    const int bh = TwipsToPixelsY(kButtonHeight);
    const int gap = TwipsToPixelsY(60);
    const int gapX = TwipsToPixelsX(60);
    // a margin round the controls, as every dialog has
    const int mx = TwipsToPixelsX(kMargin), my = TwipsToPixelsY(kMargin);
    const int inner = w - 2 * mx;
    lblPass->setGeometry(mx, my, inner, lh);
    txtPass->setGeometry(mx, my + lh, inner, eh);
    const int top = my + lh + eh + gap;
    // The first button gives up the gap. With inner = 275 and gapX = 4 it is 133 wide; the second
    // starts 137 further right and is 138 wide, ending exactly at the margin.
    cmdPass[0]->setGeometry(mx, top, inner / 2 - gapX, bh);
    cmdPass[1]->setGeometry(mx + inner / 2, top, inner - inner / 2, bh);
    // The outer height is 1.4 times the bottom of the button row.
    const int outer = int(std::nearbyint((top + bh) * 1.4));
    // The frame is taken off the outer height, but the button row must stay whole. At 96 DPI the
    // row ends at 79 and outer is 111: a frame 30 high leaves 81, while one 40 high would leave
    // 71, so 79 is used.
    setFixedSize(w, qMax(top + bh, outer - frame.height()));
}

void frmPassword::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    // LayoutControls sets the size itself. This does not go round endlessly, because with the same
    // frame it asks for the same size and no new resize event follows.
    LayoutControls();
}

void frmPassword::keyPressEvent(QKeyEvent* e)
{
    // No cancel button: Esc does nothing (the close box still closes).
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

void frmPassword::cmdPass_Click(int index)
{
    if (index == 0)
        ContinueClick();
    else if (index == 1)
        ChangeStepClick();
}

void frmPassword::ContinueClick()
{
    const QString entry = txtPass->text();
    // Continue with nothing typed leaves the dialog without access being granted.
    if (entry.isEmpty()) {
        reject();
        return;
    }
    if (PasswordMatches(entry)) {
        m_granted = true;
        accept();
        return;
    }
    // After a wrong entry the dialog stays open and the typed text is kept for another try.
    AppDialogs().MsgBox(this, LoadResText(7101), int(vbOKOnly) | vbCritical, LoadResText(7102));
}

// The caption given here is also the mark by which ChangeStepClick knows the next step, so both
// texts must be set as a pair.
void frmPassword::SetStep(int promptText, int captionText)
{
    lblPass->setText(LoadResText(promptText));
    cmdPass[1]->setText(LoadResText(captionText));
    txtPass->setFocus();
}

void frmPassword::ChangeStepClick()
{
    // The captions run 7002, 7007, 7003, 7004 and back to 7002. The four texts must differ in
    // every language, or an earlier branch would take a later step.
    const QString step = cmdPass[1]->text();
    const QString entry = txtPass->text();
    if (step == LoadResText(7002)) {
        txtPass->clear();
        SetStep(7006, 7007);
    } else if (step == LoadResText(7007)) {
        // An empty or wrong current password leaves step and entry as they are, without a message.
        if (entry.isEmpty() || !PasswordMatches(entry))
            return;
        txtPass->clear();
        SetStep(7008, 7003);
    } else if (step == LoadResText(7003)) {
        if (entry.isEmpty())
            return;
        NewPassword = entry;
        txtPass->clear();
        SetStep(7009, 7004);
    } else if (step == LoadResText(7004)) {
        // The two entries are compared without regard to case, so "Abc" and "ABC" agree; the
        // second one is the one stored.
        if (!NewPassword.isEmpty() && NewPassword.toUpper() == entry.toUpper()) {
            AppDialogs().MsgBox(this, LoadResText(7103), int(vbOKOnly) | vbInformation, LoadResText(7104));
            // Kept hashed; the entry keeps its text, so Continue grants at once.
            SetSettingsPasswordPlain(entry);
        } else {
            AppDialogs().MsgBox(this, LoadResText(7105), int(vbOKOnly) | vbCritical, LoadResText(7104));
            txtPass->clear();
        }
        NewPassword.fill(QChar(0));
        NewPassword.clear();
        // Both outcomes return to the start. After a mismatch the stored password is unchanged and
        // the new one must be entered from the first step again.
        SetStep(7005, 7002);
    }
}
