// The controls of the main window as the form design has them: names,
// containers, design sizes and places, and the visibilities they start with.
#include "frmMain.h"

#include "FormBuild.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QLineEdit>
#include <QRadioButton>
#include <QTextEdit>
#include <QTreeView>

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
    fraMenu[1] = frame(this, indexed("fraMenu", 1));
    BuildInstrumentsPanel(fraMenu[1]);
    fraMenu[2] = frame(this, indexed("fraMenu", 2));
    BuildDataPanel(fraMenu[2]);
    fraMenu[3] = frame(this, indexed("fraMenu", 3));
    BuildBrowsePanel(fraMenu[3]);
    fraMenu[4] = frame(this, indexed("fraMenu", 4), true);
    BuildHistoryPanel(fraMenu[4]);
    fraMenu[5] = frame(this, indexed("fraMenu", 5));
    BuildOptionPanel(fraMenu[5]);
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

void frmMain::BuildInstrumentsPanel(ShellFrame* p)
{
    fraInst = frame(p, QStringLiteral("fraInst"));
    fraInstCeneter = frame(fraInst, QStringLiteral("fraInstCeneter"), true);
    SizeTw(fraInstCeneter, 2415, 3015);
    // captions above their boxed values; rows 6 to 9 stay hidden
    const struct {
        int index;
        double top, width, height;
        bool boxed;
    } rows[] = {{0, 60, 2370, 225, false},  {3, 300, 2415, 255, true},  {1, 660, 2370, 225, false},
                {4, 900, 2415, 255, true},  {2, 1260, 2370, 225, false}, {5, 1500, 2415, 255, true},
                {6, 1860, 2370, 225, false}, {7, 2100, 2415, 255, true},  {8, 2460, 2370, 225, false},
                {9, 2700, 2415, 255, true}};
    for (const auto& r : rows) {
        QLabel* lb = r.boxed ? boxedLabel(fraInstCeneter, indexed("lblInst", r.index), 0, r.top, r.width, r.height)
                             : placed<QLabel>(fraInstCeneter, indexed("lblInst", r.index), 0, r.top, r.width, r.height);
        if (!r.boxed)
            lb->setWordWrap(true);
        lblInst[r.index] = lb;
        if (r.index >= 6)
            lb->hide();
    }
    vfgInst = grid(p, QStringLiteral("vfgInst"), 6);
    vfgBump = grid(p, QStringLiteral("vfgBump"), 5);
    vfgBump->hide();
    vfgInstSensor = grid(p, QStringLiteral("vfgInstSensor"), 5);
}

void frmMain::BuildDataPanel(ShellFrame* p)
{
    tvwLog = make<QTreeView>(p, QStringLiteral("tvwLog"));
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

void frmMain::BuildOptionPanel(ShellFrame* p)
{
    for (int i = 0; i < 3; ++i)
        fraOption[i] = frame(p, indexed("fraOption", i));
    fraOptionCenter0 = frame(fraOption[0], QStringLiteral("fraOptionCenter0"), true);
    SizeTw(fraOptionCenter0, 2055, 3135);
    // font, graph colours (only the first shown), detail settings, FRAM dump
    const double dispTops[7] = {0, 360, 720, 1080, 1440, 2220, 1800};
    for (int i = 0; i < 7; ++i)
        cmdOptionDisp[i] = placed<WrapButton>(fraOptionCenter0, indexed("cmdOptionDisp", i), 0, dispTops[i], 2052, 252);
    for (int i : {2, 3, 4, 6})
        cmdOptionDisp[i]->hide();
    cmdOptionDisp[6]->setText(QStringLiteral("FRAM DUMP"));

    fraOptionCenter1 = frame(fraOption[1], QStringLiteral("fraOptionCenter1"), true);
    SizeTw(fraOptionCenter1, 5895, 2595);
    QWidget* c1 = fraOptionCenter1;
    lblOption[0] = placed<QLabel>(c1, indexed("lblOption", 0), 0, 0, 2655, 255);
    txtOption[0] = placed<QLineEdit>(c1, indexed("txtOption", 0), 2280, 0, 3495, 330);
    lblOption[1] = placed<QLabel>(c1, indexed("lblOption", 1), 0, 360, 2655, 255);
    txtOption[1] = placed<QLineEdit>(c1, indexed("txtOption", 1), 2280, 360, 3495, 330);
    cmbStation = placed<QComboBox>(c1, QStringLiteral("cmbStation"), 2280, 360, 3495, 345);
    cmbStation->raise(); // the station list lies over the station ID box
    lblOption[2] = placed<QLabel>(c1, indexed("lblOption", 2), 0, 720, 2655, 255);
    txtOption[2] = placed<QLineEdit>(c1, indexed("txtOption", 2), 2280, 720, 3495, 330);
    lblOption[7] = placed<QLabel>(c1, indexed("lblOption", 7), 0, 1080, 2670, 225);
    cmbInterval = placed<QComboBox>(c1, QStringLiteral("cmbInterval"), 2280, 1080, 1455, 345);
    lblOption[8] = placed<QLabel>(c1, indexed("lblOption", 8), 0, 1440, 2670, 225);
    lblOption[8]->hide();
    lblOption[3] = placed<QLabel>(c1, indexed("lblOption", 3), 0, 1920, 1695, 255);
    lblOption[5] = boxedLabel(c1, indexed("lblOption", 5), 2280, 1920, 2535, 255, true);
    lblOption[4] = placed<QLabel>(c1, indexed("lblOption", 4), 0, 2280, 1695, 255);
    lblOption[6] = boxedLabel(c1, indexed("lblOption", 6), 2280, 2280, 2535, 255, true);

    for (int i = 0; i < 4; ++i) {
        cmdOption[i] = make<WrapButton>(p, indexed("cmdOption", i));
        SizeTw(cmdOption[i], 1200, 372);
    }
    cmdOption[2]->hide();
    cmdOption[3]->hide();
    vfgOption = grid(p, QStringLiteral("vfgOption"), 7);

    // the calibration frame stands where the instrument frame does; it is
    // never offered, so it stays hidden
    fraOption[2]->hide();
    vfgCal = grid(fraOption[2], QStringLiteral("vfgCal"), 3);
    MoveTw(vfgCal, {120, 240, 5000, 1500});
    for (int i = 0; i < 3; ++i)
        cmdCal[i] = placed<WrapButton>(fraOption[2], indexed("cmdCal", i), 120 + 1320.0 * i, 1860, 1200, 372);
}
