/*
 * Turns ledger state into values ready to show, without changing the state or keeping any between
 * calls. The status summary follows from the number of active requests and the pause flag, the
 * countdown from two times in milliseconds. For display fields, either kind of record is first
 * reduced to a DisplaySource, so one function can apply a settings list to both.
 */
#include "ledger/display.h"

#include "core/text.h"

#include <algorithm>
#include <cmath>

namespace chronar {

StatusSummary statusSummary(const LedgerState& state) {
    StatusSummary summary;
    summary.noActive = activeCount(state.requests) == 0;
    // With no active request the ledger counts as paused whatever its own flag says, which also
    // gives it the Danger colour; the label tells the two cases apart.
    summary.paused = state.paused || summary.noActive;
    summary.pauseDisabled = summary.noActive;
    summary.label = summary.noActive ? "Žádný aktivní požadavek"
                    : summary.paused ? "Pozastaveno"
                                     : "Loguje se";
    summary.color = summary.paused ? ColorRole::Danger : ColorRole::Accent;
    return summary;
}

const std::vector<SnoozeChoice>& snoozeChoices() {
    static const std::vector<SnoozeChoice> choices = {
        {5, "5m"}, {10, "10m"}, {20, "20m"}, {30, "30m"}, {60, "60m"},
    };
    return choices;
}

std::optional<std::string> snoozeCountdown(std::optional<std::int64_t> snoozeUntil, std::int64_t nowMs) {
    if (!snoozeUntil) {
        return std::nullopt;
    }
    // Whole seconds, halves upward. In doubles: a stored snooze may lie absurdly far away.
    const double seconds = (static_cast<double>(*snoozeUntil) - static_cast<double>(nowMs)) / 1000.0;
    // 1500 ms left rounds to 2 s, while 400 ms rounds to 0 and so already counts as ended. A time
    // in the past is raised to 0 and ends the same way.
    const double remaining = std::max(0.0, std::floor(seconds + 0.5));
    if (remaining == 0) {
        return std::nullopt;
    }
    const double secs = std::fmod(remaining, 60.0);
    const auto whole = [](double v) {
        std::string text = std::to_string(v);
        return text.substr(0, text.find('.'));
    };
    // 125 s splits into 2 and 5, and the padding makes it "2:05". Minutes are not carried into
    // hours, so 3600 s reads "60:00".
    return whole(std::floor(remaining / 60)) + ":" + (secs < 10 ? "0" : "") + whole(secs);
}

double unloggedTotal(const LedgerState& state) {
    double total = 0;
    for (const auto& request : state.requests) {
        if (!isHistorical(request)) {
            total += request.held;
        }
    }
    return total;
}

DisplaySource displaySource(const Request& request) {
    return {request.tno, request.project, request.desc, request.task};
}

DisplaySource displaySource(const HistoryEntry& entry) {
    return {entry.tno, entry.project, entry.desc, entry.task};
}

std::vector<std::string> displayFields(const DisplaySource& source, const Json& fieldList) {
    std::vector<std::string> shown;
    if (!fieldList.is_array()) {
        return shown;
    }
    for (const auto& entry : fieldList) {
        const auto field = textField(entry, "field");
        if (!field || !boolOr(entry, "show", true)) {
            continue;
        }
        std::string value;
        if (*field == "project") {
            value = source.project;
        } else if (*field == "requirement") {
            value = source.desc;
        } else if (*field == "task") {
            value = source.task.value_or("");
        } else if (*field == "tno") {
            value = source.tno;
        } else {
            // An unknown field name is passed over, so it does not affect the other entries of the
            // list.
            continue;
        }
        value = trimmed(value);
        if (!value.empty()) {
            shown.push_back(std::move(value));
        }
    }
    return shown;
}

} // namespace chronar
