#pragma once
// The splash window, the program's start-up form: refuses a second running
// copy, fixes the start folder, reads the command-line switches, shows the
// product title for five ticks of its 500 ms timer and then opens the main
// window.
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <memory>

class QLabel;
class frmMain;

// Twips geometry of the splash, from the sizes its labels took for their texts.
struct SplashSizes {
    double TitleWidth = 0, TitleHeight = 0;   // lblTitle
    double TMWidth = 0;                       // lblTM
    double PcsWidth = 0, PcsHeight = 0;       // lblPCs
    double VersionWidth = 0;                  // lblVersion
    double CompanyWidth = 0, CompanyHeight = 0;
    double CopyrightWidth = 0, CopyrightHeight = 0;
    double PictureWidth = 0, PictureHeight = 0; // imgPlumeo: 120 x 180 pixels
};
struct SplashPlaces {
    double WindowWidth = 0, WindowHeight = 0;
    double FrameLeft = 0, FrameTop = 0, FrameWidth = 0, FrameHeight = 0; // fraOpen
    double TitleLeft = 0, TitleTop = 0, TMLeft = 0, TMTop = 0;
    double BorderLeft = 0, BorderWidth = 0, Border0Top = 0, Border1Top = 0, BorderHeight = 15;
    double PcsLeft = 0, PcsTop = 0, VersionLeft = 0, VersionTop = 0;
    double CopyrightLeft = 0, CopyrightTop = 0, CompanyLeft = 0, CompanyTop = 0;
};
SplashPlaces LayoutSplashPlaces(const SplashSizes& s);

// The command-line switches: "-DEBUG" and "-ZD4400" anywhere in the
// upper-cased text.
void ReadCommandLineSwitches(const QString& commandLine);

// The lock that marks a running copy. The default lives in the user's runtime
// folder; tests point it elsewhere.
void SetInstanceLockPath(const QString& path);
// Drops this copy's mark (tests; a real run keeps it until the process ends).
void ReleaseInstanceLock();

class frmOpen : public QWidget {
    Q_OBJECT
public:
    explicit frmOpen(QWidget* parent = nullptr);
    ~frmOpen() override;

    // The start-up steps. False when another copy runs (after text 99): the
    // program then ends.
    bool Load(const QStringList& arguments);
    // The wait, then the main window (loaded and shown). Null when its load
    // ended the program (the database is used by another copy).
    std::unique_ptr<frmMain> Activate();

    // Ticks of the wait (5) and their interval (500 ms); tests shorten them.
    void setTickInterval(int ms) { m_tickMs = ms; }
    // How long the start's check of the whole database file runs before the
    // splash says that it checks (tests shorten it).
    void setCheckingMoment(int ms) { m_checkingMs = ms; }
    int Ticks() const { return m_ticks; }

protected:
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    void LayoutSplash();
    // Says, at once, that the start checks the whole database file.
    void ShowChecking();

    QTimer tmrTimer;
    int m_ticks = 0;
    int m_tickMs = 500;
    int m_checkingMs = 300;
    // The start's wait cursor, set by Load until Activate (or the splash's end).
    bool m_waitCursor = false;
    QWidget* fraOpen = nullptr;
    QLabel* lblTitle = nullptr;
    QLabel* lblTM = nullptr;
    QLabel* lblBorder[2] = {nullptr, nullptr};
    QLabel* lblPCs = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblCompany = nullptr;
    QLabel* lblCopyright = nullptr;
    QLabel* imgPlumeo = nullptr;
    QLabel* lblChecking = nullptr;
};
