// JSON form of the ledger records: writing (keys in their fixed order, compact, numbers in the
// shortest form that reads back as the same double, as a browser writes them) and lenient reading.
#pragma once

#include "ledger/records.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace chronar {

using ordered_json = nlohmann::ordered_json;

ordered_json toJson(const DayWeight& day);
ordered_json toJson(const std::vector<DayWeight>& days);
ordered_json toJson(const Request& request);
ordered_json toJson(const HistoryEntry& entry);
ordered_json toJson(const DayTotals& totals);
ordered_json toJson(const LedgerState& state);
ordered_json toJson(const CommitResult& result);
ordered_json toJson(const WorkLogEntry& entry);

// Compact text of any JSON value. Numbers are written the way JavaScript writes them:
// 3600, 0.3333333333333333, 1e+21, 1e-7; a non-finite number becomes null. Text that is not
// valid UTF-8 has the bad bytes replaced by U+FFFD, so the result always parses.
std::string dumpJson(const ordered_json& value);
std::string formatJsonNumber(double value);

// The stored form of the whole ledger state.
std::string toJsonText(const LedgerState& state);

// Reading never throws. Text that is not a JSON object gives the initial state; a missing or
// mistyped field takes its initial value (a request without `status` reads as paused, a day
// weight without a number as 1); list elements that are not objects, and days without a date
// text, are left out; a request without `task` has none.
LedgerState parseLedgerState(std::string_view text) noexcept;
LedgerState ledgerStateFromJson(const ordered_json& value) noexcept;

// What makes a parsed value unfit to be loaded as a stored ledger state ("requests[2].held is not a
// number"), or nullopt when it is one. Checks the shape and each field's type, nothing more: every
// record's fields must be there with their type, except the optional `task` (absent or text) and
// the state's `snoozeUntil` and idle and away bookkeeping, which a load discards or may do without
// (absent, or of their type). Unknown keys are allowed. Every state toJsonText writes passes.
std::optional<std::string> ledgerStateProblem(const ordered_json& value);

// Single records, read with the same leniency; nullopt when the value is not an object.
std::optional<Request> requestFromJson(const ordered_json& value);
std::optional<HistoryEntry> historyEntryFromJson(const ordered_json& value);
std::vector<DayWeight> dayWeightsFromJson(const ordered_json& value);
DayTotals dayTotalsFromJson(const ordered_json& value);

} // namespace chronar
