// The main window's life: initialisation, the load sequence, the defaults,
// activation, panel switching and shutdown.
#include "frmMain.h"

#include "DateFormat.h"
#include "Database.h"
#include "Dialogs.h"
#include "GasTable.h"
#include "Globals.h"
#include "OleDate.h"
#include "ResText.h"
#include "Settings.h"
#include "SettingsFontUi.h"
#include "SmallRoutinesUi.h"
#include "SmallRoutines.h"
#include "TrendStore.h"
#include "Twips.h"
#include "clsInstrument.h"
#include "uclZdif.h"

#include "CalHistoryPanel.h"
#include "InstrumentSession.h"
#include "InstrumentsPanel.h"
#include "LogBrowse.h"
#include "LogLibrary.h"
#include "MainShellContext.h"
#include "SetPanel.h"
#include "ShellPanel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScreen>
#include <QThread>

#include <exception>

namespace {
// The defaults and the load sequence go on past a step that fails.
template <class F> void Step(F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        qWarning("start-up step failed: %s", e.what());
    } catch (...) {
        qWarning("start-up step failed");
    }
}

// How long start-up waits for the previous serial log to go away.
constexpr int SerialLogDeleteWaitMs = 2000;

// A file in the start folder.
QString StartFile(const QString& name) { return QDir(StartDir).filePath(name); }

// The main window's values that the settings file keeps.
class MainSettingsWindow : public ISettingsWindow {
public:
    explicit MainSettingsWindow(frmMain* w)
        : m_w(w)
    {
        // The graph draws with the kept colours also when the settings file
        // has none.
        setScaleColor(m_colours.ScaleColor());
        setBackColor(m_colours.BackColor());
        setCursorColor(m_colours.CursorColor());
    }
    int16_t WindowState() const override
    {
        if (m_w->windowState() & Qt::WindowMinimized)
            return 1;
        if (m_w->windowState() & Qt::WindowMaximized)
            return 2;
        return 0;
    }
    float Width() const override { return static_cast<float>(PixelsToTwipsX(m_w->frameGeometry().width())); }
    float Height() const override { return static_cast<float>(PixelsToTwipsY(m_w->frameGeometry().height())); }
    bool setWindowState(int16_t state) override
    {
        switch (state) {
        case 0: m_w->setWindowState(Qt::WindowNoState); return true;
        case 1: m_w->setWindowState(Qt::WindowMinimized); return true;
        case 2: m_w->setWindowState(Qt::WindowMaximized); return true;
        default: return false;
        }
    }
    bool setWidth(float twips) override
    {
        if (!(twips > 0) || twips > 1e6f)
            return false;
        m_w->setOuterSize(TwipsToPixelsX(twips), -1);
        m_sizeSet = true;
        return true;
    }
    bool setHeight(float twips) override
    {
        if (!(twips > 0) || twips > 1e6f)
            return false;
        m_w->setOuterSize(-1, TwipsToPixelsY(twips));
        m_sizeSet = true;
        return true;
    }
    // A size was given (by the settings file) since the window was made.
    bool SizeSet() const { return m_sizeSet; }
    int chkLog(int i) const override
    {
        return m_w->Library->LogGrouping(i) ? 1 : 0;
    }
    void setChkLog(int i, int value) override
    {
        m_w->Library->SetLogGrouping(i, value != 0);
    }
    // The trend graph's colours, kept here (with the plain holder's defaults)
    // and handed to zelGraph, which draws with them.
    int32_t ScaleColor() const override { return m_colours.ScaleColor(); }
    int32_t BackColor() const override { return m_colours.BackColor(); }
    int32_t CursorColor() const override { return m_colours.CursorColor(); }
    void setScaleColor(int32_t c) override
    {
        m_colours.setScaleColor(c);
        m_w->Browse->SetGraphScaleColor(c);
    }
    void setBackColor(int32_t c) override
    {
        m_colours.setBackColor(c);
        m_w->Browse->SetGraphBackColor(c);
    }
    void setCursorColor(int32_t c) override
    {
        m_colours.setCursorColor(c);
        m_w->Browse->SetGraphCursorColor(c);
    }

private:
    frmMain* m_w;
    StoredSettingsWindow m_colours;
    bool m_sizeSet = false;
};

std::unique_ptr<MainSettingsWindow> g_settingsWindow;
} // namespace

void RotateSerialLogs()
{
    auto path = [](int n) {
        return StartFile(n == 0 ? QStringLiteral("SerialLog.log") : QStringLiteral("SerialLog%1.log").arg(n));
    };
    // A copy that cannot take its new number ends the rotation: going on would
    // delete the older copy that still holds that number's place.
    for (int n = 8; n >= 0; --n) {
        if (!QFile::exists(path(n)))
            continue;
        if (QFile::exists(path(n + 1)) && !QFile::remove(path(n + 1)))
            return;
        if (!QFile::rename(path(n), path(n + 1)))
            return;
    }
}

// ---- initialisation ----

frmMain::frmMain(QWidget* parent)
    : QWidget(parent)
    , m_context(std::make_unique<ShellContext>(*this))
{
    SetDefaultCommSettings();
    uclZD4400 = new uclZdif(this);
    uclZD4400->setObjectName(QStringLiteral("uclZD4400"));
    QFont design(QStringLiteral("Arial"));
    design.setPointSizeF(9);
    setFont(design);
    BuildControls();
    for (int i = 0; i < 6; ++i)
        connect(cmdInst[i], &QPushButton::clicked, this, [this, i] { cmdInst_Click(i); });
    SizeTw(this, 12195, 9765);
    // Made after the controls, on which they work.
}

frmMain::~frmMain()
{
    // The panels' behaviour goes before the controls it watches: their event
    // filters must not see the controls' destruction through a half-destroyed window.
    if (g_settingsWindow) {
        SetSettingsWindow(nullptr);
        g_settingsWindow.reset();
    }
}

clsInstrument& frmMain::Instrument()
{
    if (!m_instrument)
        m_instrument = std::make_unique<clsInstrument>();
    return *m_instrument;
}

// ---- the load sequence ----

bool frmMain::Load()
{
    return Load(DatabaseCheckNotice {});
}

bool frmMain::Load(const DatabaseCheckNotice& notice)
{
    FirstActivation = true;
    Step([] { FactAutoCal[0] = -101; });
    Step([] {
        for (int i = 0; i <= 7; ++i) {
            GasTable[0][i].Enabled = 0;
            GasTable[0][i].Name.clear();
        }
    });
    Step([] {
        for (int i = 0; i <= 1; ++i) {
            GasTableEntry& e = GasTable[0][i];
            e.Enabled = -1;
            e.Name = i == 0 ? QStringLiteral("CH4") : QStringLiteral("HC ");
            e.Locked = 0;
            e.Unit = QStringLiteral("%LEL");
            e.FullScale = 100;
            e.Desit = 1;
            e.Point = 0;
            e.Warning = 10;
            e.Alarm = 50;
            e.Stel = -1;
            e.Twa = -1;
            e.AutoCal = 10;
        }
    });
    Step([this] { InitMainDefaults(); });
    Step([] {
        TrendSearchBefore = -30;
        TrendSearchAfter = 45;
        LinkRetry = 3;
        LinkTimeout = 3;
    });
    Step([this] {
        g_settingsWindow = std::make_unique<MainSettingsWindow>(this);
        SetSettingsWindow(g_settingsWindow.get());
        ReadSettingsFile();
    });
    if (const QString notice = TakeSettingsReadNotice(); !notice.isEmpty())
        AppDialogs().MsgBox(this, notice, vbOKOnly | vbExclamation, LoadResText(5001));

    // the database and its lock: the one step whose refusal ends the program
    const DatabaseOpenResult db = OpenDatabaseLocked(notice);
    if (db.state == DatabaseLockState::Refused) {
        AppDialogs().MsgBox(this, db.message, vbOKOnly, LoadResText(5001));
        return false;
    }
    if (!db.message.isEmpty())
        AppDialogs().MsgBox(this, db.message,
                            db.state == DatabaseLockState::Unlocked ? vbOKOnly | vbExclamation : int(vbOKOnly),
                            LoadResText(5001));
    // a trend file that a crash left waiting beside its place
    if (QString unfinished; db.state == DatabaseLockState::Locked && !FinishTrendPlacements(DatabasePath, unfinished))
        AppDialogs().MsgBox(this, unfinished, vbOKOnly | vbExclamation, LoadResText(5001));

    Step([this] {
        for (ShellPanel* p : fraMenu)
            p->SettingsRead();
    });
    ApplyDisplaySettings();
    Step([this] { SetCaptions(); });
    Step([this] {
        uclZD4400->setRetry(LinkRetry);
        uclZD4400->setTimeout(LinkTimeout);
        uclZD4400->setSerialComm(false);
    });
    Step([this] { Session->OpenLinkPort(); });
    Step([this] {
        if (isMinimized() || isMaximized())
            return;
        const QScreen* screen = QGuiApplication::primaryScreen();
        // The first-run size only for a window that no saved size came for:
        // a size the user left at the end of the first run stays.
        if (ExecuteCount == 1 && screen && !g_settingsWindow->SizeSet()) {
            double w = 0, h = 0;
            FirstRunWindowSize(PixelsToTwipsX(screen->geometry().width()), PixelsToTwipsY(screen->geometry().height()),
                               w, h);
            g_settingsWindow->setWidth(static_cast<float>(w));
            g_settingsWindow->setHeight(static_cast<float>(h));
        }
        m_centre = true;
        CentreOnScreen();
    });
    Step([] {
        if (SerialLogEnabled)
            RotateSerialLogs();
    });
    Step([this] { RemoveOldSerialLog(); });
    Step([this] {
        for (ShellPanel* p : fraMenu)
            p->Loaded();
    });
    return true;
}

void frmMain::setOuterSize(int width, int height)
{
    if (width > 0)
        m_outer.setWidth(width);
    if (height > 0)
        m_outer.setHeight(height);
    ApplyOuterSize();
}

void frmMain::ApplyOuterSize()
{
    // the frame is known only once the window is shown; until then the size
    // is set as if it had none, and corrected when it appears
    const QSize extra = frameGeometry().size() - size();
    const int w = m_outer.width() > 0 ? std::max(1, m_outer.width() - extra.width()) : width();
    const int h = m_outer.height() > 0 ? std::max(1, m_outer.height() - extra.height()) : height();
    // the minimum as the frame now stands: one set before the frame came
    // would keep the window a frame larger than saved
    setMinimumSize(MinClientSize());
    resize(w, h);
}

bool frmMain::FrameKnown() const
{
    return frameGeometry().size() != size() || !isWindow()
        || QGuiApplication::platformName() == QLatin1String("offscreen");
}

void frmMain::WaitForFrame(int tries)
{
    QTimer::singleShot(50, this, [this, tries] {
        if (m_outer.width() <= 0 && m_outer.height() <= 0)
            return;
        if (!FrameKnown() && tries > 0 && isVisible()) {
            WaitForFrame(tries - 1);
            return;
        }
        // the frame is there (or never comes): the outer size as saved
        if (!isMaximized() && !isMinimized() && !isFullScreen())
            ApplyOuterSize();
        m_outer = QSize(-1, -1);
        if (m_centre) {
            CentreOnScreen();
            m_centre = false;
        }
    });
}

void frmMain::CentreOnScreen()
{
    if (isMinimized() || isMaximized())
        return;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect avail = screen->geometry();
    const QRect outer = frameGeometry();
    move(avail.x() + (avail.width() - outer.width()) / 2, avail.y() + (avail.height() - outer.height()) / 2);
}

void frmMain::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (m_outer.width() > 0 || m_outer.height() > 0) {
        ApplyOuterSize();
        // A window manager puts its frame round the window a moment after it
        // is shown: until then the saved outer size would become the inner
        // one, and the window would grow by its frame at every start.
        if (FrameKnown())
            m_outer = QSize(-1, -1);
        else
            WaitForFrame(40);
    }
    if (m_centre) {
        CentreOnScreen();
        m_centre = m_outer.width() > 0 || m_outer.height() > 0; // once more with the frame
    }
    // Showing the window activates it; a window manager may hand the focus
    // over later (or not at all), so the first activation does not wait for it.
    if (FirstActivation)
        Activate();
}

void frmMain::RemoveOldSerialLog()
{
    const QString path = StartFile(QStringLiteral("SerialLog.log"));
    if (!QFile::exists(path))
        return;
    QFile::remove(path);
    // A file that cannot go (a read-only folder, another program holding it)
    // must not hold start-up: wait a bounded time, then go on appending to it.
    QElapsedTimer t;
    t.start();
    while (QFile::exists(path) && t.elapsed() < SerialLogDeleteWaitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
        QFile::remove(path);
    }
    if (QFile::exists(path))
        qWarning("the previous serial log %s could not be deleted", qPrintable(path));
}

void frmMain::ApplyDisplaySettings()
{
    Step([this] {
        for (ShellPanel* p : fraMenu)
            p->ShowDisplaySettings();
    });
    Step([this] { ApplyDisplayFont(); });
    Step([this] {
        for (ShellFrame* f : fraMenu) {
            QFont b = f->font();
            b.setBold(true);
            f->setFont(b);
        }
    });
}

void frmMain::ApplyDisplayFont()
{
    // the display font on every control; the splash window keeps its own
    const QFont display = SettingsFontAsQFont(font());
    for (QWidget* w : findChildren<QWidget*>()) {
        if (w->objectName().isEmpty())
            continue; // inner parts of a control (scroll bars, headers) follow it
        QFont f = w->font();
        ApplyFont(f, display);
        w->setFont(f);
    }
}

// ---- defaults ----

namespace {
// The language's default delete password ("EN" tables get the English word,
// every other table the Japanese one), kept only in its stored form: a salted
// hash like the one the settings file holds.
const char* const DefaultPasswordEN =
    "PBKDF2-SHA256$100000$iATfX+jpGuKtOVlcypyKyA==$0o+RtdNcRObrMJHt/NsWrKlM78D5RTbvTZZMjUgZr5Q=";
const char* const DefaultPasswordJP =
    "PBKDF2-SHA256$100000$gSsmC+255Yo3MRp5p19zhg==$F2Jf2d0vgM3VI67wcCrMEF965VidqD3QZeli4L+AGOQ=";
} // namespace

void frmMain::InitMainDefaults()
{
    Step([] { DataLocation = StartDir; });
    Step([] { GasColors[0] = 0x00FF00; });
    Step([this] {
        // a font that no settings file named yet takes the window's design face
        if (SettingsFont.Name.isEmpty())
            SettingsFont.Name = font().family();
        SettingsFont.Size = 9;
    });
    Step([this] {
        tmrInter.setInterval(100);
        tmrInter.start();
    });
    Step([this] { Context().LogTreeDirty = true; });
    // (database dates have one fixed form; no date format to set here)
    Step([] {
        if (CalibRange[0] == 0)
            CalibRange[0] = 50;
    });
    Step([] {
        clsInstrument& d = DefaultInstrument();
        if (d.GasFullScale(0) != 0)
            return;
        d.setGasName(0, QStringLiteral("CH4"));
        d.setGasEnabled(0, -1);
        d.setGasPoint(0, 0);
        d.setGasUnit(0, QStringLiteral("%LEL"));
        d.setWarning(0, 10);
        d.setAlarm(0, 50);
        d.setStel(0, -1);
        d.setTwa(0, -1);
        d.setGasDesit(0, 1);
        d.setGasFullScale(0, 100);
        d.setAutoCalib(0, 50);
        GasLocked[0] = 0;
        FactAutoCal[0] = 50;
    });
    Step([] {
        if (!SettingsPassword.isEmpty())
            return;
        const std::optional<QString> lang = TryLoadResText(101);
        const bool en = !lang || *lang == QLatin1String("EN");
        SettingsPassword = QString::fromLatin1(en ? DefaultPasswordEN : DefaultPasswordJP);
    });
    Step([] {
        for (float& w : PrintLineWidths)
            if (w < 1 || w > 100)
                w = 1;
    });
    Step([] {
        if (CalSpanOffWait == 0)
            CalSpanOffWait = 45;
        if (CalSpanOnWait == 0)
            CalSpanOnWait = 90;
        if (CalUnitOnWait == 0)
            CalUnitOnWait = 45;
    });
    Step([] { CompletelyView = true; });
    Step([] { CompletelyRead = false; });
    Step([this] {
        for (ShellPanel* p : fraMenu)
            p->InitDefaults();
    });
}

// ---- activation ----

bool frmMain::event(QEvent* e)
{
    const bool r = QWidget::event(e);
    if (e->type() == QEvent::WindowActivate)
        Activate();
    return r;
}

void frmMain::Activate()
{
    if (FirstActivation) {
        for (ShellFrame* f : fraMenu) {
            f->move(0, f->y());
            f->hide();
        }
        fraMenu[0]->show();
        uclZD4400->AddLog(LoadResText(5541, FormatOleDate(OleNow(), QStringLiteral("General Date"))));
        // The standby line alone would hide a port that did not open.
        if (Session && !Session->PortProblem().isEmpty())
            uclZD4400->AddLog(Session->PortProblem());
        FirstActivation = false;
    }
    Resize();
}

// ---- panel switching ----

void frmMain::cmdInst_Click(int index)
{
    if (index < 0 || index > 5)
        return;
    // A click that arrives inside a wait of another switch, or on a button that
    // is disabled meanwhile, starts nothing.
    if (m_switching || !cmdInst[index]->isEnabled())
        return;
    if (index == 5) {
        close();
        return;
    }
    m_switching = true;
    const int target[5] = {0, 1, 2, 4, 5};
    FillPanel(target[index]);
    for (ShellFrame* f : fraMenu)
        f->setVisible(false);
    ShellPanel* shown = fraMenu[target[index]];
    shown->setVisible(true);
    shown->repaint();
    shown->Shown();
    m_switching = false;
    Resize();
}

// ---- shutdown ----

bool frmMain::QueryUnload()
{
    // An exit already confirmed waits for the running link operation.
    if (m_closePending)
        return !Session->Running();
    // a second request while "End ?" is still open asks nothing again
    if (!cmdInst[5]->isEnabled() || m_querying)
        return false;
    m_querying = true;
    const int answer = AppDialogs().MsgBox(this, LoadResText(5373), vbYesNo | vbQuestion, QStringLiteral("ZD-4400"));
    m_querying = false;
    if (answer != vbYes)
        return false;
    if (Session->Running()) {
        // The request came in while a download (or another link operation)
        // waits: its transfer is cancelled, a store step ends its transaction,
        // and only then are the settings saved and the lock released.
        m_closePending = true;
        Session->CancelForExit();
        if (!m_closeWait) {
            m_closeWait = new QTimer(this);
            connect(m_closeWait, &QTimer::timeout, this, [this] {
                if (!Session->Running()) {
                    m_closeWait->stop();
                    close();
                }
            });
        }
        m_closeWait->start(100);
        return false;
    }
    tmrInter.stop();
    return true;
}

void frmMain::closeEvent(QCloseEvent* e)
{
    if (m_unloaded) {
        e->accept();
        return;
    }
    if (!QueryUnload()) {
        e->ignore();
        return;
    }
    tmrInter.stop();
    Unload();
    e->accept();
}

void frmMain::Unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    if (m_closeWait)
        m_closeWait->stop();
    uclZD4400->setTimerEnabled(false);
    SaveDisplaySettings();
    ReleaseDatabaseLock();
}

bool frmMain::SaveDisplaySettings()
{
    for (ShellPanel* p : fraMenu)
        p->KeepDisplaySettings();
    // A settings file kept as it is was named at the start, with word that
    // the exit leaves it alone: no second box that reads like a new fault.
    if (SettingsFileKeptInPlace())
        return false;
    QString error;
    if (!WriteSettingsFile(&error)) {
        // The old file stays; the user learns that this run's settings were not kept.
        AppDialogs().MsgBox(this, LoadResText(5716, QDir::toNativeSeparators(SettingsFilePath()), error),
                            vbOKOnly | vbExclamation, LoadResText(5001));
        return false;
    }
    return true;
}

// ---- steps one panel asks of another, passed on to the panel that owns each ----

void frmMain::OpenLogBrowse(const LogSelection& log, bool alarmLog)
{
    Browse->OpenLogBrowse(log, alarmLog);
}
void frmMain::SetGraphValueColor(int channel, int32_t color) { Browse->SetGraphValueColor(channel, color); }
void frmMain::FillPanel(int panel) { fraMenu[panel]->Fill(); }
