// The due rule with the clock fixed: colour, text and the valid-date test.
#include "DueDates.h"
#include "Language.h"
#include "OleDate.h"
#include "ResText.h"
#include "Settings.h"

#include <gtest/gtest.h>

namespace {

// Holds the clock that the due functions read and protects the global LimitDays from the cases
// that change it. A test moves time by assigning now.
struct DueRule : ::testing::Test {
    double now = 0;
    int16_t savedLimitDays = 0;
    void SetUp() override
    {
        SetCurrentLanguage(Language::English);
        now = DateToOle(QDateTime(QDate(2026, 12, 14), QTime(12, 0, 0)));
        // The lambda reads now at the time of the call, so later assignments take effect without
        // setting the override again.
        SetOleNowOverride([this] { return now; });
        savedLimitDays = LimitDays;
    }
    void TearDown() override
    {
        // The override points into this fixture object, so it has to be removed before the object
        // is destroyed.
        SetOleNowOverride({});
        LimitDays = savedLimitDays;
    }
};

constexpr int32_t kRed = VbRgb(255, 0, 0);
constexpr int32_t kOrange = VbRgb(255, 128, 0);

} // namespace

TEST_F(DueRule, ColourAndTextTable)
{
    struct Case {
        const char* name;
        double daysAgo; // last date = now - daysAgo (negative: in the future)
        int limit;
        int16_t limitDays;
        bool enabled;
        int32_t color;
        const char* text; // "" none, "Now", or the days left
    };
    // Ten days ago with limit 30 leaves 20 days. Orange needs fewer days left than LimitDays, so
    // 25 colours it and 20 does not. Halves round to the even number: 2.5 gives 2 and 3.5 gives 4.
    // With 3.5 days left and LimitDays 4 there is no colour, which fits a comparison with the
    // rounded 4.
    const Case cases[] = {
        { "10 days ago, limit 30, no warning period", 10, 30, 0, true, 0, "20" },
        { "the same with LimitDays 25", 10, 30, 25, true, kOrange, "20" },
        { "days left equal to LimitDays is not due soon", 10, 30, 20, true, 0, "20" },
        { "disabled: no colour, the text still given", 10, 30, 25, false, 0, "20" },
        { "limit 0: overdue at once", 0.25, 0, 0, true, kRed, "Now" },
        { "due exactly now is not past", 30, 30, 0, true, 0, "0" },
        { "one second past due", 30 + 1.0 / 86400, 30, 0, true, kRed, "Now" },
        { "last date in the future", -1, 30, 0, true, kRed, "Now" },
        { "2.5 days left rounds to 2", 27.5, 30, 3, true, kOrange, "2" },
        { "3.5 days left rounds to 4", 26.5, 30, 4, true, 0, "4" },
        { "3.5 days left, LimitDays 5", 26.5, 30, 5, true, kOrange, "4" },
        { "a negative limit is past", 1, -5, 0, true, kRed, "Now" },
    };
    for (const Case& c : cases) {
        LimitDays = c.limitDays;
        const double last = now - c.daysAgo;
        EXPECT_EQ(GetDueColor(last, c.limit, c.enabled), c.color) << c.name;
        // "Now" in the table selects the text without a number; other entries are passed as the
        // argument of the days-left text.
        const QString want = QString::fromUtf8(c.text) == QStringLiteral("Now")
            ? LoadResText(5637)
            : LoadResText(5638, QString::fromUtf8(c.text));
        EXPECT_EQ(GetDueText(last, c.limit), want) << c.name;
    }
}

TEST_F(DueRule, CalendarDaysKeepTheTimeOfDay)
{
    // Across the end of February: 30 calendar days from 2027-02-10 23:00
    // is 2027-03-12 23:00.
    now = DateToOle(QDateTime(QDate(2027, 3, 12), QTime(22, 59, 59)));
    // February 2027 has 28 days, so 18 days lead to the 28th and 12 more to 12 March. The two
    // clock values lie one second before and one second after that moment.
    const double last = DateToOle(QDateTime(QDate(2027, 2, 10), QTime(23, 0, 0)));
    EXPECT_EQ(GetDueColor(last, 30, true), 0);
    now = DateToOle(QDateTime(QDate(2027, 3, 12), QTime(23, 0, 1)));
    EXPECT_EQ(GetDueColor(last, 30, true), kRed);
}

TEST_F(DueRule, InvalidDatesGiveNothing)
{
    // With so wide a warning period and a limit of 30 days, a date taken as valid would come out
    // orange or red, so colour 0 shows that it was rejected.
    LimitDays = 400;
    // The two dates are one second apart and mark the border: 1 January 2000 at midnight is the
    // first accepted moment.
    const double y1999 = DateToOle(QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59)));
    const double y2000 = DateToOle(QDateTime(QDate(2000, 1, 1), QTime(0, 0, 0)));
    for (const double d : { 0.0, -1.0, y1999 }) {
        EXPECT_FALSE(IsValidDueDate(d)) << d;
        EXPECT_EQ(FormatValidDate(d), QString()) << d;
        EXPECT_EQ(GetDueColor(d, 30, true), 0) << d;
        EXPECT_EQ(GetDueText(d, 30), QString()) << d;
    }
    EXPECT_TRUE(IsValidDueDate(y2000));
    EXPECT_FALSE(FormatValidDate(y2000).isEmpty());
    // Long overdue gives red although LimitDays is 400, so being past due wins over the warning
    // period.
    EXPECT_EQ(GetDueColor(y2000, 30, true), kRed);
}
