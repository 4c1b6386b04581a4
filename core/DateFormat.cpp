#include "DateFormat.h"

#include "DefaultLocale.h"
#include "Language.h"
#include "OleDate.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

QString pad2(int v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); }

// One piece of a time format: a literal text or a field.
struct TimePiece {
    enum Kind { Text, Hour12, Hour24, Minute, Second, AmPmUpper, AmPmLower } kind = Text;
    bool twoDigits = false;
    QString text;
};

// The locale's short date and its time with seconds but without a zone name,
// worked out once per locale: the tables of the browse panel format tens of
// thousands of dates in a row. A time format made only of hours, minutes,
// seconds, AM/PM and literals, in a locale with the digits 0-9, is also cut
// into pieces once, so a time is put together without the locale's parser;
// the last date text is kept, as the rows of a table mostly share a day.
struct LocaleFormats {
    QLocale locale {QLocale::c()};
    QString date;
    QString time;
    std::vector<TimePiece> pieces;
    bool piecesReady = false; // the time is made from the pieces
    QString amUpper, pmUpper, amLower, pmLower;
    qsizetype timeMax = 0; // the longest time the pieces make
    QDate lastDate;
    QString lastDateText;
    bool ready = false;
};

// Cuts a time format into pieces; false for anything but the plain fields.
bool cutTimeFormat(const QString& f, std::vector<TimePiece>& out)
{
    out.clear();
    bool ampm = false;
    const int n = static_cast<int>(f.size());
    for (int i = 0; i < n;) {
        const QChar c = f[i];
        int run = 1;
        while (i + run < n && f[i + run] == c)
            ++run;
        TimePiece p;
        if (c == u'\'') {
            const int end = static_cast<int>(f.indexOf(u'\'', i + 1));
            if (end < 0 || end == i + 1)
                return false; // quotes doubled or left open: the locale's parser
            p.text = f.mid(i + 1, end - i - 1);
            out.push_back(p);
            i = end + 1;
            continue;
        }
        if (c == u'h' || c == u'H' || c == u'm' || c == u's') {
            if (run > 2)
                return false;
            p.kind = c == u'h' ? TimePiece::Hour12 : c == u'H' ? TimePiece::Hour24
                : c == u'm'    ? TimePiece::Minute
                               : TimePiece::Second;
            p.twoDigits = run == 2;
            out.push_back(p);
            i += run;
            continue;
        }
        if (c == u'A' || c == u'a') {
            // "AP", "A" upper case; "ap", "a" lower case; mixed forms are left to the parser
            const bool withP = i + 1 < n && (f[i + 1] == u'P' || f[i + 1] == u'p');
            if (withP && (f[i + 1] == u'P') != (c == u'A'))
                return false;
            p.kind = c == u'A' ? TimePiece::AmPmUpper : TimePiece::AmPmLower;
            out.push_back(p);
            ampm = true;
            i += withP ? 2 : 1;
            continue;
        }
        if (c.isLetter())
            return false;
        p.text = QString(c);
        out.push_back(p);
        ++i;
    }
    // without AM/PM, "h" counts the hours 0 to 23
    if (!ampm)
        for (TimePiece& p : out)
            if (p.kind == TimePiece::Hour12)
                p.kind = TimePiece::Hour24;
    return true;
}

// The locale's short numeric time with the seconds added after its minutes
// ("H:mm" gives "H:mm:ss", "h:mm AP" "h:mm:ss AP"), as a system's general date
// shows it: a long form such as "H時mm分ss秒" would not fit a list column.
QString timeWithSeconds(const QLocale& loc)
{
    QString f = loc.timeFormat(QLocale::ShortFormat);
    f.remove(QLatin1Char('t'));
    f = f.trimmed();
    if (f.contains(QLatin1Char('s')))
        return f;
    // the separator between the hours and the minutes, and where the minutes end
    int hourEnd = -1, minuteStart = -1, minuteEnd = -1;
    bool quoted = false;
    for (int i = 0; i < f.size(); ++i) {
        const QChar c = f[i];
        if (c == u'\'')
            quoted = !quoted;
        else if (quoted)
            continue;
        else if ((c == u'h' || c == u'H') && minuteStart < 0)
            hourEnd = i + 1;
        else if (c == u'm') {
            if (minuteStart < 0)
                minuteStart = i;
            minuteEnd = i + 1;
        }
    }
    if (minuteEnd < 0)
        return f + QStringLiteral(":ss");
    QString separator = hourEnd >= 0 && hourEnd < minuteStart ? f.mid(hourEnd, minuteStart - hourEnd) : QStringLiteral(":");
    if (separator.contains(QLatin1Char('\'')) || separator.isEmpty())
        separator = QStringLiteral(":");
    return f.left(minuteEnd) + separator + QStringLiteral("ss") + f.mid(minuteEnd);
}

LocaleFormats& formatsOf(const QLocale& loc)
{
    thread_local LocaleFormats f;
    if (!f.ready || !(f.locale == loc)) {
        f.locale = loc;
        f.date = loc.dateFormat(QLocale::ShortFormat);
        f.time = timeWithSeconds(loc);
        f.piecesReady = loc.zeroDigit() == QLatin1String("0") && cutTimeFormat(f.time, f.pieces);
        f.amUpper = loc.amText().toUpper();
        f.pmUpper = loc.pmText().toUpper();
        f.amLower = loc.amText().toLower();
        f.pmLower = loc.pmText().toLower();
        f.timeMax = 0;
        for (const TimePiece& p : f.pieces)
            f.timeMax += p.kind == TimePiece::Text ? p.text.size()
                : p.kind == TimePiece::AmPmUpper || p.kind == TimePiece::AmPmLower
                ? std::max({ f.amUpper.size(), f.pmUpper.size(), f.amLower.size(), f.pmLower.size() })
                : 2;
        f.lastDate = QDate();
        f.lastDateText.clear();
        f.ready = true;
    }
    return f;
}

QChar* writeNumber(QChar* out, int v, bool twoDigits)
{
    if (twoDigits || v >= 10)
        *out++ = QLatin1Char(static_cast<char>('0' + v / 10));
    *out++ = QLatin1Char(static_cast<char>('0' + v % 10));
    return out;
}

QChar* writeText(QChar* out, const QString& text)
{
    std::copy(text.cbegin(), text.cend(), out);
    return out + text.size();
}

// Writes the time's pieces at w (room for f.timeMax characters); returns
// where they end.
QChar* writeTime(QChar* w, const LocaleFormats& f, const QTime& t)
{
    for (const TimePiece& p : f.pieces) {
        switch (p.kind) {
        case TimePiece::Text: w = writeText(w, p.text); break;
        case TimePiece::Hour12: w = writeNumber(w, t.hour() % 12 == 0 ? 12 : t.hour() % 12, p.twoDigits); break;
        case TimePiece::Hour24: w = writeNumber(w, t.hour(), p.twoDigits); break;
        case TimePiece::Minute: w = writeNumber(w, t.minute(), p.twoDigits); break;
        case TimePiece::Second: w = writeNumber(w, t.second(), p.twoDigits); break;
        case TimePiece::AmPmUpper: w = writeText(w, t.hour() < 12 ? f.amUpper : f.pmUpper); break;
        case TimePiece::AmPmLower: w = writeText(w, t.hour() < 12 ? f.amLower : f.pmLower); break;
        }
    }
    return w;
}

// Appends the time to out; the pieces are written in place, into room made
// once for the longest time they make.
void appendTime(QString& out, const QLocale& loc, const QTime& t)
{
    const LocaleFormats& f = formatsOf(loc);
    if (!f.piecesReady) {
        out += loc.toString(t, f.time);
        return;
    }
    const qsizetype start = out.size();
    out.resize(start + f.timeMax);
    QChar* const begin = out.data();
    out.truncate(writeTime(begin + start, f, t) - begin);
}

QString localeTime(const QLocale& loc, const QTime& t)
{
    QString out;
    out.reserve(16);
    appendTime(out, loc, t);
    return out;
}

QString shortDate(const QLocale& loc, const QDate& d)
{
    LocaleFormats& f = formatsOf(loc);
    if (d != f.lastDate || !f.lastDate.isValid()) {
        f.lastDateText = loc.toString(d, f.date);
        f.lastDate = d;
    }
    return f.lastDateText;
}

} // namespace

QString FormatOleDate(double ole, const QString& pattern)
{
    // the date and time as they stand: no zone arithmetic
    QDate d;
    QTime t;
    OleToDateAndTime(ole, d, t);
    const QLocale& loc = DatesLocale(DefaultLocale(), CurrentLanguage());

    if (pattern.compare(QLatin1String("General Date"), Qt::CaseInsensitive) == 0) {
        const bool hasTime = t != QTime(0, 0);
        const bool hasDate = ole >= 1.0 || ole < 0.0;
        if (hasDate && hasTime) {
            const QString& date = shortDate(loc, d);
            const LocaleFormats& f = formatsOf(loc);
            if (f.piecesReady) { // one text of the longest size, written in place
                QString out(date.size() + 1 + f.timeMax, Qt::Uninitialized);
                QChar* const begin = out.data();
                QChar* w = writeText(begin, date);
                *w++ = QLatin1Char(' ');
                out.truncate(writeTime(w, f, t) - begin);
                return out;
            }
            QString out;
            out.reserve(40);
            out += date;
            out += QLatin1Char(' ');
            appendTime(out, loc, t);
            return out;
        }
        if (hasTime)
            return localeTime(loc, t);
        return shortDate(loc, d);
    }
    if (pattern.compare(QLatin1String("Medium Date"), Qt::CaseInsensitive) == 0) {
        // A Japanese system writes its dates by numbers, with no month names.
        if (loc.language() == QLocale::Japanese)
            return shortDate(loc, d);
        return pad2(d.day()) + QLatin1Char('-') + QLocale::c().monthName(d.month(), QLocale::ShortFormat) + QLatin1Char('-')
            + pad2(d.year() % 100);
    }
    if (pattern.compare(QLatin1String("Short Date"), Qt::CaseInsensitive) == 0)
        return shortDate(loc, d);
    if (pattern.compare(QLatin1String("Long Date"), Qt::CaseInsensitive) == 0)
        return loc.toString(d, QLocale::LongFormat);
    if (pattern.compare(QLatin1String("Short Time"), Qt::CaseInsensitive) == 0)
        return pad2(t.hour()) + QLatin1Char(':') + pad2(t.minute());
    if (pattern.compare(QLatin1String("Long Time"), Qt::CaseInsensitive) == 0)
        return localeTime(loc, t);

    QString out;
    const int n = pattern.size();
    bool lastWasHour = false;
    bool ampm = pattern.contains(QLatin1String("AM/PM"), Qt::CaseInsensitive);
    auto run = [&](int i, QChar c) {
        int k = i;
        while (k < n && pattern[k].toLower() == c)
            ++k;
        return k - i;
    };
    for (int i = 0; i < n;) {
        const QChar c = pattern[i];
        const QChar lc = c.toLower();
        if (c == QLatin1Char('"')) {
            const int end = pattern.indexOf(QLatin1Char('"'), i + 1);
            const int stop = end < 0 ? n : end;
            out += pattern.mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        if (pattern.mid(i, 5).compare(QLatin1String("AM/PM"), Qt::CaseInsensitive) == 0) {
            out += t.hour() < 12 ? QLatin1String("AM") : QLatin1String("PM");
            i += 5;
            continue;
        }
        if (lc == QLatin1Char('y')) {
            const int len = run(i, lc);
            out += len >= 3 ? QString::number(d.year()) : pad2(d.year() % 100);
            i += len;
            lastWasHour = false;
        } else if (lc == QLatin1Char('m')) {
            const int len = run(i, lc);
            if (lastWasHour && len <= 2)
                out += len == 2 ? pad2(t.minute()) : QString::number(t.minute());
            else if (len >= 4)
                out += QLocale::c().monthName(d.month(), QLocale::LongFormat);
            else if (len == 3)
                out += QLocale::c().monthName(d.month(), QLocale::ShortFormat);
            else
                out += len == 2 ? pad2(d.month()) : QString::number(d.month());
            i += len;
            lastWasHour = false;
        } else if (lc == QLatin1Char('d')) {
            const int len = run(i, lc);
            out += len >= 2 ? pad2(d.day()) : QString::number(d.day());
            i += len;
            lastWasHour = false;
        } else if (lc == QLatin1Char('h')) {
            const int len = run(i, lc);
            int h = t.hour();
            if (ampm) {
                h %= 12;
                if (h == 0)
                    h = 12;
            }
            out += len >= 2 ? pad2(h) : QString::number(h);
            i += len;
            lastWasHour = true;
        } else if (lc == QLatin1Char('n')) {
            const int len = run(i, lc);
            out += len >= 2 ? pad2(t.minute()) : QString::number(t.minute());
            i += len;
            lastWasHour = false;
        } else if (lc == QLatin1Char('s')) {
            const int len = run(i, lc);
            out += len >= 2 ? pad2(t.second()) : QString::number(t.second());
            i += len;
            lastWasHour = false;
        } else {
            out += c;
            ++i;
            // A separator between hour and minute keeps the minute meaning of "mm".
            if (c != QLatin1Char(':'))
                lastWasHour = false;
        }
    }
    return out;
}

namespace {
// The civil date of a day counted from 1970-01-01 (the proleptic Gregorian
// calendar QDate keeps for years after 0).
void civilFromDays(qint64 z, int& year, int& month, int& day)
{
    z += 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(static_cast<qint64>(yoe) + era * 400 + (month <= 2 ? 1 : 0));
}
} // namespace

bool DateNotRead(double ole)
{
    constexpr double kFirstInstrumentDate = 36526.0; // 2000-01-01 00:00:00
    return !(ole >= kFirstInstrumentDate);
}

QString ShownDate(double ole, const QString& pattern)
{
    return DateNotRead(ole) ? QStringLiteral("-----") : FormatOleDate(ole, pattern);
}

std::optional<int64_t> SecondsSinceUnreadDate(double ole)
{
    // up to the first date the instrument's clock holds
    if (!DateNotRead(ole) || !(ole >= kDateNotRead))
        return std::nullopt;
    return static_cast<int64_t>(std::nearbyint((ole - kDateNotRead) * 86400.0));
}

QString ElapsedText(int64_t seconds)
{
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString DbDateText(double ole)
{
    // Written for every date of every stored row: plain parts by arithmetic,
    // no calendar object and no zone look-up.
    int year = -1, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (std::isfinite(ole) && std::fabs(ole) < 3.0e6) {
        double days = 0;
        qint64 ms = 0;
        OleToDayAndMs(ole, days, ms);
        civilFromDays(static_cast<qint64>(days) - 25569, year, month, day); // 1899-12-30 is day -25569
        hour = static_cast<int>(ms / 3600000);
        minute = static_cast<int>(ms / 60000 % 60);
        second = static_cast<int>(ms / 1000 % 60);
    }
    if (year < 1 || year > 9999) {
        QDate d;
        QTime t;
        OleToDateAndTime(ole, d, t);
        if (!d.isValid())
            return QString();
        return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", d.year(), d.month(), d.day(), t.hour(),
            t.minute(), t.second());
    }
    // The common case by hand: a formatted print per date cost more than the row's insert.
    char text[19];
    auto two = [&text](int at, int v) {
        text[at] = static_cast<char>('0' + v / 10);
        text[at + 1] = static_cast<char>('0' + v % 10);
    };
    two(0, year / 100);
    two(2, year % 100);
    text[4] = '-';
    two(5, month);
    text[7] = '-';
    two(8, day);
    text[10] = ' ';
    two(11, hour);
    text[13] = ':';
    two(14, minute);
    text[16] = ':';
    two(17, second);
    return QString::fromLatin1(text, sizeof text);
}

bool DbDateFromText(const QString& text, double& ole)
{
    const QString s = text.trimmed();
    if (s.size() != 19 || s.at(10) != QLatin1Char(' '))
        return false;
    // The form every stored date has, read by its digits (the date parser
    // costs more than the rest of a row); anything else goes to the parser.
    {
        const QChar* c = s.constData();
        auto digits = [c](int at, int count, int& v) {
            v = 0;
            for (int i = at; i < at + count; ++i) {
                const char16_t u = c[i].unicode();
                if (u < u'0' || u > u'9')
                    return false;
                v = v * 10 + (u - u'0');
            }
            return true;
        };
        int y, mo, d, h, mi, se;
        if (c[4] == u'-' && c[7] == u'-' && c[13] == u':' && c[16] == u':' && digits(0, 4, y) && digits(5, 2, mo)
            && digits(8, 2, d) && digits(11, 2, h) && digits(14, 2, mi) && digits(17, 2, se)) {
            const QDate date(y, mo, d);
            const QTime time(h, mi, se);
            if (date.isValid() && time.isValid()) {
                ole = DateToOle(date, time);
                return true;
            }
        }
    }
    const QDate d = QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd"));
    const QTime t = QTime::fromString(s.mid(11), QStringLiteral("HH:mm:ss"));
    if (!d.isValid() || !t.isValid())
        return false;
    ole = DateToOle(d, t);
    return true;
}
