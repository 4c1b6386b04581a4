#pragma once
// The default locale as the number and date helpers use it. They follow a
// change of the default locale, so each looks it up again per value; a table
// of tens of thousands of values pins it for its build instead.
#include <QLocale>

// The default locale: the one pinned by the innermost live
// DefaultLocalePin on this thread, else the current one.
const QLocale& DefaultLocale();

// While one lives on a thread, DefaultLocale() gives the default locale as
// it was when the outermost one began.
class DefaultLocalePin {
public:
    DefaultLocalePin();
    ~DefaultLocalePin();
    DefaultLocalePin(const DefaultLocalePin&) = delete;
    DefaultLocalePin& operator=(const DefaultLocalePin&) = delete;
};
