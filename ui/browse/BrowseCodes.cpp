/*
 * Maps codes to fixed results without keeping state: one function yields a colour, the other
 * whether a walk over rows may go on past a code.
 */
#include "BrowseCodes.h"

int32_t GetValueCodeColor(int32_t code, int32_t currentColor)
{
    switch (code) {
    case 0:
    case -101:
        return currentColor != 0 ? VbRgb(192, 192, 192) : 0;
    case -102: return VbRgb(64, 192, 128);
    case -103: return VbRgb(255, 128, 0);
    case -104: return VbRgb(255, 0, 0);
    case -105: return VbRgb(255, 192, 192);
    case -106: return VbRgb(192, 128, 192);
    case -107: return VbRgb(255, 64, 64);
    default: break;
    }
    // Two separate grey bands: -136 and -150 are grey, while -140 between them falls through to 0.
    if ((code <= -130 && code >= -136) || (code <= -150 && code >= -157))
        return VbRgb(128, 128, 128);
    if (code <= -193 && code >= -197)
        return VbRgb(160, 160, 0);
    return 0;
}

bool fix001(int16_t code, int32_t sampleRows)
{
    switch (code) {
    case -132:
        return sampleRows == 0;
    case -150:
    case -151:
    case -153:
    case -154:
    case -155:
    case -156:
    case -157:
        return false;
    default:
        return true;
    }
}
