// Captions of the main window from the string table, panel by panel.
#include "frmMain.h"

#include "ShellPanel.h"

#include "GasTable.h"
#include "ResText.h"
#include "Twips.h"

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>

QString frmMain::LanguageId() { return LoadResText(101); }

// The software part number shown in the captions: 40020 with the Japanese
// table, 40021 otherwise.
QString SoftwarePartNumber() { return frmMain::LanguageId() == QLatin1String("JP") ? QStringLiteral("40020") : QStringLiteral("40021"); }

void frmMain::SetCaptions()
{
    auto t = [](int id) { return LoadResText(id); };
    setWindowTitle(t(5001) + QStringLiteral(" [P.No.") + SoftwarePartNumber() + QStringLiteral("]"));

    // command strip
    const int strip[6] = {5002, 5003, 5004, 5009, 5006, 5007};
    for (int i = 0; i < 6; ++i)
        cmdInst[i]->setText(t(strip[i]));

    // Download panel
    fraMenu[0]->setTitle(t(5002));
    fraDown[0]->setTitle(t(5021));
    lblStatus[0]->setText(t(5022));
    lblStatus[1]->setText(t(5023));
    lblTitle[0]->setText(t(5012));
    fraDown[3]->setTitle(t(5025));
    lblStatus[2]->setText(t(5026));
    lblStatus[3]->setText(t(5027));
    lblStatus[4]->setText(t(5028));
    lblStatus[11]->setText(t(5048));
    fraDown[1]->setTitle(t(5032));
    chkAutoLoad[0]->setText(t(5033));
    chkAutoLoad[1]->setText(t(5034));
    fraDown[2]->setTitle(t(5035));
    const int down[6] = {5036, 5037, 5038, 5040, 5041, 5047};
    for (int i = 0; i < 6; ++i)
        cmdDown[i]->setText(t(down[i]));

    // Data panel
    fraMenu[2]->setTitle(t(5101));
    chkLog[0]->setText(t(5102));
    chkLog[1]->setText(t(5104));
    chkLog[2]->setText(t(5103));
    cmdDetail->setText(t(5005));
    cmdLogInst->setText(t(5025));

    // Log Browse panel
    fraMenu[3]->setTitle(t(5151));
    optBrowse[0]->setText(t(5152));
    optBrowse[1]->setText(t(5153));
    // the one gas of the main window: channel 0 only
    chkBrowse[0]->setText(DefaultInstrument().GasName(0));
    chkBrowse[5]->setText(t(5154));
    chkBrowse[6]->setText(t(5155));
    lblTitle[1]->setText(t(5156));
    cmdBrowse[0]->setText(t(5161));
    cmdBrowse[1]->setText(t(5157));
    cmdBrowse[2]->setText(t(5158));
    cmdBrowse[3]->setText(t(5159));
    cmdBrowse[4]->setText(t(9101));
    chkEvent->setText(t(5160));
    chkOutline->setText(t(5164));

    // Calibration history panel
    fraMenu[4]->setTitle(t(5254));
    optHistory[0]->setText(t(5251));
    optHistory[1]->setText(t(5252));
    optHistory[2]->setText(t(5253));
    cmdLastCal->setText(t(5161));
    fraMenu41->setTitle(t(5254));
    fraMenu42->setTitle(t(5258));
    optBumpHistory[0]->setText(t(5255));
    optBumpHistory[1]->setText(t(5256));
    optBumpHistory[2]->setText(t(5257));
    cmdLastBump->setText(t(5161));

    for (ShellPanel* p : Panels)
        if (p)
            p->SetCaptions();

    // labels that size themselves to their text
    for (QLabel* lb : {lblTitle[0], lblTitle[1], lblStatus[2], lblStatus[3], lblStatus[4]})
        lb->adjustSize();
    FitCaptions();
}

void frmMain::FitCaptions()
{
    // A caption longer than its designed box (the Japanese texts often are)
    // widens the box where the layout places the next control after it...
    for (QWidget* w : std::initializer_list<QWidget*> {optBrowse[0], optBrowse[1], chkEvent, chkOutline,
                                                        lblStatus[0], lblStatus[1]})
        w->resize(std::max(w->width(), w->sizeHint().width()), w->height());
    // Captions with a control at a fixed place to their right or below.
    for (QWidget* w : std::initializer_list<QWidget*> {lblStatus[2], lblStatus[3], lblStatus[4]})
        FitCaptionToRoom(w);
}
