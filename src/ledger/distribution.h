// The pure operations that move seconds around the ledger: the tick, redistribution between
// requests, the per-day spread with its day cap, day-list editing, idle and away corrections,
// the commit split and archiving. None reads the clock or stores anything.
#pragma once

#include "ledger/records.h"

#include <optional>
#include <string_view>
#include <vector>

namespace chronar {

// An amount at or below this counts as nothing.
inline constexpr double kTolerance = 1e-9;
// The most distributeOverDays puts on one day while other days can still take time (8 hours).
inline constexpr double kDayCapSeconds = 28800;
// Slack of the over-cap test, so a day at exactly the cap is not over it.
inline constexpr double kOverCapMargin = 1e-6;
// Bound of the iterative distributions.
inline constexpr int kMaxRounds = 1000;
// The least weight adjustWeight leaves on a day.
inline constexpr double kMinWeight = 0.1;
// How far one edit of a request's total may raise its held time.
inline constexpr double kMaxClampGrowth = 28800;

struct SplitCommitResult {
    Request request;
    CommitResult commit;
};

// Operations on request lists take the list by value: pass a copy, or move a list you own to
// change it in place. The order of the list is always kept.

// The tick: `amount` split equally over the active requests; with a date key, that date joins
// their day lists.
std::vector<Request> spreadSeconds(std::vector<Request> requests, double amount = 1,
                                   std::optional<std::string_view> dateKey = std::nullopt);
// Gives request `id` the fraction `share` (held within 0..1) of the list's total held time and
// spreads the rest over the others in proportion (equally when they hold nothing).
// The caller passes only the requests that are not historical.
std::vector<Request> rebalanceToShare(std::vector<Request> requests, std::string_view id, double share);
// The request with `held` set to `seconds`, at least 0 and at most the old held + kMaxClampGrowth.
Request clampAbsolute(Request request, double seconds);

DayTotals distributeOverDays(double amount, const std::vector<DayWeight>& days);
double maxDayTotal(const DayTotals& totals);
bool exceedsDayCap(const DayTotals& totals);

std::vector<DayWeight> addDay(std::vector<DayWeight> days, std::string_view date);
std::vector<DayWeight> removeDay(std::vector<DayWeight> days, std::string_view date);
// May return an empty list; the caller decides whether to accept it.
std::vector<DayWeight> toggleDate(std::vector<DayWeight> days, std::string_view date);
std::vector<DayWeight> adjustWeight(std::vector<DayWeight> days, std::string_view date, double delta);
std::vector<DayWeight> equalizeWeights(std::vector<DayWeight> days);

// Idle time taken off the active requests as evenly as their held time allows; what they cannot
// give is dropped.
std::vector<Request> subtractSpread(std::vector<Request> requests, double amount);
// Away time added equally to the active requests (day lists untouched).
std::vector<Request> addSpread(std::vector<Request> requests, double amount);

// Moves up to `amount` of held time to logged. Without keepRest the rest of held is discarded.
// With a date key the new request's day list restarts with that day alone.
SplitCommitResult splitCommit(const Request& request, double amount, bool keepRest,
                              std::optional<std::string_view> dateKey = std::nullopt);

// Adds an archived entry: merged into the entry of the same ticket number (exact spelling), which
// moves to the end, or appended.
std::vector<HistoryEntry> mergeHistory(const std::vector<HistoryEntry>& entries, const HistoryEntry& entry);
// The state without the request (by id) and with it merged into the history.
LedgerState archiveRequest(LedgerState state, const Request& request, std::string_view today);

} // namespace chronar
