// Duration texts, date keys (local calendar dates as YYYY-MM-DD) and the Czech day labels.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace chronar {

// "1:02:05", "0:59", "12:00"; rounded to whole seconds, halves upward; negative shows as 0:00.
std::string formatClock(double seconds);
// "1h 30m", "1h", "45m", "<1m", or "—" for nothing.
std::string formatShortDuration(double seconds);

// Date keys are read in the local time zone (TZ is honoured).
std::string makeDateKey(int year, int month, int day);
std::string dateKeyFromMs(std::int64_t epochMs);
// The key of the current local day, read from the clock at each call.
std::string todayKey();

// A key that does not read as YYYY-MM-DD is returned unchanged by the shift, counts as 0 days
// in daysBetween and is shown as given by the labels.
std::string shiftDateKey(std::string_view key, int days);
// Whole days from `from` to `to` (negative when `to` is earlier); DST days still count as one.
int daysBetween(std::string_view from, std::string_view to);

// "Dnes", "Včera", else the weekday date label.
std::string dayLabel(std::string_view key, std::string_view today);
// "", "1 den", "3 dny", "12 dní" for the days from key to today.
std::string ageLabel(std::string_view key, std::string_view today);
// "St 14. 8."
std::string weekdayDateLabel(std::string_view key);
// "Dnes", "Včera", "Zítra", "před 5 dny", "za 3 dny", "za 6 dní".
std::string relativeDayLabel(std::string_view key, std::string_view today);

} // namespace chronar
