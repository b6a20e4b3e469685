// What the finish dialog shows of one request, derived from the ledger state and the user's
// choice: a plain value, compared with the last one.
#pragma once

#include "ledger/records.h"

#include <string>

namespace chronar {

// The names shown for the dialog's whole life, taken when it opened.
struct FinishHeader {
    std::string project;
    std::string desc;

    bool operator==(const FinishHeader&) const = default;
};

struct FinishChoice {
    bool touched = false;
    double amount = 0;

    bool operator==(const FinishChoice&) const = default;
};

struct FinishContent {
    bool exists = false; // the request is still in the ledger
    bool paused = false;
    double held = 0;
    double amount = 0; // the choice when touched, else held, never above held
    long long percent = 0;
    int dayCount = 0;
    std::string heldText;
    std::string amountText;
    std::string discardText;
    std::string percentText; // "37%"
    bool showContinue = false;
    std::string continueLabel; // "Odeslat" for a paused request, else "Odeslat & Pokračovat"
    std::string mainLabel;     // "Odeslat & Archivovat", or "Archivovat bez času" with nothing to send

    bool operator==(const FinishContent&) const = default;
};

// Null when the request is not in the ledger.
FinishHeader finishHeader(const LedgerState& state, const std::string& id);
FinishContent finishContent(const LedgerState& state, const std::string& id, const FinishChoice& choice);

} // namespace chronar
