/*
 * Turns the chosen amounts into work-log entries and commit arguments. Both functions only read
 * their input; the split itself is left to splitCommit.
 */
#include "ledger/submission.h"

#include "ledger/distribution.h"

namespace chronar {

std::vector<WorkLogEntry> workLogEntries(const LedgerState& state, const std::vector<Selection>& selections,
                                         const std::string& note, bool keepRest) {
    std::vector<WorkLogEntry> entries;
    for (const Selection& selection : selections) {
        const Request* request = findRequest(state.requests, selection.id);
        if (!request) {
            continue;
        }
        const CommitResult commit = splitCommit(*request, selection.amount, keepRest).commit;
        // Amounts within the tolerance count as nothing logged, so rounding remainders make no
        // entry.
        if (commit.logged > kTolerance) {
            entries.push_back(WorkLogEntry{request->tno, commit.perDay, commit.logged, note});
        }
    }
    return entries;
}

Json commitBulkArgs(const std::vector<Selection>& selections, bool finish) {
    Json list = Json::array();
    // Selections are passed on unfiltered, including those for which workLogEntries makes no
    // entry.
    for (const Selection& selection : selections) {
        list.push_back(Json{{"id", selection.id}, {"amount", selection.amount}});
    }
    return Json{{"selections", std::move(list)}, {"finish", finish}};
}

} // namespace chronar
