// The real message box: its text is shown as it stands, never as markup,
// since it carries names from outside (computer and user names of the lock
// file, instrument IDs).
#include "Dialogs.h"
#include "QtTranslations.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QTranslator>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {
// Hands the message box to answer once it is up.
void AnswerWhenUp(const std::function<void(QMessageBox*)>& answer)
{
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [answer, poll] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (box && box->isVisible()) {
                answer(box);
                *poll = nullptr; // ends the cycle of the shared pointer
                return;
            }
        }
        QTimer::singleShot(10, *poll);
    };
    QTimer::singleShot(0, *poll);
}
} // namespace

TEST(MessageBox, ShowsItsTextAsPlainText)
{
    const QString text = QStringLiteral("Used by <b>PC-01</b> / <i>user</i> &amp; SN<1>");
    Qt::TextFormat format = Qt::AutoText;
    QString shown;
    bool answered = false;
    AnswerWhenUp([&](QMessageBox* box) {
        format = box->textFormat();
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
            shown = label->textFormat() == Qt::PlainText ? label->text() : QString();
        answered = true;
        box->button(QMessageBox::Ok)->click();
    });
    EXPECT_EQ(AppDialogs().MsgBox(nullptr, text, vbOKOnly + vbExclamation, QStringLiteral("ZD-4400")), vbOK);
    ASSERT_TRUE(answered);
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(shown, text);
}

// Qt's own texts (the message box buttons, the file dialog) follow the
// language of the string table.
TEST(MessageBox, QtTextsFollowTheLanguage)
{
    EXPECT_TRUE(InstallQtTranslations(Language::English).isEmpty());
    const QList<QTranslator*> installed = InstallQtTranslations(Language::Japanese);
    ASSERT_FALSE(installed.isEmpty()) << "the package qt6-translations-l10n is missing";
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    const QString yes = box.button(QMessageBox::Yes)->text();
    const QString lookIn = QCoreApplication::translate("QFileDialog", "Look in:");
    for (QTranslator* t : installed) {
        QCoreApplication::removeTranslator(t);
        delete t;
    }
    EXPECT_TRUE(yes.contains(QStringLiteral("はい"))) << yes.toStdString();
    EXPECT_NE(lookIn, QStringLiteral("Look in:"));
}

// A short text under a long title: the box is wide enough for the whole
// title in the title bar ("Delete sample ...?" was cut to "Del… ple").
TEST(MessageBox, IsWideEnoughForItsTitle)
{
    const QString title = QStringLiteral("Delete sample logs");
    int width = 0;
    bool answered = false;
    AnswerWhenUp([&](QMessageBox* box) {
        width = box->width();
        answered = true;
        box->button(QMessageBox::Yes)->click();
    });
    EXPECT_EQ(AppDialogs().MsgBox(nullptr, QStringLiteral("OK?"), vbYesNo + vbQuestion, title), vbYes);
    ASSERT_TRUE(answered);
    QFont bold = QApplication::font();
    bold.setBold(true);
    EXPECT_GE(width, QFontMetrics(bold).horizontalAdvance(title) + 3 * QFontMetrics(bold).height());
    EXPECT_GE(width, MessageBoxWidthForTitle(title));
}
