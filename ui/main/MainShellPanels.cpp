// The controls of the main window as the form design has them: names,
// containers, design sizes and places, and the visibilities they start with.
#include "frmMain.h"

#include "CalHistoryPanel.h"
#include "FormBuild.h"
#include "LogLibrary.h"
#include "LogBrowse.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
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
    Panels[0] = Download = new DownloadPanel(Context(), this);
    fraMenu[0] = Panels[0];
    Session = Download->Session;
    fraMenu[1] = frame(this, indexed("fraMenu", 1));
    BuildInstrumentsPanel(fraMenu[1]);
    Panels[2] = Library = new LogLibrary(Context(), this);
    fraMenu[2] = Panels[2];
    Panels[3] = Browse = new LogBrowse(Context(), this);
    fraMenu[3] = Panels[3];
    Panels[4] = History = new CalHistoryPanel(Context(), this);
    fraMenu[4] = Panels[4];
    fraMenu[5] = frame(this, indexed("fraMenu", 5));
    BuildOptionPanel(fraMenu[5]);
    for (ShellFrame* f : fraMenu)
        f->hide();
    tmrInter.setObjectName(QStringLiteral("tmrInter"));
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
