/*
 * Keeps one locale per thread, read afresh at each call unless a pin holds it.
 */
#include "DefaultLocale.h"

namespace {

struct Pinned {
    int depth = 0;
    QLocale locale {QLocale::c()};
};

Pinned& pinned()
{
    thread_local Pinned p;
    return p;
}

} // namespace

const QLocale& DefaultLocale()
{
    Pinned& p = pinned();
    if (p.depth == 0)
        p.locale = QLocale();
    // Refers to the thread's slot, which a later unpinned call overwrites.
    return p.locale;
}

DefaultLocalePin::DefaultLocalePin()
{
    Pinned& p = pinned();
    if (p.depth++ == 0)
        p.locale = QLocale();
}

DefaultLocalePin::~DefaultLocalePin() { --pinned().depth; }
