#pragma once
// The Download panel (fraMenu(0)): the link's lamps, the information box, the
// connected instrument's identity, the automatic-mode boxes and the download
// commands. Its session runs every link operation of the program.
#include "ShellPanel.h"

#include <QColor>
#include <QString>

#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QTextEdit;
class DownloadSession;

// A lamp colour: fill and border.
struct LampColors {
    QColor Fill;
    QColor Border;
};

class DownloadPanel : public ShellPanel {
    Q_OBJECT
public:
    DownloadPanel(PanelContext& context, QWidget* window);
    ~DownloadPanel() override;

    void SetCaptions() override;
    void LayoutPanel(const TwipRect& panel) override;
    void InitDefaults() override;
    void SettingsRead() override;
    void Loaded() override;
    void Fill() override;

    // The panel's behaviour, made after the controls it works on.
    DownloadSession* Session = nullptr;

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
};
