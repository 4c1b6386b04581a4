/*
 * Loads Qt's Japanese catalogues from Qt's own translations folder and installs them. The
 * application object must exist first, as it owns the translators; without it the list comes back
 * empty.
 */
#include "QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

QList<QTranslator*> InstallQtTranslations(Language lang)
{
    QList<QTranslator*> installed;
    if (lang != Language::Japanese || !QCoreApplication::instance())
        return installed;
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char* catalogue : { "qtbase_ja", "qtserialport_ja" }) {
        auto* t = new QTranslator(QCoreApplication::instance());
        if (t->load(QLatin1String(catalogue), dir) && QCoreApplication::installTranslator(t)) {
            installed << t;
        } else {
            qWarning("Qt's translation %s was not found in %s", catalogue, qPrintable(dir));
            // One failed catalogue does not stop the next.
            delete t;
        }
    }
    return installed;
}
