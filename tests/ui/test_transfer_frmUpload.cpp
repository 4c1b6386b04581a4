// The progress dialog: texts and Cancel button by BusyState, Esc, the cancel
// reaching the link, the keep-in-front timer.
#include "BusyState.h"
#include "EmulatorLink.h"
#include "Globals.h"
#include "ResText.h"
#include "SerialLog.h"
#include "Settings.h"
#include "TestUtil.h"
#include "InstrumentSession.h"
#include "Language.h"
#include "frmUpload.h"
#include "uclZdif.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QImage>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTextLayout>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

void pressEsc(QWidget* w)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
}

struct UploadDialogTest : ::testing::Test {
    QTemporaryDir dir;
    void SetUp() override { StartDir = dir.path(); }
};

} // namespace

TEST_F(UploadDialogTest, TextsAndCancelButtonByBusyState)
{
    struct Case {
        int busy;
        int text;
        bool cancel;
    };
    for (const Case c :
        { Case { 0, 6004, false }, Case { 1, 6001, true }, Case { 3, 6002, false }, Case { 4, 6003, false },
            Case { 5, 6004, true }, Case { 6, 6004, true }, Case { 8, 6058, false } }) {
        const BusyStateScope busy(c.busy);
        frmUpload dlg(nullptr);
        dlg.show();
        EXPECT_EQ(dlg.windowTitle(), LoadResText(c.text)) << c.busy;
        EXPECT_EQ(dlg.lblUpload->text(), LoadResText(c.text)) << c.busy;
        EXPECT_EQ(dlg.cmdUpload->isVisible(), c.cancel) << c.busy;
        if (c.cancel)
            EXPECT_EQ(dlg.cmdUpload->text(), LoadResText(6005));
        EXPECT_FALSE(dlg.Canceled());
        EXPECT_FALSE(dlg.isModal());
        // The height leaves room for the button only when it is there.
        const int lh = dlg.lblUpload->height();
        EXPECT_EQ(dlg.height(), 64 + int(c.cancel ? 2.6 * lh : 2.0 * lh)) << c.busy;
        EXPECT_GE(dlg.lblUpload->y(), dlg.amnUpload->y() + dlg.amnUpload->height());
        if (c.cancel)
            EXPECT_GE(dlg.cmdUpload->y(), dlg.lblUpload->y() + dlg.lblUpload->height());
    }
}

namespace {
// The lines a word-wrapped label shows text in (a line break as the label
// takes it), at its width and font.
QStringList LabelLines(const QLabel& label, QString text)
{
    text.replace(u'\r', u' ').replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(text, label.font());
    QTextOption option(label.alignment());
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(label.contentsRect().width());
        lines << text.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    return lines;
}
} // namespace

// A count of blocks (the transfer's, the check's before a clear) is read
// whole: it never wraps across the label's two lines, in either language,
// at its longest and in the program's display font.
TEST_F(UploadDialogTest, ABlockCountStaysOnOneLine)
{
    const FontSetting saved = SettingsFont;
    const Language language = CurrentLanguage();
    const auto restore = qScopeGuard([&] {
        SettingsFont = saved;
        SetCurrentLanguage(language);
    });
    SettingsFont = { QApplication::font().family(), 9.0f };
    for (const Language lang : { Language::English, Language::Japanese }) {
        SetCurrentLanguage(lang);
        const BusyStateScope busy(1);
        frmUpload dlg(nullptr);
        dlg.show();
        const struct {
            int text;
            QString shown;
        } cases[] = {
            { 22472, DumpProgressText(QStringLiteral("Get FLASH Image 03FF")) },
            { 22941, LoadResText(22941, 1024, 1024) },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.shown.toStdString());
            // the count: the word before the first number, up to the last
            const QString form = LoadResText(c.text, QStringLiteral("@"), QStringLiteral("#"));
            const qsizetype at = form.indexOf(u'@');
            const qsizetype from = form.lastIndexOf(QRegularExpression(QStringLiteral("[\\s:\\x{FF1A}]")), at - 2) + 1;
            const QString count = QString(form.mid(from, form.indexOf(u'#') + 1 - from))
                                      .replace(u'@', QStringLiteral("1024"))
                                      .replace(u'#', QStringLiteral("1024"));
            ASSERT_TRUE(c.shown.contains(count));
            const QStringList lines = LabelLines(*dlg.lblUpload, c.shown);
            EXPECT_LE(lines.size(), 2) << lines.join(u'|').toStdString();
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.contains(count); }))
                << lines.join(u'|').toStdString();
        }
    }
}

TEST_F(UploadDialogTest, ControlsTakeTheDisplayFont)
{
    const FontSetting saved = SettingsFont;
    SettingsFont = { "Courier", 13.0f, true, false, true };
    frmUpload dlg(nullptr);
    for (QWidget* w : { static_cast<QWidget*>(dlg.lblUpload), static_cast<QWidget*>(dlg.cmdUpload) }) {
        EXPECT_EQ(w->font().pointSizeF(), 13.0);
        EXPECT_TRUE(w->font().bold());
        EXPECT_TRUE(w->font().underline());
    }
    SettingsFont = saved;
}

TEST_F(UploadDialogTest, EscCancelsTheLinkOnce)
{
    const BusyStateScope busy(1);
    uclZdif link;
    link.setTimerEnabled(false);
    frmUpload dlg(&link);
    dlg.show();
    pressEsc(&dlg);
    EXPECT_TRUE(dlg.Canceled());
    EXPECT_TRUE(link.Cancel());
    EXPECT_TRUE(dlg.isVisible()); // the main window closes it
    EXPECT_FALSE(dlg.cmdUpload->isEnabled());
    EXPECT_EQ(dlg.lblUpload->text(), LoadResText(6006));
    EXPECT_EQ(QString::fromUtf8(ReadAll(SerialLogPath())).count("= User Cancel ="), 1);

    // The button is disabled: neither a click nor Esc logs again.
    link.setCancel(false);
    dlg.cmdUpload->click();
    pressEsc(&dlg);
    EXPECT_FALSE(link.Cancel());
    EXPECT_TRUE(dlg.Canceled());
    EXPECT_EQ(QString::fromUtf8(ReadAll(SerialLogPath())).count("= User Cancel ="), 1);
}

TEST_F(UploadDialogTest, WithoutCancelButtonEscDoesNothing)
{
    const BusyStateScope busy(3);
    uclZdif link;
    link.setTimerEnabled(false);
    frmUpload dlg(&link);
    dlg.show();
    pressEsc(&dlg);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_FALSE(dlg.Canceled());
    EXPECT_FALSE(link.Cancel());
}

TEST_F(UploadDialogTest, TimerKeepsItInFrontWhileShown)
{
    const BusyStateScope busy(5);
    frmUpload dlg(nullptr);
    dlg.show();
    EXPECT_TRUE(dlg.tmrInter.isActive());
    EXPECT_EQ(dlg.tmrInter.interval(), 500);
    const int frame = dlg.amnUpload->Frame();
    EXPECT_TRUE(PumpUntil([&] { return dlg.amnUpload->Frame() != frame; })); // the animation runs
    dlg.hide();
    EXPECT_FALSE(dlg.tmrInter.isActive());
}

TEST_F(UploadDialogTest, FlyingSheetStaysInsideThePicture)
{
    // Its white sheet at the top row is a sheet cut off by the window's edge.
    const BusyStateScope busy(5);
    frmUpload dlg(nullptr);
    dlg.show();
    UploadAnimation* picture = dlg.amnUpload;
    QSet<int> seen;
    // each frame once, whatever the time between them
    for (int i = 0; i < 24 && seen.size() < 12; ++i) {
        const int frame = picture->Frame();
        if (!seen.contains(frame)) {
            seen.insert(frame);
            const QImage shot = picture->grab().toImage();
            int whiteOnTop = 0;
            for (int x = 0; x < shot.width(); ++x)
                whiteOnTop += shot.pixelColor(x, 0) == QColor(Qt::white) ? 1 : 0;
            EXPECT_EQ(whiteOnTop, 0) << "frame " << frame;
        }
        ASSERT_TRUE(PumpUntil([&] { return picture->Frame() != frame; }));
    }
    EXPECT_EQ(seen.size(), 12);
}
