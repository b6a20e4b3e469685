// What the day calendar shows of one request: the month grid of six weeks from Monday with the
// request's days and the preview of its held time spread over them under the 8-hour day cap.
#pragma once

#include "ledger/records.h"

#include <array>
#include <string>
#include <string_view>

namespace chronar {

// A cell is drawn in the danger look above this (the status speaks of the cap from 28800 s on).
inline constexpr double kCellDangerSeconds = 28801;

struct CalendarMonth {
    int year = 2000;
    int month = 1; // 1..12

    CalendarMonth previous() const;
    CalendarMonth next() const;
    bool operator==(const CalendarMonth&) const = default;
};

CalendarMonth monthOf(std::string_view dateKey);

struct CalendarCell {
    std::string date; // YYYY-MM-DD
    int day = 0;
    bool inMonth = false;
    bool future = false;     // after today: can't be clicked
    bool active = false;     // in the request's days
    double seconds = 0;      // its share of held in the preview
    bool danger = false;     // seconds above kCellDangerSeconds
    std::string secondsText; // short duration, only on active cells holding time

    bool operator==(const CalendarCell&) const = default;
};

// The 42 date keys of the grid: from the Monday on or before the 1st of the month.
std::array<std::string, 42> monthGridDates(CalendarMonth month);

struct CalendarContent {
    bool exists = false;
    std::string project;
    std::string desc;
    std::string heldText;     // clock format
    std::string dayCountText; // "3 dní"
    std::string monthTitle;   // "prosinec 2026"
    std::array<CalendarCell, 42> cells;
    std::string status;
    bool statusDanger = false;

    bool operator==(const CalendarContent&) const = default;
};

CalendarContent calendarContent(const LedgerState& state, const std::string& id, CalendarMonth month,
                                bool notice, std::string_view today);

// What a click on a cell does.
enum class CellClick {
    Nothing,  // a future day, or the request is gone
    KeepOnly, // the only day: the notice comes up, the day stays
    Toggle,   // "toggleDay" with the cell's date
};
CellClick cellClick(const LedgerState& state, const std::string& id, const CalendarCell& cell);
// The weight step of one wheel event over an active cell (0 over an inactive one): up (a
// negative vertical delta) adds 0.25, anything else takes 0.25.
double wheelStep(const CalendarCell& cell, int verticalDelta);

} // namespace chronar
