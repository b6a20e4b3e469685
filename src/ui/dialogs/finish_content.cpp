/*
 * Derives the finish dialog's numbers, labels and button states from the ledger state and the
 * user's choice, keeping nothing between calls.
 */
#include "ui/dialogs/finish_content.h"

#include "ledger/format.h"
#include "ui/dialogs/dialog_texts.h"

#include <algorithm>
#include <cmath>

namespace chronar {

FinishHeader finishHeader(const LedgerState& state, const std::string& id) {
    const Request* request = findRequest(state.requests, id);
    return request ? FinishHeader{request->project, request->desc} : FinishHeader{};
}

FinishContent finishContent(const LedgerState& state, const std::string& id, const FinishChoice& choice) {
    FinishContent out;
    const Request* request = findRequest(state.requests, id);
    if (request) {
        out.exists = true;
        out.paused = request->status == kStatusPaused;
        out.held = std::max(0.0, request->held);
        out.dayCount = static_cast<int>(request->days.size());
    }
    // An untouched choice follows the held time as it grows; a touched one is clamped to 0..held.
    // With 100 s held, a choice of 250 gives 100.
    out.amount = std::max(0.0, std::min(choice.touched ? choice.amount : out.held, out.held));
    // The test avoids a division by zero when nothing is held. 50 s of 150 s is 33.3, shown as
    // 33%.
    out.percent = out.held > 0 ? std::llround(out.amount / out.held * 100) : 0;
    out.heldText = formatClock(out.held);
    out.amountText = formatClock(out.amount);
    out.discardText = formatClock(out.held - out.amount);
    out.percentText = std::to_string(out.percent) + "%";
    out.showContinue = out.amount > 0;
    out.continueLabel = out.paused ? dialog_text::kSendOnly : dialog_text::kSendContinue;
    out.mainLabel = out.amount > 0 ? dialog_text::kSendArchive : dialog_text::kArchiveNoTime;
    return out;
}

} // namespace chronar
