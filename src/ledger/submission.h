// What a submission of collected time sends and commits: the chosen amount of each request, the
// work-log entries built from those choices, and the arguments of the ledger's commit actions.
#pragma once

#include "core/json.h"
#include "ledger/records.h"

#include <string>
#include <vector>

namespace chronar {

// One request's part of a submission: `amount` seconds of its held time go to the server.
struct Selection {
    std::string id;
    double amount = 0;

    bool operator==(const Selection&) const = default;
};

// The work-log entries for the selections, in their order: each request found in `state` is split
// as the commit will split it, and an entry is made when it logs something. Requests that are
// gone, and amounts that log nothing, make no entry. `keepRest` is the "continue" commit of one
// request (the rest stays held); otherwise the rest is discarded.
std::vector<WorkLogEntry> workLogEntries(const LedgerState& state, const std::vector<Selection>& selections,
                                         const std::string& note, bool keepRest = false);

// The arguments of "commitBulk".
Json commitBulkArgs(const std::vector<Selection>& selections, bool finish);

} // namespace chronar
