/*
 * Starts Qt, lets a splash window load and yield the main window, then runs the event loop.
 */
#include "frmMain.h"
#include "frmOpen.h"
#include "Language.h"
#include "QtTranslations.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("ZD4400 Manager"));
    InstallQtTranslations(CurrentLanguage());
    std::unique_ptr<frmMain> mainWindow;
    {
        // The splash dies with this block, before the event loop starts.
        frmOpen splash;
        if (!splash.Load(app.arguments()))
            return 0; // another copy runs
        mainWindow = splash.Activate();
    }
    if (!mainWindow)
        return 0; // the database is used by another copy
    return app.exec();
}
