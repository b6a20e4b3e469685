/*
 * Computes what the day calendar shows and what a click or wheel step means, without touching
 * widgets or changing the ledger. monthGridDates() fixes the 42 dates, calendarContent() fills one
 * cell for each, and cellClick() judges such a cell against the request's current state. Date keys
 * are zero-padded with the year first, so plain string comparison orders them by date.
 */
#include "ui/dialogs/calendar_content.h"

#include "ledger/distribution.h"
#include "ledger/format.h"
#include "ui/dialogs/dialog_texts.h"

#include <QDate>

#include <algorithm>
#include <charconv>

namespace chronar {

namespace {

std::string keyOf(const QDate& date) {
    return makeDateKey(date.year(), date.month(), date.day());
}

} // namespace

CalendarMonth CalendarMonth::previous() const {
    return month == 1 ? CalendarMonth{year - 1, 12} : CalendarMonth{year, month - 1};
}

CalendarMonth CalendarMonth::next() const {
    return month == 12 ? CalendarMonth{year + 1, 1} : CalendarMonth{year, month + 1};
}

// A key that isn't a valid ISO date, an empty one included, gives the current month.
CalendarMonth monthOf(std::string_view dateKey) {
    const QDate date = QDate::fromString(QString::fromUtf8(dateKey.data(), dateKey.size()), Qt::ISODate);
    if (!date.isValid()) {
        const QDate today = QDate::currentDate();
        return {today.year(), today.month()};
    }
    return {date.year(), date.month()};
}

// Six weeks fit every month, since at most 6 leading days and 31 days of the month need 37 cells.
// December 2026 starts on a Tuesday, so its keys run from 2026-11-30 to 2027-01-10.
std::array<std::string, 42> monthGridDates(CalendarMonth month) {
    const QDate first(month.year, month.month, 1);
    // dayOfWeek(): Monday 1 .. Sunday 7, so the days back to Monday are dayOfWeek() − 1.
    const QDate start = first.addDays(-(first.dayOfWeek() - 1));
    std::array<std::string, 42> dates;
    for (int i = 0; i < 42; ++i) {
        dates[i] = keyOf(start.addDays(i));
    }
    return dates;
}

CalendarContent calendarContent(const LedgerState& state, const std::string& id, CalendarMonth month,
                                bool notice, std::string_view today) {
    CalendarContent out;
    const Request* request = findRequest(state.requests, id);
    // A request that is gone gives the defaults: `exists` is false and the cells have empty dates.
    if (!request) {
        return out;
    }
    out.exists = true;
    out.project = request->project;
    out.desc = request->desc;
    out.heldText = formatClock(request->held);
    out.dayCountText = std::to_string(request->days.size()) + dialog_text::kDaysSuffix;
    out.monthTitle = std::string(dialog_text::kMonths[month.month - 1]) + " " + std::to_string(month.year);

    const DayTotals perDay = distributeOverDays(request->held, request->days);
    const std::array<std::string, 42> dates = monthGridDates(month);
    // The first seven characters name year and month, such as "2026-12"; the neighbouring months'
    // days in the grid fail this comparison.
    const std::string prefix = makeDateKey(month.year, month.month, 1).substr(0, 7);
    for (int i = 0; i < 42; ++i) {
        CalendarCell& cell = out.cells[i];
        cell.date = dates[i];
        int day = 0;
        // The day starts at character 8: "2026-12-05" gives 5.
        std::from_chars(cell.date.data() + 8, cell.date.data() + cell.date.size(), day);
        cell.day = day;
        cell.inMonth = cell.date.compare(0, 7, prefix) == 0;
        cell.future = cell.date > today;
        cell.active = std::any_of(request->days.begin(), request->days.end(),
                                  [&](const DayWeight& d) { return d.date == cell.date; });
        const auto found = perDay.find(cell.date);
        cell.seconds = found == perDay.end() ? 0 : found->second;
        cell.danger = cell.active && cell.seconds > kCellDangerSeconds;
        if (cell.active && cell.seconds > 0) {
            cell.secondsText = formatShortDuration(cell.seconds);
        }
    }

    // The notice goes before the cap warning, so while it is up the status says nothing about the
    // spread.
    if (notice) {
        out.status = dialog_text::kKeepOneDay;
        out.statusDanger = true;
    } else if (exceedsDayCap(perDay)) {
        out.status = dialog_text::kOverCap;
        out.statusDanger = true;
    } else {
        out.status = std::string(dialog_text::kMostPrefix) + formatShortDuration(maxDayTotal(perDay)) +
                     dialog_text::kMostSuffix;
    }
    return out;
}

CellClick cellClick(const LedgerState& state, const std::string& id, const CalendarCell& cell) {
    const Request* request = findRequest(state.requests, id);
    if (!request || cell.future) {
        return CellClick::Nothing;
    }
    // Only the last remaining day is held back; an inactive cell can still be toggled when the
    // request has a single day.
    if (cell.active && request->days.size() == 1) {
        return CellClick::KeepOnly;
    }
    return CellClick::Toggle;
}

double wheelStep(const CalendarCell& cell, int verticalDelta) {
    if (!cell.active) {
        return 0;
    }
    return verticalDelta < 0 ? 0.25 : -0.25;
}

} // namespace chronar
