// Captions of the main window from the string table, panel by panel.
#include "frmMain.h"

#include "ShellPanel.h"

#include "ResText.h"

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

    for (ShellPanel* p : fraMenu)
        p->SetCaptions();
}
