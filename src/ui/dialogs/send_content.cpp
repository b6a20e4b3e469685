/*
 * Derives the send dialog's rows and totals from the ledger and the user's choices, and turns
 * choices into new choices for the bulk controls. The functions keep no state: the caller holds
 * the choices, passes them in and stores what comes back. Choices are keyed by request id, so they
 * survive rows moving or leaving.
 */
#include "ui/dialogs/send_content.h"

#include "ledger/display.h"
#include "ledger/format.h"
#include "ui/dialogs/dialog_texts.h"

#include <algorithm>

namespace chronar {

SendContent sendContent(const LedgerState& state, const SendChoices& choices) {
    SendContent out;
    out.unlogged = unloggedTotal(state);
    for (std::size_t i = 0; i < state.requests.size(); ++i) {
        const Request& request = state.requests[i];
        if (isHistorical(request) || request.held <= 0) {
            continue;
        }
        // Looked up without inserting; a request with no entry counts as included and untouched.
        const auto found = choices.find(request.id);
        const SendChoice choice = found == choices.end() ? SendChoice{} : found->second;
        SendRow row;
        row.id = request.id;
        row.tno = request.tno;
        row.project = request.project;
        row.desc = request.desc;
        // The index counts skipped requests too, so a colour doesn't depend on which rows are
        // listed: with the second of three requests skipped, the rows get 0 and 2.
        row.colorIndex = static_cast<long long>(i);
        row.active = isActive(request);
        row.included = choice.include;
        row.held = request.held;
        row.amount = std::max(0.0, std::min(choice.touched ? choice.amount : request.held, request.held));
        row.dayCount = static_cast<int>(request.days.size());
        row.heldText = formatClock(row.held);
        row.amountText = formatClock(row.amount);
        row.discardText = std::string(dialog_text::kRowDiscard) + formatClock(row.held - row.amount);
        // Excluded rows count in neither total. A row sending 60 of 100 s beside an excluded one
        // of 50 s gives 60 to send and 40 to discard.
        if (row.included) {
            out.toSend += row.amount;
            out.toDiscard += row.held - row.amount;
            ++out.includedCount;
        } else {
            out.allIncluded = false;
        }
        out.rows.push_back(std::move(row));
    }
    out.toSendText = formatClock(out.toSend);
    out.toDiscardText = formatClock(out.toDiscard);
    return out;
}

std::vector<Selection> bulkSelections(const SendContent& content) {
    std::vector<Selection> selections;
    for (const SendRow& row : content.rows) {
        if (row.included) {
            // An included row with amount 0 is selected as well, so its commit still takes place.
            selections.push_back(Selection{row.id, row.amount});
        }
    }
    return selections;
}

SendChoices resetChoices(const SendContent& content, SendChoices choices) {
    for (const SendRow& row : content.rows) {
        if (!row.included) {
            continue;
        }
        SendChoice& choice = choices[row.id];
        choice.touched = true;
        choice.amount = 0;
    }
    return choices;
}

SendChoices toggleIncludeAll(const SendContent& content, SendChoices choices) {
    const bool include = !content.allIncluded;
    for (const SendRow& row : content.rows) {
        choices[row.id].include = include;
    }
    return choices;
}

} // namespace chronar
