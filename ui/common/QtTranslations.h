#pragma once
// Qt's own texts (the buttons of message boxes, the file, font, colour and
// print dialogs) in the language of the string table in use.
#include "Language.h"

#include <QList>

class QTranslator;

// Installs Qt's translations for lang on the application; none for English.
// Returns the translators installed (owned by the application), so a caller
// can take them out again. A missing catalogue leaves Qt's English texts.
QList<QTranslator*> InstallQtTranslations(Language lang);
