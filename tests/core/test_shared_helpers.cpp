#include "DateFormat.h"
#include "DefaultLocale.h"
#include "FileNames.h"
#include "Language.h"
#include "Numeric.h"
#include "OleDate.h"
#include "ValueCodes.h"

#include <QScopeGuard>
#include <ctime>

#include <QLocale>

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>
#include <random>

TEST(OleDate, EpochAndRoundTrip)
{
    EXPECT_DOUBLE_EQ(DateToOle(QDateTime(QDate(1899, 12, 30), QTime(0, 0))), 0.0);
    EXPECT_DOUBLE_EQ(DateToOle(QDateTime(QDate(1900, 1, 1), QTime(12, 0))), 2.5);
    const QDateTime dt(QDate(2013, 10, 5), QTime(14, 3, 9));
    EXPECT_EQ(OleToDateTime(DateToOle(dt)), dt);
    double d = 0;
    EXPECT_FALSE(DateSerialOle(2013, 13, 5, 0, 0, 0, d));
    EXPECT_TRUE(DateSerialOle(2013, 10, 5, 14, 3, 9, d));
    EXPECT_EQ(OleToDateTime(d), dt);
}

// Decoded dates are local clock times, taken as QDateTime takes them in the
// zone of the moment: in the hour that summer time skips (Berlin and Lord
// Howe at 02:00, Sao Paulo at midnight), the hour repeated when it ends, and
// on ordinary days, with the zone changed between dates.
// Whole seconds of any date a file may hold: rounded half away from zero
// (as std::round), held within 64 bits, not a number 0; halves, the values
// next to them and the ends of the range.
TEST(OleDate, WholeSecondsRoundHalvesAwayAndStayInRange)
{
    auto reference = [](double ole) -> qint64 {
        const double s = std::round(ole * 86400.0);
        if (std::isnan(s))
            return 0;
        if (s >= 9.0e18)
            return static_cast<qint64>(9.0e18);
        if (s <= -9.0e18)
            return -static_cast<qint64>(9.0e18);
        return static_cast<qint64>(s);
    };
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> seconds { 0.0, -0.0, 0.5, -0.5, 1.5, -1.5, 2.5, -2.5, 0.49999999999999994, -0.49999999999999994,
        41552.5 * 86400.0, 3.6e12 + 0.5, -3.6e12 - 0.5, 4503599627370495.5, -4503599627370495.5, 9007199254740993.0,
        8.999999999999999e18, 9.0e18, 9.1e18, -9.1e18, 1e300, -1e300, inf, -inf,
        std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::denorm_min() };
    for (const double s : std::vector<double>(seconds))
        for (const double near : { std::nextafter(s, inf), std::nextafter(s, -inf) })
            seconds.push_back(near);
    for (const double s : seconds)
        for (const double ole : { s / 86400.0, std::nextafter(s / 86400.0, inf), std::nextafter(s / 86400.0, -inf) })
            EXPECT_EQ(OleWholeSeconds(ole), reference(ole)) << std::to_string(ole);
}

TEST(OleDate, DateSerialFollowsTheLocalClockAroundItsChanges)
{
    const QByteArray oldTz = qgetenv("TZ");
    const bool hadTz = qEnvironmentVariableIsSet("TZ");
    auto restore = qScopeGuard([&] {
        if (hadTz)
            qputenv("TZ", oldTz);
        else
            qunsetenv("TZ");
        tzset();
    });
    for (const char* zone : { "Europe/Berlin", "America/Sao_Paulo", "Australia/Lord_Howe", "UTC" }) {
        qputenv("TZ", zone);
        tzset();
        const struct {
            int y, mo, d, h, mi, s;
        } cases[] = { { 2024, 3, 31, 2, 30, 0 }, { 2024, 3, 31, 1, 59, 59 }, { 2024, 10, 27, 2, 30, 0 },
            { 2024, 4, 7, 2, 15, 0 }, { 2017, 10, 15, 0, 30, 0 }, { 2018, 2, 17, 23, 30, 0 },
            { 2024, 10, 6, 2, 10, 0 }, { 2024, 6, 1, 12, 0, 0 } };
        for (const auto& c : cases) {
            double got = 0;
            ASSERT_TRUE(DateSerialOle(c.y, c.mo, c.d, c.h, c.mi, c.s, got));
            const QDateTime local(QDate(c.y, c.mo, c.d), QTime(c.h, c.mi, c.s));
            EXPECT_DOUBLE_EQ(got, DateToOle(local.date(), local.time()))
                << zone << " " << qPrintable(local.toString(Qt::ISODate));
        }
    }
}

// The number and date helpers follow a change of the default locale; a pin
// holds the locale of its start for a table's build, and the next value after
// it follows the change again.
TEST(DefaultLocale, PinHoldsTheLocaleOfItsStartOnly)
{
    const QLocale saved;
    auto restore = qScopeGuard([&] { QLocale::setDefault(saved); });
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(NumberFromText(QStringLiteral("1,5")), 1.5);
    {
        const DefaultLocalePin pin;
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        EXPECT_EQ(NumberFromText(QStringLiteral("1,5")), 1.5);
        EXPECT_EQ(DefaultLocale().language(), QLocale::German);
    }
    EXPECT_EQ(NumberFromText(QStringLiteral("1.5")), 1.5);
    EXPECT_EQ(DefaultLocale().language(), QLocale::English);
}

// Fixed decimals are written as the locale writes them, for the values the
// tables meet and their rounding edges.
TEST(DecimalNumber, WrittenAsTheLocaleWritesThem)
{
    const QLocale saved;
    auto restore = qScopeGuard([&] { QLocale::setDefault(saved); });
    std::vector<float> values = { 0.0f, -0.0f, 0.5f, 1.5f, 2.5f, -2.5f, 0.125f, 0.375f, 1e-4f, -1e-4f, 0.05f, -0.05f,
        99.95f, 999.5f, 12345.678f, -12345.678f, 1e7f, 3.4e38f, -3.4e38f, 1e15f, 999999.94f };
    for (int i = -3000; i <= 3000; i += 7)
        values.push_back(static_cast<float>(i) / 64.0f + static_cast<float>(i % 10) / 1000.0f);
    std::mt19937 random(4400);
    for (int i = 0; i < 2000; ++i)
        values.push_back(std::uniform_real_distribution<float>(-1.0f, 1.0f)(random)
            * std::pow(10.0f, static_cast<float>(i % 16 - 6)));
    for (const QLocale& l : { QLocale::c(), QLocale(QLocale::English, QLocale::UnitedStates),
             QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::French, QLocale::France),
             QLocale(QLocale::Japanese, QLocale::Japan), QLocale(QLocale::Arabic, QLocale::Egypt),
             QLocale(QLocale::Swedish, QLocale::Sweden) }) {
        QLocale::setDefault(l);
        QLocale plain = l;
        plain.setNumberOptions(QLocale::OmitGroupSeparator);
        for (float v : values)
            for (int decimals = 0; decimals <= 3; ++decimals) {
                const QString format = decimals ? QStringLiteral("0.") + QString(decimals, u'0') : QStringLiteral("0");
                EXPECT_EQ(FormatDecimalNumber(v, format), plain.toString(static_cast<double>(v), 'f', decimals))
                    << qPrintable(l.name()) << " " << v << " " << decimals;
            }
    }
}

TEST(DateFormat, Patterns)
{
    const double d = DateToOle(QDateTime(QDate(2013, 10, 5), QTime(14, 3, 9)));
    struct Case {
        const char* pattern;
        const char* expected;
    } cases[] = {
        {"yyyy/mm/dd hh:nn:ss", "2013/10/05 14:03:09"},
        {"ddhhnnss", "05140309"},
        {"mm/yy", "10/13"},
        {"mm\"/\"dd\"/\"yyyy hh\":\"nn\":\"ss", "10/05/2013 14:03:09"},
        {"yyyy/mm/dd hh:mm", "2013/10/05 14:03"},
        {"Medium Date", "05-Oct-13"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatOleDate(d, QString::fromLatin1(c.pattern)), QString::fromLatin1(c.expected)) << c.pattern;
    double back = 0;
    EXPECT_EQ(DbDateText(d), "2013-10-05 14:03:09");
    ASSERT_TRUE(DbDateFromText("2013-10-05 14:03:09", back));
    EXPECT_DOUBLE_EQ(back, d);
    EXPECT_FALSE(DbDateFromText("05/10/2013", back));
}

// The stored date text is the calendar's: every day from year 1 to 9999 and
// times that round up to the next day, before and after 1899-12-30.
TEST(DateFormat, DbDateTextIsTheCalendarsDate)
{
    auto byCalendar = [](double ole) {
        QDate d;
        QTime t;
        OleToDateAndTime(ole, d, t);
        return d.isValid() ? QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", d.year(), d.month(), d.day(),
                                 t.hour(), t.minute(), t.second())
                           : QString();
    };
    std::mt19937 random(7);
    std::uniform_real_distribution<double> part(0.0, 1.0);
    for (double day = -657434; day <= 2958465; day += 29) {
        const double frac = static_cast<int>(day) % 97 == 0 ? 0.99999999 : part(random);
        for (double ole : { day, day + (day < 0 ? -frac : frac) })
            ASSERT_EQ(DbDateText(ole), byCalendar(ole)) << ole;
    }
    for (double ole : { -657435.0, 2958466.0, 1e7, -1e7 })
        EXPECT_EQ(DbDateText(ole), byCalendar(ole)) << ole;
}

// The graph's date title on a Japanese system has no English month names.
// Dates take the forms of the language the texts are in: ZD4400_LANG stands
// for a system of its language, and a system that agrees with the texts keeps
// its own forms.
TEST(DateFormat, MediumDateFollowsTheSystem)
{
    const Language savedLanguage = CurrentLanguage();
    auto restore = qScopeGuard([&] {
        SetCurrentLanguage(savedLanguage);
        QLocale::setDefault(QLocale::system());
    });
    const double d = DateToOle(QDateTime(QDate(2024, 3, 5), QTime(8, 1, 0)));
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    auto general = [&](const QLocale& system, Language texts) {
        QLocale::setDefault(system);
        SetCurrentLanguage(texts);
        return FormatOleDate(d, QStringLiteral("General Date"));
    };
    const QString onAnEnglishSystem = general(english, Language::English);
    const struct {
        QLocale system;
        Language texts;
        const char* medium;
        const char* general; // nullptr: as on an English system
    } cases[] = {
        { english, Language::English, "05-Mar-24", nullptr },
        { QLocale::c(), Language::English, "05-Mar-24", "5 Mar 2024 08:01:00" },
        { QLocale(QLocale::German, QLocale::Germany), Language::English, "05-Mar-24", "05.03.24 08:01:00" },
        { QLocale(QLocale::Japanese, QLocale::Japan), Language::Japanese, "2024/03/05",
            "2024/03/05 8:01:00" },
        // an English or C system with the Japanese texts asked for
        { english, Language::Japanese, "2024/03/05", "2024/03/05 8:01:00" },
        { QLocale::c(), Language::Japanese, "2024/03/05", "2024/03/05 8:01:00" },
        // a Japanese system with the English texts asked for
        { QLocale(QLocale::Japanese, QLocale::Japan), Language::English, "05-Mar-24", nullptr },
    };
    for (const auto& c : cases) {
        const std::string what
            = c.system.name().toStdString() + (c.texts == Language::Japanese ? " JP" : " EN");
        EXPECT_EQ(general(c.system, c.texts), c.general ? QString::fromLatin1(c.general) : onAnEnglishSystem)
            << what;
        EXPECT_EQ(FormatOleDate(d, QStringLiteral("Medium Date")), QString::fromLatin1(c.medium)) << what;
    }
}

// Stored date texts read by their digits give what the date parser gives,
// and what it refuses stays refused.
TEST(DateFormat, StoredDateTextsReadAsTheParserReadsThem)
{
    const char* texts[] = { "2013-10-05 14:03:09", " 2013-10-05 14:03:09 ", "1899-12-30 00:00:00",
        "9999-12-31 23:59:59", "2016-02-29 12:00:00", "2015-02-29 12:00:00", "2013-13-05 14:03:09",
        "2013-00-05 14:03:09", "2013-10-32 14:03:09", "2013-10-05 24:00:00", "2013-10-05 14:60:09",
        "2013-10-05 14:03:60", "0000-01-01 00:00:00", "2013/10/05 14:03:09", "2013-10-05 14.03.09",
        "+013-10-05 14:03:09", "2013-1a-05 14:03:09", "2013-10-05T14:03:09", "2013-10-05 14:03:9" };
    for (const char* text : texts) {
        const QString s = QString::fromLatin1(text).trimmed();
        const QDate d = QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd"));
        const QTime t = QTime::fromString(s.mid(11), QStringLiteral("HH:mm:ss"));
        const bool valid = s.size() == 19 && s.at(10) == QLatin1Char(' ') && d.isValid() && t.isValid();
        double ole = -1;
        EXPECT_EQ(DbDateFromText(QString::fromLatin1(text), ole), valid) << text;
        if (valid)
            EXPECT_DOUBLE_EQ(ole, DateToOle(d, t)) << text;
    }
}

// "General Date" is the locale's short date and its short numeric time with
// seconds (never a long form such as "8時01分00秒"), and it and number texts,
// put together and read without the locale's parser for speed, equal what the
// locale itself gives, in every locale form the program meets (12- and
// 24-hour clocks, a decimal comma, other digits).
TEST(DateFormat, GeneralDateAndNumbersAsTheLocaleGivesThem)
{
    const QLocale saved;
    const Language savedLanguage = CurrentLanguage();
    const struct {
        const char* name;
        const char* time; // the locale's time with seconds
    } locales[] = {
        {"en_US", "h:mm:ss AP"}, {"ja_JP", "H:mm:ss"}, {"C", "HH:mm:ss"},
        {"de_DE", "HH:mm:ss"},   {"ar_EG", "h:mm:ss AP"}, {"ko_KR", "AP h:mm:ss"},
    };
    for (const auto& [name, timeFormat] : locales) {
        const QLocale loc{QString::fromLatin1(name)};
        QLocale::setDefault(loc);
        // the texts in the system's language, as without ZD4400_LANG
        SetCurrentLanguage(loc.language() == QLocale::Japanese ? Language::Japanese : Language::English);
        const QString time = QString::fromLatin1(timeFormat);
        for (int h = 0; h < 24; ++h) {
            const QDate d(2013, 10, 5 + h % 3);
            const QTime t(h, (h * 7) % 60, (h * 13) % 59 + 1);
            const double ole = DateToOle(QDateTime(d, t));
            EXPECT_EQ(FormatOleDate(ole, QStringLiteral("General Date")),
                loc.toString(d, loc.dateFormat(QLocale::ShortFormat)) + u' ' + loc.toString(t, time))
                << name << " " << h;
        }
        // (Arabic digits are left to the locale's own parser, which does not
        // read its own negative numbers back)
        for (double v : {0.0, 12.0, -3.5, 1234.25, -0.001, 99999.0}) {
            if (loc.zeroDigit() != QLatin1String("0"))
                break;
            QLocale plain = loc;
            plain.setNumberOptions(QLocale::OmitGroupSeparator);
            const QString text = plain.toString(v, 'f', 3);
            ASSERT_TRUE(NumberFromText(text).has_value()) << name << " " << text.toStdString();
            EXPECT_DOUBLE_EQ(*NumberFromText(text), v) << name;
        }
        EXPECT_FALSE(NumberFromText(QStringLiteral("OVER")).has_value()) << name;
        EXPECT_FALSE(NumberFromText(QStringLiteral("-----")).has_value()) << name;
    }
    // as a Japanese system shows a date in a list column
    QLocale::setDefault(QLocale(QStringLiteral("ja_JP")));
    SetCurrentLanguage(Language::Japanese);
    const double morning = DateToOle(QDateTime(QDate(2024, 3, 5), QTime(8, 1, 0)));
    EXPECT_EQ(FormatOleDate(morning, QStringLiteral("General Date")), QStringLiteral("2024/03/05 8:01:00"));
    EXPECT_EQ(FormatOleDate(morning, QStringLiteral("Long Time")), QStringLiteral("8:01:00"));
    // the C form is read in any locale; a group separator is refused
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    EXPECT_DOUBLE_EQ(NumberFromText(QStringLiteral("1.5")).value(), 1.5);
    EXPECT_DOUBLE_EQ(NumberFromText(QStringLiteral(" 1,5 ")).value(), 1.5);
    EXPECT_FALSE(NumberFromText(QStringLiteral("1.234,5")).has_value());
    QLocale::setDefault(saved);
    SetCurrentLanguage(savedLanguage);
}

TEST(Numeric, HalfToEvenAndOverflow)
{
    EXPECT_EQ(RoundHalfEven(2.5), 2.0);
    EXPECT_EQ(RoundHalfEven(3.5), 4.0);
    EXPECT_EQ(RoundHalfEven(-2.5), -2.0);
    EXPECT_EQ(ToInt16(32767.4).value(), 32767);
    EXPECT_FALSE(ToInt16(32767.6).has_value());
    EXPECT_FALSE(ToInt16(-32769).has_value());
    EXPECT_FALSE(ToInt16(std::numeric_limits<double>::quiet_NaN()).has_value());
    EXPECT_EQ(ToInt32(0.5).value(), 0);
    EXPECT_EQ(ToInt32(1.5).value(), 2);
}

TEST(Numeric, PowerOfTenIsWhatPowGives)
{
    // the decoders' scale: the same double as std::pow for any decimals,
    // the "no header" -101 included
    for (int n : { -101, -30, -1, 0, 1, 2, 5, 22, 23, 40, 400 })
        EXPECT_EQ(PowerOfTen(n), std::pow(10.0, n)) << n;
}

TEST(Numeric, SingleAsDecimalIsTheShortestTextsValue)
{
    // the double the text route gives, bit for bit (the sign of zero too)
    auto byText = [](float v) {
        char buf[64];
        const auto r = std::to_chars(buf, buf + sizeof buf, v);
        double d = 0;
        std::from_chars(buf, r.ptr, d);
        return d;
    };
    auto same = [&](float v) {
        const double a = SingleAsDecimal(v), b = byText(v);
        return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
    };
    // readings of up to 7 decimals and their neighbours, where the short
    // route answers; then the halves, the large, the tiny and any bits
    for (int k = 0; k <= 7; ++k)
        for (int n = -2000; n <= 2000; n += 7) {
            const float v = static_cast<float>(n / PowerOfTen(k));
            for (float w : { v, std::nextafter(v, 1e30f), std::nextafter(v, -1e30f) })
                ASSERT_TRUE(same(w)) << w << " k=" << k;
        }
    for (float v : { 0.0f, -0.0f, 0.5f, 2.5f, -2.5f, 4194304.5f, 8388607.5f, 16777215.0f, 16777216.0f, 3e10f,
             1e-7f, 1.17549435e-38f, 1e-45f, 3.4028235e38f, 0.1f, 20.9f, 99.99f, 1234.5678f,
             std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
             std::numeric_limits<float>::quiet_NaN() })
        ASSERT_TRUE(same(v)) << v;
    uint32_t bits = 12345;
    for (int i = 0; i < 200000; ++i) {
        bits = bits * 1664525u + 1013904223u;
        float v = 0;
        std::memcpy(&v, &bits, sizeof v);
        ASSERT_TRUE(same(v)) << v;
        const float scaled = std::round(v * 1000.0f) / 1000.0f; // the common few-decimal readings
        if (std::isfinite(scaled))
            ASSERT_TRUE(same(scaled)) << scaled;
    }
}

TEST(FileNames, CleanerKeepsNamesInsideTheirFolder)
{
    EXPECT_EQ(CleanFileName("ABC123"), "ABC123");
    EXPECT_EQ(CleanFileName("../x"), ".._x");
    EXPECT_EQ(CleanFileName(".."), "__");
    EXPECT_EQ(CleanFileName("a*b?c\\d:e"), "a_b_c_d_e");
    EXPECT_EQ(CleanFileName(QString("a") + QChar(3)), "a_");
    EXPECT_TRUE(PathIsInside("/tmp/data/2013/10", "/tmp/data"));
    EXPECT_FALSE(PathIsInside("/tmp/data/../etc", "/tmp/data"));
    EXPECT_FALSE(PathIsInside("/tmp/database", "/tmp/data"));
}

TEST(Language, AnsiCodePages)
{
    EXPECT_EQ(AnsiDecode(QByteArray("\x80", 1), Language::English), QString(QChar(0x20AC)));
    EXPECT_EQ(AnsiEncode(QString(QChar(0x20AC)), Language::English), QByteArray("\x80", 1));
    const QString jp = QString::fromUtf8("ガス");
    const QByteArray sjis = AnsiEncode(jp, Language::Japanese);
    EXPECT_EQ(sjis, QByteArray("\x83\x4B\x83\x58"));
    EXPECT_EQ(AnsiDecode(sjis, Language::Japanese), jp);
    // every ASCII byte (NUL too) reads as itself in both, alone or beside others
    QByteArray ascii;
    for (int b = 0; b < 0x80; ++b)
        ascii.append(char(b));
    for (Language lang : { Language::English, Language::Japanese }) {
        EXPECT_EQ(AnsiDecode(ascii, lang), QString::fromLatin1(ascii));
        EXPECT_EQ(AnsiDecode(ascii + sjis, Language::Japanese), QString::fromLatin1(ascii) + jp);
    }
    EXPECT_EQ(AnsiDecode(QByteArray("A\x80", 2), Language::English), QString("A") + QChar(0x20AC));
}

TEST(Language, InstrumentCodePageFollowsTheLocaleThenTheTexts)
{
    struct Case {
        QLocale::Language system;
        Language texts, page;
    };
    for (const Case& c : { Case { QLocale::Japanese, Language::English, Language::Japanese },
             Case { QLocale::English, Language::Japanese, Language::English },
             Case { QLocale::German, Language::Japanese, Language::English },
             Case { QLocale::C, Language::Japanese, Language::Japanese },
             Case { QLocale::C, Language::English, Language::English } })
        EXPECT_EQ(InstrumentCodePageFor(c.system, c.texts), c.page) << QLocale::languageToString(c.system).toStdString();
}
