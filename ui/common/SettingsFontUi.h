#pragma once
// The program-wide display font (SettingsFont, kept by the settings file) as
// a font of the windows.
#include <QFont>

// base with the face, size, bold, italic and underline of SettingsFont; an
// empty face or a size of 0 keeps base's. Every style attribute is set
// explicitly, so a control given this font takes none over from its container.
QFont SettingsFontAsQFont(const QFont& base);
