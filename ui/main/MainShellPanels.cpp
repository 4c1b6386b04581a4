// The controls of the main window as the form design has them: names,
// containers, design sizes and places, and the visibilities they start with.
#include "frmMain.h"

#include "FormBuild.h"
#include "InstrumentsPanel.h"
#include "SetPanel.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QLineEdit>
#include <QRadioButton>
#include <QTextEdit>
#include <QTreeWidget>

using namespace form;

void frmMain::BuildControls()
{
    setObjectName(QStringLiteral("frmMain"));
    for (int i = 0; i < 6; ++i)
        cmdInst[i] = make<WrapButton>(this, indexed("cmdInst", i));
    // One panel after the other, each with its controls: Download,
    // Instruments, Data, Log Browse, Last Calibration (neither border nor
    // caption), Set.
    fraMenu[0] = frame(this, indexed("fraMenu", 0));
    BuildDownloadPanel(fraMenu[0]);
    Panels[1] = Instruments = new InstrumentsPanel(Context(), this);
    fraMenu[1] = Panels[1];
    fraMenu[2] = frame(this, indexed("fraMenu", 2));
    BuildDataPanel(fraMenu[2]);
    fraMenu[3] = frame(this, indexed("fraMenu", 3));
    BuildBrowsePanel(fraMenu[3]);
    fraMenu[4] = frame(this, indexed("fraMenu", 4), true);
    BuildHistoryPanel(fraMenu[4]);
    Panels[5] = Set = new SetPanel(Context(), this);
    fraMenu[5] = Panels[5];
    cmdOption = Set->cmdOption;
    for (ShellFrame* f : fraMenu)
        f->hide();
    tmrInter.setObjectName(QStringLiteral("tmrInter"));
}

void frmMain::BuildDownloadPanel(ShellFrame* p)
{
    for (int i = 0; i < 4; ++i)
        fraDown[i] = frame(p, indexed("fraDown", i));
    SizeTw(fraDown[0], 6000, 612);
    SizeTw(fraDown[1], 3900, 852);
    for (int i = 0; i < 4; ++i) {
        shpStatus[i] = placed<ShellLamp>(fraDown[0], indexed("shpStatus", i), 120, 240, 200, 200);
    }
    for (int i : {0, 1, 8, 9})
        lblStatus[i] = placed<QLabel>(fraDown[0], indexed("lblStatus", i), 0, 240, i == 0 ? 1092 : 852, 252);
    lblTitle[0] = make<QLabel>(p, indexed("lblTitle", 0));
    rtbLog = make<QTextEdit>(p, QStringLiteral("rtbLog"));
    rtbLog->setReadOnly(true);

    fraDown3Ceneter = frame(fraDown[3], QStringLiteral("fraDown3Ceneter"), true);
    SizeTw(fraDown3Ceneter, 5055, 975);
    const double tops[3] = {180, 420, 660};
    for (int i = 0; i < 3; ++i) {
        lblStatus[2 + i] = make<QLabel>(fraDown3Ceneter, indexed("lblStatus", 2 + i));
        MoveTwPos(lblStatus[2 + i], 240, tops[i]);
        lblStatus[5 + i] = boxedLabel(fraDown3Ceneter, indexed("lblStatus", 5 + i), 2400, tops[i], 2415, 255);
    }
    picOptionToVelmor = placed<QWidget>(fraDown[3], QStringLiteral("picOptionToVelmor"), 0, 0, 5055, 615);
    lblStatus[11] = placed<QLabel>(picOptionToVelmor, indexed("lblStatus", 11), 240, 60, 2100, 255);
    txtSuffix = placed<QLineEdit>(picOptionToVelmor, QStringLiteral("txtSuffix"), 2400, 0, 2415, 330);
    picOptionToVelmor->hide();

    for (int i = 0; i < 2; ++i)
        chkAutoLoad[i] = make<QCheckBox>(fraDown[1], indexed("chkAutoLoad", i));
    for (int i = 0; i < 6; ++i)
        cmdDown[i] = make<WrapButton>(fraDown[2], indexed("cmdDown", i));
    cmdDown[5]->hide();
    cmdInportDat = make<WrapButton>(fraDown[2], QStringLiteral("cmdInportDat"));
    cmdInportDat->setText(QStringLiteral("LOCAL BIN.DAT IMPORT"));
    cmdInportDat->hide();
}

void frmMain::BuildDataPanel(ShellFrame* p)
{
    tvwLog = make<QTreeWidget>(p, QStringLiteral("tvwLog"));
    tvwLog->setHeaderHidden(true);
    fraLog = frame(p, QStringLiteral("fraLog"));
    fraLogCenter = frame(fraLog, QStringLiteral("fraLogCenter"), true);
    SizeTw(fraLogCenter, 2655, 975);
    for (int i = 0; i < 3; ++i)
        chkLog[i] = placed<QCheckBox>(fraLogCenter, indexed("chkLog", i), 0, 300.0 * i, 2655, 255);
    lvwLog = make<QTreeView>(p, QStringLiteral("lvwLog"));
    lvwLog->setRootIsDecorated(false);
    vfgLog = grid(p, QStringLiteral("vfgLog"), 2);
    cmdDetail = make<WrapButton>(p, QStringLiteral("cmdDetail"));
    cmdLogInst = make<WrapButton>(p, QStringLiteral("cmdLogInst"));
    cmdLogInst->hide();
    chkRawData = placed<QCheckBox>(p, QStringLiteral("chkRawData"), 0, 0, 1215, 465);
    chkRawData->setText(QStringLiteral("Export Raw Data"));
    chkRawData->hide();
    mnuDelete = new QAction(QStringLiteral("Delete"), this);
    mnuDelete->setObjectName(QStringLiteral("mnuDelete"));
    mnuHistDel = new QAction(QStringLiteral("Delete"), this);
    mnuHistDel->setObjectName(QStringLiteral("mnuHistDel"));
}

void frmMain::BuildBrowsePanel(ShellFrame* p)
{
    for (int i = 0; i < 2; ++i) {
        optBrowse[i] = placed<QRadioButton>(p, indexed("optBrowse", i), 0, 0, 855, 252);
        // both can be cleared at once (a log shown as a summary only), so the
        // pair keeps itself exclusive only for the user's choice
        optBrowse[i]->setAutoExclusive(false);
    }
    for (int i = 0; i < 2; ++i)
        connect(optBrowse[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                optBrowse[1 - i]->setChecked(false);
        });
    optBrowse[0]->setChecked(true);
    chkEvent = placed<QCheckBox>(p, QStringLiteral("chkEvent"), 0, 0, 1215, 252);
    chkOutline = placed<QCheckBox>(p, QStringLiteral("chkOutline"), 0, 0, 1455, 252);
    for (int i = 0; i < 5; ++i)
        cmdBrowse[i] = make<WrapButton>(p, indexed("cmdBrowse", i));
    SizeTw(cmdBrowse[1], 675, 252);
    cmdBrowse[1]->hide();
    vfgSummary = grid(p, QStringLiteral("vfgSummary"), 2);
    vfgSummary->hide();
    vfgBrowse = grid(p, QStringLiteral("vfgBrowse"), 3);
    zelGraph = make<uclZelGraph>(p, QStringLiteral("zelGraph"));
    zelGraph->hide();
    const double checkWidths[7] = {1815, 1875, 1995, 2415, 2415, 1515, 1092};
    for (int i = 0; i < 7; ++i) {
        chkBrowse[i] = placed<QCheckBox>(p, indexed("chkBrowse", i), 0, 0, checkWidths[i], 252);
        chkBrowse[i]->hide();
    }
    lblTitle[1] = make<QLabel>(p, indexed("lblTitle", 1));
    cmbBrowse = placed<QComboBox>(p, QStringLiteral("cmbBrowse"), 0, 0, 1452, 345);
    // holders of the pictures that the panel's handlers use
    IntervalG = placed<QLabel>(p, QStringLiteral("IntervalG"), 0, 0, 480, 480);
    AlarmG = placed<QLabel>(p, QStringLiteral("AlarmG"), 0, 0, 480, 480);
    Interval0 = placed<QLabel>(p, QStringLiteral("Interval0"), 0, 0, 480, 480);
    Alarm0 = placed<QLabel>(p, QStringLiteral("Alarm0"), 0, 0, 480, 480);
    for (QLabel* img : {IntervalG, AlarmG, Interval0, Alarm0}) {
        img->setPixmap(QPixmap(QStringLiteral(":/icons/") + img->objectName() + QStringLiteral(".xpm")));
        img->hide();
    }
}

void frmMain::BuildHistoryPanel(ShellFrame* p)
{
    fraMenu41 = frame(p, QStringLiteral("fraMenu41"));
    fraMenu42 = frame(p, QStringLiteral("fraMenu42"));
    for (int i = 0; i < 3; ++i) {
        optHistory[i] = placed<QRadioButton>(fraMenu41, indexed("optHistory", i), 0, 0, 1000, 252);
        optBumpHistory[i] = placed<QRadioButton>(fraMenu42, indexed("optBumpHistory", i), 0, 0, 1000, 252);
    }
    cmdLastCal = make<WrapButton>(fraMenu41, QStringLiteral("cmdLastCal"));
    cmdLastBump = make<WrapButton>(fraMenu42, QStringLiteral("cmdLastBump"));
    vfgHistory = grid(fraMenu41, QStringLiteral("vfgHistory"), 2);
    vfgBumpHistory = grid(fraMenu42, QStringLiteral("vfgBumpHistory"), 2);
}
