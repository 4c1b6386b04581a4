#pragma once
// The Download panel (fraMenu(0)): the link's lamps, the information box, the
// connected instrument's identity, the automatic-mode boxes and the download
// commands. It shows what the instrument session tells and hands the
// commands to it; the session runs every link operation of the program.
#include "InstrumentSession.h"
#include "ShellPanel.h"

#include <QColor>
#include <QString>

#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QTextEdit;

// A lamp colour: fill and border.
struct LampColors {
    QColor Fill;
    QColor Border;
};

class DownloadPanel : public ShellPanel {
    Q_OBJECT
public:
    DownloadPanel(PanelContext& context, InstrumentSession& session, QWidget* window);

    void SetCaptions() override;
    void LayoutPanel(const TwipRect& panel) override;
    void InitDefaults() override;
    void SettingsRead() override;
    void Loaded() override;
    void Fill() override;

    // ---- what the session tells ----
    void AppendInfoText(const QString& text, const QColor& colour);
    // The identity labels: the model's, while it was read in this connection.
    void ShowDownloadIds();
    void SetLamp(int index, InstrumentSession::Lamp state);

    // ---- commands ----
    void cmdDown_Click(int index);
    void cmdInportDat_Click();
    void chkAutoLoad_Click(int index);

    InstrumentSession& Session;

    bool AutoLoadClicksOn = false;
    LampColors LampGreen, LampGrey, LampRed;
    QString LocalDumpPath; // the memory image file

    // ---- controls ----
    std::array<ShellFrame*, 4> fraDown{};
    std::array<ShellLamp*, 4> shpStatus{};
    std::array<QLabel*, 12> lblStatus{}; // 0-9 and 11
    QLabel* lblTitle = nullptr;          // lblTitle(0)
    QTextEdit* rtbLog = nullptr;
    ShellFrame* fraDown3Ceneter = nullptr;
    QWidget* picOptionToVelmor = nullptr;
    QLineEdit* txtSuffix = nullptr;
    std::array<QCheckBox*, 2> chkAutoLoad{};
    std::array<WrapButton*, 6> cmdDown{};
    WrapButton* cmdInportDat = nullptr;

private:
    // An operation takes the commands and gives them back (as they were, or
    // all of them when released).
    void LockCommands();
    void RestoreCommands(bool released);
    void EnableAutoBoxes();
    void ShowClearRunning(const QString& text, bool first);
    // The Enabled states that LockCommands saved: cmdDown(0..5).
    std::array<bool, 6> m_saved {};
    // The information box's line of the running clear.
    int m_clearBlock = -1;
};
