// The real message box: its text is shown as it stands, never as markup,
// since it carries names from outside (computer and user names of the lock
// file, instrument IDs).
#include "Dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

TEST(MessageBox, ShowsItsTextAsPlainText)
{
    const QString text = QStringLiteral("Used by <b>PC-01</b> / <i>user</i> &amp; SN<1>");
    Qt::TextFormat format = Qt::AutoText;
    QString shown;
    bool answered = false;
    // Answers the box once it is up.
    std::function<void()> answer = [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible())
                continue;
            format = box->textFormat();
            if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
                shown = label->textFormat() == Qt::PlainText ? label->text() : QString();
            answered = true;
            box->button(QMessageBox::Ok)->click();
            return;
        }
        QTimer::singleShot(10, answer);
    };
    QTimer::singleShot(0, answer);
    EXPECT_EQ(AppDialogs().MsgBox(nullptr, text, vbOKOnly + vbExclamation, QStringLiteral("ZD-4400")), vbOK);
    ASSERT_TRUE(answered);
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(shown, text);
}
