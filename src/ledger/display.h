// What the views show of the ledger, as plain values: the status summary, the snooze countdown and
// choices, the unlogged total and the display fields of a request. No colours and no widgets: a
// colour is named by its role, and the theme turns it into a colour.
#pragma once

#include "core/color_role.h"
#include "core/json.h"
#include "ledger/records.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace chronar {

struct StatusSummary {
    bool noActive = true;
    bool paused = true;
    bool pauseDisabled = true;
    std::string label;
    ColorRole color = ColorRole::Danger;
    bool operator==(const StatusSummary&) const = default;
};
StatusSummary statusSummary(const LedgerState& state);

struct SnoozeChoice {
    int minutes;
    std::string label;
};
const std::vector<SnoozeChoice>& snoozeChoices();
// "2:05" while a snooze runs; nothing when there is none or it has ended.
std::optional<std::string> snoozeCountdown(std::optional<std::int64_t> snoozeUntil, std::int64_t nowMs);

// The time still waiting to be logged: every request's held time except the archived ones.
double unloggedTotal(const LedgerState& state);

// What a field list can show of a request or an archived entry.
struct DisplaySource {
    std::string tno;
    std::string project;
    std::string desc;
    std::optional<std::string> task;
};
DisplaySource displaySource(const Request& request);
DisplaySource displaySource(const HistoryEntry& entry);
// The shown fields of a settings field list (`stripFields`, `appFields`) in its order, trimmed,
// empty ones dropped.
std::vector<std::string> displayFields(const DisplaySource& source, const Json& fieldList);

} // namespace chronar
