// The Data panel on the fixture, grabbed to PNG in English and Japanese when
// ZD4400_SHOTS names a folder (for looking at, not for comparing).
#include "LibraryFixture.h"

#include <QPixmap>

TEST_F(LibraryFixture, DataPanelScreenshot)
{
    const QString folder = qEnvironmentVariable("ZD4400_SHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "ZD4400_SHOTS not set";
    for (Language lang : { Language::English, Language::Japanese }) {
        SetCurrentLanguage(lang);
        w = std::make_unique<frmMain>();
        lib = w->Library;
        w->SetCaptions();
        w->resize(1000, 700);
        w->show();
        Group(true, false, false);
        w->cmdInst_Click(2);
        lib->NodeByKey("A123 S")->setExpanded(true);
        lib->NodeByKey("A12310/13 M")->setExpanded(true);
        lib->tvwLog_NodeClick(lib->NodeByKey("A12310/13 O"));
        w->grab().save(folder + (lang == Language::English ? "/data_en.png" : "/data_jp.png"));
        lib->tvwLog_NodeClick(lib->NodeByKey("A123----- D"));
        w->grab().save(folder + (lang == Language::English ? "/data_cal_en.png" : "/data_cal_jp.png"));
    }
    SetCurrentLanguage(Language::English);
}
