/*
 * Checks the texts made from durations and calendar days, together with the day arithmetic under
 * them. Dates travel as YYYY-MM-DD keys: an instant becomes a key in local time, shiftDateKey and
 * daysBetween calculate with keys, and the label functions turn them into Czech text. The tests
 * that depend on the time zone run in a fixture that switches the process to Prague and puts the
 * old setting back. A fake clock stands in for the current time where today's date is asked for.
 */
#include "ledger/clock.h"
#include "ledger/format.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace chronar {
namespace {

// Seconds are rounded to the nearest whole one before being split, so 59.5 carries into "1:00".
// Hours appear from 3600 s on, and only then are the minutes padded to two digits. Negative input
// shows as zero.
TEST(Format, ClockFormat) {
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {0, "0:00"},           {59.5, "1:00"},
        {3599.4, "59:59"},     {3600, "1:00:00"},
        {-5, "0:00"},          {3725, "1:02:05"},
        {720, "12:00"},        {36000, "10:00:00"},
        {59, "0:59"},          {0.49999999999999994, "0:00"}, // must not round up through x + 0.5
        {360000, "100:00:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatClock(c.seconds), c.text) << c.seconds;
}

// Rounding happens twice, first to seconds, then to minutes: 29.5 becomes 30 s and then 1 minute,
// whereas 0.4 becomes 0 s and shows the dash. The hours are split off after rounding, so 7170 s
// (119.5 min) gives "2h" and not "1h 60m".
TEST(Format, ShortDuration) {
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {0, "—"},         {0.4, "—"},    {-30, "—"},   {1, "<1m"},    {29, "<1m"},     {29.5, "1m"},
        {30, "1m"},       {89, "1m"},    {90, "2m"},   {2700, "45m"}, {3599, "1h"},    {3600, "1h"},
        {5400, "1h 30m"}, {28800, "8h"}, {7170, "2h"}, {7229, "2h"},  {7230, "2h 1m"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatShortDuration(c.seconds), c.text) << c.seconds;
}

// Date arithmetic in a zone with daylight-saving changes (last Sunday of March and of October).
class PragueTime : public ::testing::Test {
protected:
    void SetUp() override {
        // The value is copied at once, because the pointer from getenv may become invalid with the
        // following setenv.
        if (const char* tz = std::getenv("TZ"))
            saved_ = tz;
        setenv("TZ", "Europe/Prague", 1);
        // The C library keeps its zone data apart from the environment; without tzset the change
        // might not be seen.
        tzset();
    }
    void TearDown() override {
        // An empty optional means TZ was not set before, so it has to be unset again instead of
        // being left as an empty text.
        if (saved_)
            setenv("TZ", saved_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> saved_;
};

// Shifts count calendar days, not blocks of 24 hours, so the nights of a clock change must not
// lose or repeat a day. Going back 366 days from 2024-03-31 lands on the same date in 2023, as the
// span contains 29 February. A text that is no key comes back unchanged.
TEST_F(PragueTime, ShiftDateKey) {
    const struct {
        const char* key;
        int days;
        const char* result;
    } cases[] = {
        {"2024-03-01", -1, "2024-02-29"}, {"2024-02-28", 1, "2024-02-29"},
        {"2024-02-29", 1, "2024-03-01"},  {"2023-03-01", -1, "2023-02-28"},
        {"2024-12-31", 1, "2025-01-01"},  {"2025-01-01", -1, "2024-12-31"},
        {"2024-01-31", 30, "2024-03-01"}, {"2024-03-30", 1, "2024-03-31"},  // spring-forward night
        {"2024-03-31", 1, "2024-04-01"},  {"2024-10-27", -1, "2024-10-26"}, // fall-back day
        {"2024-10-27", 1, "2024-10-28"},  {"2024-03-31", -366, "2023-03-31"},
        {"2024-05-05", 0, "2024-05-05"},  {"garbage", 3, "garbage"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shiftDateKey(c.key, c.days), c.result) << c.key << " " << c.days;
}

// The result is signed and counts dates. Local midnights may lie 23 or 25 hours apart, so cutting
// the elapsed hours down to whole days would give 0 for the short day.
TEST_F(PragueTime, DaysBetween) {
    const struct {
        const char* from;
        const char* to;
        int days;
    } cases[] = {
        {"2024-03-30", "2024-03-31", 1},  {"2024-03-31", "2024-04-01", 1}, // 23-hour day
        {"2024-10-27", "2024-10-28", 1},                                   // 25-hour day
        {"2024-03-01", "2024-04-30", 60}, {"2024-02-01", "2024-03-01", 29}, {"2023-02-01", "2023-03-01", 28},
        {"2024-03-01", "2024-02-28", -2}, {"2024-05-05", "2024-05-05", 0},  {"2024-12-31", "2025-01-01", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(daysBetween(c.from, c.to), c.days) << c.from << " → " << c.to;
}

// A key of digits in the YYYY-MM-DD shape that names no day counts on in the calendar: months past
// December go into the next years, days past the month's end into the next months.
TEST_F(PragueTime, KeysPastTheCalendarCountOn) {
    // The label belongs to the key itself, not to the shifted one. For "2024-99-99" month 99 is
    // March 2032, and day 99 counted from 1 March is 7 June, so the label says 7. 6. and one day
    // more is 2032-06-08. The last two rows lack the digit and dash layout and come back as they
    // are.
    const struct {
        const char* key;
        int days;
        const char* shifted;
        const char* label;
    } cases[] = {
        {"2024-02-30", 0, "2024-03-01", "Pá 1. 3."},   {"2023-02-29", 1, "2023-03-02", "St 1. 3."},
        {"2024-13-01", 0, "2025-01-01", "St 1. 1."},   {"2024-00-15", 0, "2023-12-15", "Pá 15. 12."},
        {"2024-05-00", -1, "2024-04-29", "Út 30. 4."}, {"2024-99-99", 1, "2032-06-08", "Po 7. 6."},
        {"0000-01-01", -1, "-001-12-31", "So 1. 1."},  {"9999-12-31", 1, "10000-01-01", "Pá 31. 12."},
        {"2024-1-015", 1, "2024-1-015", "2024-1-015"}, {"2024/01/01", 1, "2024/01/01", "2024/01/01"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shiftDateKey(c.key, c.days), c.shifted) << c.key;
        EXPECT_EQ(weekdayDateLabel(c.key), c.label) << c.key;
    }
    // Such keys are equal to the day they count on to: 2024-02-30 is 2024-03-01. A malformed key
    // has no distance, which reads as 0.
    EXPECT_EQ(daysBetween("2024-02-30", "2024-03-01"), 0);
    EXPECT_EQ(daysBetween("2024-12-31", "2024-13-01"), 1);
    EXPECT_EQ(daysBetween("2024-01-01", "2024/01/02"), 0);
    EXPECT_EQ(relativeDayLabel("2024-02-30", "2024-03-01"), "Dnes");
}

// The pairs sit on either side of local midnight, one in winter time (UTC+1) and one in summer
// time (UTC+2), so a fixed offset would fail one of them.
TEST_F(PragueTime, DateKeyOfInstantIsTheLocalDate) {
    const struct {
        std::int64_t ms;
        const char* key;
    } cases[] = {
        {1711841400000, "2024-03-31"}, // 23:30 UTC is 00:30 CET
        {1711839599000, "2024-03-30"}, // 23:59:59 CET
        {1719786600000, "2024-07-01"}, // 22:30 UTC is 00:30 CEST
        {1719784799000, "2024-06-30"}, // 23:59:59 CEST
    };
    for (const auto& c : cases)
        EXPECT_EQ(dateKeyFromMs(c.ms), c.key) << c.ms;
}

TEST_F(PragueTime, TodayKeyFollowsTheClockAcrossMidnight) {
    ScopedFakeClock clock(1709247599500); // 2024-02-29 23:59:59.5 CET
    EXPECT_EQ(todayKey(), "2024-02-29");
    clock.advance(500);
    // Half a second further it is midnight, and the key must be worked out anew, not kept from the
    // first call.
    EXPECT_EQ(todayKey(), "2024-03-01");
    {
        ScopedFakeClock inner(1711841400000);
        EXPECT_EQ(todayKey(), "2024-03-31");
    }
    // When the inner clock ends, the outer one is in force again with its advance kept.
    EXPECT_EQ(todayKey(), "2024-03-01");
}

// Only today and yesterday have words here; tomorrow gets the weekday and date, unlike in
// relativeDayLabel.
TEST_F(PragueTime, DayLabel) {
    const char* today = "2025-02-05";
    EXPECT_EQ(dayLabel("2025-02-05", today), "Dnes");
    EXPECT_EQ(dayLabel("2025-02-04", today), "Včera");
    EXPECT_EQ(dayLabel("2025-02-03", today), "Po 3. 2."); // the day before yesterday is never relative
    EXPECT_EQ(dayLabel("2025-02-06", today), "Čt 6. 2.");
    EXPECT_EQ(dayLabel("2024-12-31", "2025-01-01"), "Včera");
    EXPECT_EQ(dayLabel("2024-03-31", "2024-04-01"), "Včera");
}

// One full week covers each weekday name, and day and month are written without leading zeros.
TEST_F(PragueTime, WeekdayDateLabel) {
    const struct {
        const char* key;
        const char* label;
    } cases[] = {
        {"2024-08-11", "Ne 11. 8."}, {"2024-08-12", "Po 12. 8."},  {"2024-08-13", "Út 13. 8."},
        {"2024-08-14", "St 14. 8."}, {"2024-08-15", "Čt 15. 8."},  {"2024-08-16", "Pá 16. 8."},
        {"2024-08-17", "So 17. 8."}, {"2024-12-29", "Ne 29. 12."}, {"2024-02-29", "Čt 29. 2."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(weekdayDateLabel(c.key), c.label) << c.key;
}

// Czech uses "den" for 1, "dny" for 2 to 4 and "dní" from 5 on, also for 22. Today and future
// dates have no age and give an empty text.
TEST_F(PragueTime, AgeLabel) {
    const char* today = "2024-04-10";
    const struct {
        int back;
        const char* label;
    } cases[] = {
        {-3, ""},     {0, ""},      {1, "1 den"},   {2, "2 dny"},
        {4, "4 dny"}, {5, "5 dní"}, {21, "21 dní"}, {22, "22 dní"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ageLabel(shiftDateKey(today, -c.back), today), c.label) << c.back;
    EXPECT_EQ(ageLabel("2024-03-31", "2024-04-01"), "1 den"); // across the 23-hour day
}

// The plural depends on the direction: after "před" the form is "dny" for 5 and 30 too, while
// after "za" it changes to "dní" from 5 on.
TEST_F(PragueTime, RelativeDayLabel) {
    const char* today = "2024-10-27"; // a 25-hour day
    const struct {
        int offset;
        const char* label;
    } cases[] = {
        {0, "Dnes"},          {-1, "Včera"},   {1, "Zítra"},    {-2, "před 2 dny"}, {-5, "před 5 dny"},
        {-30, "před 30 dny"}, {3, "za 3 dny"}, {4, "za 4 dny"}, {5, "za 5 dní"},    {6, "za 6 dní"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(relativeDayLabel(shiftDateKey(today, c.offset), today), c.label) << c.offset;
}

} // namespace
} // namespace chronar
