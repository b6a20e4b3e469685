// What the send dialog shows, derived from the ledger state and the user's choices of the
// opening: a plain value, compared with the last one so that the dialog changes only what differs.
#pragma once

#include "ledger/records.h"
#include "ledger/submission.h"

#include <map>
#include <string>
#include <vector>

namespace chronar {

// The user's choice for one row, kept while the dialog is open.
struct SendChoice {
    bool include = true;
    bool touched = false;
    double amount = 0; // seconds, when touched

    bool operator==(const SendChoice&) const = default;
};
using SendChoices = std::map<std::string, SendChoice>;

// One open request that holds time, in ledger order.
struct SendRow {
    std::string id;
    std::string tno;
    std::string project;
    std::string desc;
    long long colorIndex = 0; // position in the ledger's request list
    bool active = false;
    bool included = true;
    double held = 0;
    double amount = 0; // what this row sends: the choice when touched, else held, never above held
    int dayCount = 0;
    std::string heldText;    // clock format
    std::string amountText;  // clock format
    std::string discardText; // "zahodí " and held − amount in clock format

    bool operator==(const SendRow&) const = default;
};

struct SendContent {
    std::vector<SendRow> rows;
    double unlogged = 0; // for the distribution bar
    double toSend = 0;
    double toDiscard = 0;
    int includedCount = 0;
    bool allIncluded = true;
    std::string toSendText;
    std::string toDiscardText;

    bool operator==(const SendContent&) const = default;
};

SendContent sendContent(const LedgerState& state, const SendChoices& choices);

// The rows a bulk submission takes: every included row with its amount of this moment.
std::vector<Selection> bulkSelections(const SendContent& content);
// "Vynulovat": every included row becomes touched with 0; excluded rows stay as they are.
SendChoices resetChoices(const SendContent& content, SendChoices choices);
// "Zahrnout vše": includes every row unless all were included, then excludes every row.
SendChoices toggleIncludeAll(const SendContent& content, SendChoices choices);

} // namespace chronar
