/*
 * Turns seconds into duration texts and does day arithmetic on date keys. A key is parsed by
 * dayOfKey into a day count, shifted or compared there, and written back through keyOf and
 * makeDateKey, so time zones and clock changes play no part in it. The local time zone enters only
 * in dateKeyFromMs, and the clock only in todayKey. The labels take today's key from the caller
 * and build on the same helpers; nothing is kept between calls.
 */
#include "ledger/format.h"

#include "ledger/clock.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <optional>

namespace chronar {

namespace {

// Whole seconds, halves upward, never negative. Bounded far above any real duration so the
// integer conversion stays defined.
std::int64_t wholeSeconds(double seconds) {
    // Written as a negation so that NaN also gives 0.
    if (!(seconds > 0))
        return 0;
    // Adding 0.5 before the floor could round up the double just below 0.5; comparing the fraction
    // does not. Infinity leaves a NaN fraction and ends at the bound.
    double r = std::floor(seconds);
    if (seconds - r >= 0.5)
        r += 1;
    return static_cast<std::int64_t>(std::min(r, 1e15));
}

std::string twoDigits(std::int64_t v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", static_cast<int>(v));
    return buf;
}

// The day a key of the YYYY-MM-DD shape names, or none for another shape. Months past December go
// into the next years and days past the month's end into the next months, so every key of that
// shape names a day.
std::optional<std::chrono::sys_days> dayOfKey(std::string_view key) {
    // The length test comes first and keeps the indexing within the key.
    if (key.size() != 10 || key[4] != '-' || key[7] != '-')
        return std::nullopt;
    auto num = [&](std::size_t from, std::size_t len, int& out) {
        out = 0;
        for (std::size_t i = from; i < from + len; ++i) {
            if (key[i] < '0' || key[i] > '9')
                return false;
            out = out * 10 + (key[i] - '0');
        }
        return true;
    };
    int y = 0, m = 0, d = 0;
    if (!num(0, 4, y) || !num(5, 2, m) || !num(8, 2, d))
        return std::nullopt;
    using namespace std::chrono;
    // "2024-13-01" is January 2024 plus 12 months, so 2025-01-01; "2024-02-30" is 1 February plus
    // 29 days, so 2024-03-01.
    const year_month month = year{y} / January + months{m - 1};
    return sys_days{month / 1} + days{d - 1};
}

std::string keyOf(std::chrono::sys_days day) {
    const std::chrono::year_month_day date{day};
    return makeDateKey(static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
                       static_cast<int>(static_cast<unsigned>(date.day())));
}

std::string keyOf(const std::tm& tm) {
    return makeDateKey(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

// Sunday first, to match weekday::c_encoding(), where Sunday is 0.
constexpr std::array<const char*, 7> kWeekdays = {"Ne", "Po", "Út", "St", "Čt", "Pá", "So"};

} // namespace

std::string formatClock(double seconds) {
    const std::int64_t s = wholeSeconds(seconds);
    // Split after rounding, so 59.5 shows as 1:00 and not 0:60.
    const std::int64_t h = s / 3600, m = (s % 3600) / 60, r = s % 60;
    if (h > 0)
        return std::to_string(h) + ":" + twoDigits(m) + ":" + twoDigits(r);
    return std::to_string(m) + ":" + twoDigits(r);
}

std::string formatShortDuration(double seconds) {
    const std::int64_t s = wholeSeconds(seconds);
    if (s == 0)
        return "—";
    std::int64_t h = s / 3600;
    // Whole minutes, halves upward: (rest + 30) / 60 in integers.
    std::int64_t m = (s % 3600 + 30) / 60;
    // 7180 s is 1 h with 3580 s left, which rounds to 60 minutes: the carry gives "2h", not "1h
    // 60m".
    if (m == 60) {
        h += 1;
        m = 0;
    }
    if (h > 0 && m > 0)
        return std::to_string(h) + "h " + std::to_string(m) + "m";
    if (h > 0)
        return std::to_string(h) + "h";
    if (m > 0)
        return std::to_string(m) + "m";
    return "<1m";
}

std::string makeDateKey(int year, int month, int day) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", year, month, day);
    return buf;
}

std::string dateKeyFromMs(std::int64_t epochMs) {
    // Floor division so instants before 1970 still land on the right day.
    std::int64_t secs = epochMs / 1000;
    // -1 ms divides to 0 with remainder -1, so it belongs to second -1.
    if (epochMs % 1000 < 0)
        secs -= 1;
    const auto t = static_cast<std::time_t>(secs);
    std::tm tm{};
    localtime_r(&t, &tm);
    return keyOf(tm);
}

std::string todayKey() {
    return dateKeyFromMs(nowMs());
}

std::string shiftDateKey(std::string_view key, int days) {
    const auto day = dayOfKey(key);
    if (!day)
        return std::string(key);
    return keyOf(*day + std::chrono::days{days});
}

int daysBetween(std::string_view from, std::string_view to) {
    const auto a = dayOfKey(from), b = dayOfKey(to);
    // Unreadable keys look like the same day here; relativeDayLabel therefore checks them itself.
    if (!a || !b)
        return 0;
    return static_cast<int>((*b - *a).count());
}

std::string weekdayDateLabel(std::string_view key) {
    const auto day = dayOfKey(key);
    if (!day)
        return std::string(key);
    const std::chrono::year_month_day date{*day};
    return std::string(kWeekdays[std::chrono::weekday{*day}.c_encoding()]) + " " +
           std::to_string(static_cast<unsigned>(date.day())) + ". " +
           std::to_string(static_cast<unsigned>(date.month())) + ".";
}

std::string dayLabel(std::string_view key, std::string_view today) {
    if (key == today)
        return "Dnes";
    // An unreadable today comes back unchanged from the shift, so it cannot match after the test
    // above.
    if (key == shiftDateKey(today, -1))
        return "Včera";
    return weekdayDateLabel(key);
}

std::string ageLabel(std::string_view key, std::string_view today) {
    const int b = daysBetween(key, today);
    if (b <= 0)
        return {};
    if (b == 1)
        return "1 den";
    // Czech takes "dny" for 2 to 4 and "dní" from 5 up.
    if (b <= 4)
        return std::to_string(b) + " dny";
    return std::to_string(b) + " dní";
}

std::string relativeDayLabel(std::string_view key, std::string_view today) {
    if (!dayOfKey(key) || !dayOfKey(today))
        return std::string(key);
    const int b = daysBetween(today, key);
    if (b == 0)
        return "Dnes";
    if (b == -1)
        return "Včera";
    if (b == 1)
        return "Zítra";
    // After "před" the form stays "dny" however large the number.
    if (b < -1)
        return "před " + std::to_string(-b) + " dny";
    return "za " + std::to_string(b) + (b <= 4 ? " dny" : " dní");
}

} // namespace chronar
