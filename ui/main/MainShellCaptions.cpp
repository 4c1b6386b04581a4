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

    // Instruments panel
    fraMenu[1]->setTitle(t(5051));
    fraInst->setTitle(t(5052));
    lblInst[0]->setText(t(5053));
    lblInst[1]->setText(t(5054));
    lblInst[2]->setText(t(5055));
    lblInst[6]->setText(t(5056));
    lblInst[8]->setText(t(5060));


    // Option panel
    fraMenu[5]->setTitle(t(5201));
    fraOption[0]->setTitle(t(5202));
    for (int i = 1; i <= 3; ++i)
        cmdOptionDisp[i]->setText(LoadResText(5204, DefaultInstrument().GasName(i - 1)));
    cmdOptionDisp[4]->setText(t(5204));
    cmdOptionDisp[5]->setText(t(5226));
    fraOption[1]->setTitle(t(5208));
    lblOption[0]->setText(t(5209));
    lblOption[1]->setText(t(5210));
    lblOption[2]->setText(t(5211));
    lblOption[3]->setText(t(5212));
    lblOption[4]->setText(t(5213));
    lblOption[7]->setText(t(5223));
    lblOption[8]->setText(t(5224));
    cmdOption[0]->setText(t(5214));
    cmdOption[1]->setText(t(5215));
    cmdOption[2]->setText(t(5216));
    cmdOption[3]->setText(t(5221));
    fraOption[2]->setTitle(t(5216));
    vfgCal->setFormatString(t(5217));
    cmdCal[0]->setText(t(5218));
    cmdCal[1]->setText(t(5219));
    cmdCal[2]->setText(t(5220));

    for (ShellPanel* p : Panels)
        if (p)
            p->SetCaptions();
    FitCaptions();
}

void frmMain::FitCaptions()
{
    // A caption longer than its designed box (the Japanese texts often are)
    // wraps onto a second line where a field stands to its right.
    const int fieldLeft = TwipsToPixelsX(2280 - 60);
    for (int i : {0, 1, 2, 3, 4, 7}) {
        QLabel* lb = lblOption[i];
        if (lb->sizeHint().width() <= fieldLeft)
            continue;
        lb->setWordWrap(true);
        lb->resize(std::min(lb->width(), fieldLeft), std::max(lb->height(), lb->heightForWidth(fieldLeft)));
    }
    // Captions with a control at a fixed place to their right or below.
    for (QWidget* w : std::initializer_list<QWidget*> {lblOption[0], lblOption[1], lblOption[2], lblOption[7],
                                                        lblOption[3], lblOption[4]})
        FitCaptionToRoom(w);
}
