/*
 * Runs the main window inside a throwaway start folder and reads back what it shows. Each test
 * begins by setting the program-wide settings to known values, since they outlive a single test;
 * StartWindow then builds the window, and the teardown unloads it before the locks and dialogs it
 * uses go. The text helpers build the expected lines from the program's own string table, so that
 * a test can compare them with the lines read from the log box.
 */
#include "SessionWindow.h"

#include "Database.h"
#include "EmulatorLink.h"
#include "GasTable.h"
#include "Globals.h"
#include "Language.h"
#include "ResText.h"
#include "Settings.h"
#include "Zd4400Emulator.h"
#include "frmMain.h"
#include "DownloadPanel.h"
#include "frmOpen.h"
#include "uclZdif.h"

#include <QDir>
#include <QTextBlock>
#include <QTextEdit>

void SessionWindowTest::SetUp()
{
    ASSERT_TRUE(db.ok());
    m_oldCurrent = QDir::currentPath();
    QDir::setCurrent(db.path());
    SetCurrentLanguage(Language::English);
    SetAppDialogs(&dialogs);
    SetInstanceLockPath(db.filePath(QStringLiteral("instance.lock")));
    SettingsPassword.clear();
    ExecuteCount = 0;
    DebugMode = PowerEventMode = false;
    AutoLoad = AutoRemove = false;
    CompletelyRead = false;
    // A tick between the clear and its polls. The program writes its settings
    // file at the start and reads it again after each power-off, where a delay
    // of 0 would come back as the file's 30 s.
    ClearDelay = 1;
    GasLocked = { 0, 0 };
    // A port left in the environment would otherwise reach a window started without an emulator.
    qunsetenv("ZD4400_PORT");
}

void SessionWindowTest::TearDown()
{
    if (w) {
        w->Unload();
        w.reset();
    }
    ReleaseDatabaseLock();
    ReleaseInstanceLock();
    SetAppDialogs(nullptr);
    qunsetenv("ZD4400_PORT");
    AutoLoad = AutoRemove = false;
    // Leaves the temporary folder before db, destroyed with the fixture, removes it.
    QDir::setCurrent(m_oldCurrent);
}

void SessionWindowTest::StartWindow(Zd4400Emulator* emu, bool waitConnect)
{
    // The port must be in the environment before the window is made and loaded. A failed assertion
    // below ends only this helper, not the test that called it.
    if (emu)
        qputenv("ZD4400_PORT", emu->PortPath().toLocal8Bit());
    w = std::make_unique<frmMain>();
    ASSERT_TRUE(w->Load());
    w->show();
    if (emu && waitConnect)
        ASSERT_TRUE(PumpUntil([&] { return w->uclZD4400->Connected() && w->uclZD4400->Status() == LinkCompleted; }));
}

QList<InfoLine> SessionWindowTest::InfoLines() const
{
    QList<InfoLine> out;
    const QTextDocument* doc = w->Download->rtbLog->document();
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        QColor colour;
        // The colour of a line is that of its first fragment; an empty line has no fragment, so
        // the block's own format gives it.
        const auto it = b.begin();
        if (!it.atEnd())
            colour = it.fragment().charFormat().foreground().color();
        else
            colour = b.charFormat().foreground().color();
        out.append({ b.text(), colour });
    }
    // Text ending in a line break leaves one empty block at the end. Just that one goes: "A", "",
    // "" becomes "A", "".
    if (!out.isEmpty() && out.last().text.isEmpty())
        out.removeLast();
    return out;
}

QStringList SessionWindowTest::InfoTexts() const
{
    QStringList out;
    for (const InfoLine& l : InfoLines())
        out << l.text;
    return out;
}

int SessionWindowTest::SerialLogCount(const QString& text) const
{
    int n = 0;
    for (const QString& l : SerialLogLines())
        n += l.contains(text) ? 1 : 0;
    return n;
}

QString Line(int id)
{
    return Line(id, QString());
}

QString Line(int id, const QString& first)
{
    // A null string means no parameter at all, while an empty but non-null one is still passed as
    // ~1.
    return Line(id, first.isNull() ? QStringList() : QStringList { first });
}

QString Line(int id, const QStringList& params)
{
    QString t = LoadResText(id, params);
    // Takes off breaks of either kind in any order: "Done\r\n" loses \n, then \r, and gives
    // "Done".
    while (t.endsWith(QLatin1Char('\n')) || t.endsWith(QLatin1Char('\r')))
        t.chop(1);
    return t;
}

QString KeptLine(const QString& serial, int why, const QString& whyParam)
{
    return Line(22714, { serial, whyParam.isNull() ? LoadResText(why) : LoadResText(why, whyParam) });
}
