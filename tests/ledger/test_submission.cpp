// The work-log entries of a submission and the commit that follows it.
#include "ledger/actions.h"
#include "ledger/submission.h"
#include "support/requests.h"

#include <gtest/gtest.h>

using namespace chronar;
using test::request;

TEST(Submission, EntriesSpreadTheChosenAmountOverTheRequestsDays) {
    LedgerState state;
    // The number beside each day is its weight, and an amount is split in proportion: b has 3 to
    // 1, so 100 becomes 75 and 25.
    state.requests = {request("a", "active", 1000, {{"2026-12-14", 1}, {"2026-12-15", 1}}),
                      request("b", "active", 500, {{"2026-12-15", 3}, {"2026-12-16", 1}}),
                      request("c", "active", 0, {{"2026-12-15", 1}})};
    struct Case {
        std::string name;
        std::vector<Selection> selections;
        bool keepRest;
        std::vector<WorkLogEntry> expected;
    };
    // An amount above the held time is cut to it before the split: 900 from b logs 500, as 375 and
    // 125. c holds 0, so choosing 40 gives it no entry.
    const std::vector<Case> cases = {
        {"600 s over two equal days",
         {{"a", 600}},
         false,
         {{"Ta", {{"2026-12-14", 300}, {"2026-12-15", 300}}, 600, "note"}}},
        {"more than held takes held",
         {{"b", 900}},
         false,
         {{"Tb", {{"2026-12-15", 375}, {"2026-12-16", 125}}, 500, "note"}}},
        {"in selection order, the zero amount and the missing request leave no entry",
         {{"b", 100}, {"a", 0}, {"gone", 50}, {"c", 40}, {"a", 200}},
         false,
         {{"Tb", {{"2026-12-15", 75}, {"2026-12-16", 25}}, 100, "note"},
          {"Ta", {{"2026-12-14", 100}, {"2026-12-15", 100}}, 200, "note"}}},
        {"continuing logs the same",
         {{"a", 200}},
         true,
         {{"Ta", {{"2026-12-14", 100}, {"2026-12-15", 100}}, 200, "note"}}},
    };
    // All cases share one state. The second uses up all that b holds and the third takes from b
    // again, so the third can pass only if workLogEntries leaves the held amounts alone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(workLogEntries(state, c.selections, "note", c.keepRest), c.expected);
    }
}

TEST(Submission, CommitBulkWithTheSameSelectionsLogsWhatWasSentAndZeroesTheRest) {
    LedgerState state;
    state.requests = {request("a", "active", 1000, {{"2026-12-14", 1}, {"2026-12-15", 1}}),
                      request("b", "active", 500, {{"2026-12-15", 1}}),
                      request("x", "active", 70, {{"2026-12-15", 1}})};
    const std::vector<Selection> selections = {{"a", 600}, {"b", 0}};
    ActionContext ctx;
    ctx.today = "2026-12-16";
    // Both passes start from the same state, so applyAction must put its changes in outcome.state
    // and leave the one passed in as it was.
    for (const bool finish : {false, true}) {
        SCOPED_TRACE(finish ? "archive" : "continue");
        const ActionOutcome outcome =
            applyAction(state, "commitBulk", commitBulkArgs(selections, finish), ctx);
        ASSERT_TRUE(outcome.state.has_value());
        const LedgerState& next = *outcome.state;
        const Request* untouched = findRequest(next.requests, "x");
        ASSERT_NE(untouched, nullptr) << "a request that was not selected stays";
        EXPECT_EQ(untouched->held, 70);
        if (finish) {
            // Finishing moves both selected requests to the history, b too although nothing was
            // logged for it, so only x remains.
            ASSERT_EQ(next.requests.size(), 1u);
            ASSERT_EQ(next.history.size(), 2u);
            EXPECT_EQ(next.history[0].tno, "Ta");
            EXPECT_EQ(next.history[0].logged, 600);
            EXPECT_EQ(next.history[1].tno, "Tb");
            EXPECT_EQ(next.history[1].logged, 0);
        } else {
            // Continuing keeps all three requests in their order, which the indexes below rely on.
            // Of the 1000 held by a, 600 is logged and the other 400 is dropped, not carried over.
            ASSERT_EQ(next.requests.size(), 3u);
            EXPECT_EQ(next.requests[0].held, 0) << "the rest is discarded";
            EXPECT_EQ(next.requests[0].logged, 600);
            EXPECT_EQ(next.requests[1].held, 0) << "a zero amount discards all of it";
            EXPECT_EQ(next.requests[1].logged, 0);
        }
    }
}
