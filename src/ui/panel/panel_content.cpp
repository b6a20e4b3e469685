#include "ui/panel/panel_content.h"

#include "ledger/format.h"

#include <cmath>

namespace chronar {

long long sharePercent(double held, double total) {
    if (total <= 0) {
        return 0;
    }
    return static_cast<long long>(std::floor(held / total * 100 + 0.5));
}

PanelContent panelContent(const LedgerState& state, const Json& appFields, std::int64_t nowMs) {
    PanelContent content;
    content.status = statusSummary(state);
    const double total = unloggedTotal(state);
    content.total = formatClock(total);
    double start = 0;
    for (std::size_t i = 0; i < state.requests.size(); ++i) {
        const Request& request = state.requests[i];
        if (isHistorical(request)) {
            continue;
        }
        const auto index = static_cast<long long>(i);
        const bool active = isActive(request);
        const double width = total > 0 ? request.held / total * 100 : 0;
        content.shares.push_back({index, start, width, active});
        start += width;

        PanelRow row;
        row.id = request.id;
        row.tno = request.tno;
        row.colorIndex = index;
        row.active = active;
        const std::vector<std::string> fields = displayFields(displaySource(request), appFields);
        for (std::size_t f = 0; f < fields.size(); ++f) {
            if (f == 0) {
                row.mainField = fields[f];
            } else {
                row.otherFields += (f > 1 ? " · " : "") + fields[f];
            }
        }
        row.held = formatClock(request.held);
        row.share = std::to_string(sharePercent(request.held, total)) + "%";
        content.rows.push_back(std::move(row));
    }
    content.snoozeRow = content.status.paused;
    if (content.snoozeRow) {
        content.countdown = snoozeCountdown(state.snoozeUntil, nowMs);
    }
    content.pauseLabel = content.status.paused ? panel_text::kResume : panel_text::kPause;
    return content;
}

namespace {

PanelContent withoutTimes(PanelContent content) {
    content.total.clear();
    for (ShareSegment& segment : content.shares) {
        segment.start = 0;
        segment.width = 0;
    }
    for (PanelRow& row : content.rows) {
        row.held.clear();
        row.share.clear();
    }
    if (content.countdown) {
        content.countdown->clear();
    }
    return content;
}

} // namespace

bool sameLayout(const PanelContent& a, const PanelContent& b) {
    return withoutTimes(a) == withoutTimes(b);
}

} // namespace chronar
