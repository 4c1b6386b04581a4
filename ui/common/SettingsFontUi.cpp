/*
 * Lays the shared SettingsFont over a copy of the caller's font, so base itself is never changed;
 * strikeout is forced off.
 */
#include "SettingsFontUi.h"

#include "Settings.h"

QFont SettingsFontAsQFont(const QFont& base)
{
    QFont f = base;
    if (!SettingsFont.Name.isEmpty())
        f.setFamily(SettingsFont.Name);
    if (SettingsFont.Size > 0)
        f.setPointSizeF(SettingsFont.Size);
    f.setBold(SettingsFont.Bold);
    f.setItalic(SettingsFont.Italic);
    f.setUnderline(SettingsFont.Underline);
    f.setStrikeOut(false);
    return f;
}
