// The ledger actions as pure functions of the current state: every user change of the ledger is
// one of these, applied by the owner window in the order the actions arrive.
#pragma once

#include "ledger/records.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace chronar {

// What an action reads besides the state: the moment it runs and a source of new request ids.
struct ActionContext {
    std::string today;
    std::int64_t nowMs = 0;
    std::function<std::string()> newId;
};

struct ActionOutcome {
    // None: the action ends without publishing.
    std::optional<LedgerState> state;
    // Whether the publish asks for a save.
    bool persist = true;
    // The owner's live counters go back to 0 (idle and away resolutions).
    bool resetLiveIdle = false;
    bool resetLiveAway = false;
    // Set when the action would have left a number that is not finite (where: "requests[0].held"):
    // it then changes nothing.
    std::optional<std::string> refused;
};

// Applies the named action. Unknown names, and known ones whose arguments are missing or of the
// wrong type, give an outcome without a state.
ActionOutcome applyAction(const LedgerState& state, std::string_view name, const nlohmann::ordered_json& args,
                          const ActionContext& context);

// The tick: one second over the active requests, or a re-publication while a snooze is recorded.
std::optional<LedgerState> tickState(const LedgerState& state, std::string_view today);

// Queries on a state.
// The not-collecting warning: paused or nothing active, and no snooze running at `nowMs`.
bool warningTest(const LedgerState& state, std::int64_t nowMs);
double idleTotal(const LedgerState& state);
double awayTotal(const LedgerState& state);

// Ticket numbers: trimmed as typed, compared without regard to case.
std::string trimTicket(std::string_view tno);
bool sameTicketIgnoringCase(std::string_view a, std::string_view b);
std::string upperTicket(std::string_view tno);

} // namespace chronar
