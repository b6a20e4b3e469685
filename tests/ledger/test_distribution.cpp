/*
 * Checks the arithmetic that moves held seconds between requests and over days, and the steps that
 * turn held time into logged time and history. Time comes in through spreadSeconds or addSpread,
 * may be shifted by rebalanceToShare or taken away by subtractSpread, and leaves through
 * splitCommit, which lays it over the weighted days. The functions return new values, so the tests
 * compare results with an input that must stay as it was. Archiving folds a request's logged time
 * into the history list, which copies of a state share until one changes it.
 */
#include "ledger/distribution.h"
#include "support/requests.h"

#include <gtest/gtest.h>

#include <numeric>

namespace chronar {
namespace {

using test::kRequestDay;
using test::request;

std::vector<double> helds(const std::vector<Request>& list) {
    std::vector<double> out;
    for (const Request& r : list)
        out.push_back(r.held);
    return out;
}

double total(const std::vector<Request>& list) {
    return std::accumulate(list.begin(), list.end(), 0.0,
                           [](double s, const Request& r) { return s + r.held; });
}

// Three active requests each get 1/3 s; the paused and archived ones neither receive time nor
// count in the divisor.
TEST(Spread, TickSplitsASecondAmongActiveRequestsOnly) {
    const std::vector<Request> list{request("a", "active", 0), request("b", "paused", 10),
                                    request("c", "active", 5), request("d", "historical", 7),
                                    request("e", "active", 1)};
    const auto out = spreadSeconds(list, 1, kRequestDay);
    // Vector equality compares the doubles exactly, so the share has to be worked out once and
    // added in a single step. Summing it in smaller pieces could differ in the last bit.
    EXPECT_EQ(helds(out), (std::vector<double>{1.0 / 3, 10, 5 + 1.0 / 3, 7, 1 + 1.0 / 3}));
    // Compares whole records, so the day lists of inactive requests must stay as they were too.
    EXPECT_EQ(out[1], list[1]);
    EXPECT_EQ(out[3], list[3]);
}

// An amount of zero or less is a no-op, just like a list with nobody active. The date passed is a
// new one on purpose: a day must not be added when no time was spread.
TEST(Spread, NothingChangesWithoutActiveRequestsOrAmount) {
    const std::vector<Request> list{request("a", "paused", 3), request("b", "historical", 4)};
    EXPECT_EQ(spreadSeconds(list, 1, "2030-01-01"), list); // not even the day lists
    const std::vector<Request> active{request("a", "active", 3)};
    EXPECT_EQ(spreadSeconds(active, 0, "2030-01-01"), active);
    EXPECT_EQ(spreadSeconds(active, -1, "2030-01-01"), active);
}

// A day that is not yet in the list gets the mean of the present weights, (1 + 2) / 2 = 1.5, so it
// takes an average part when time is later laid over the days. The paused request keeps its days.
TEST(Spread, NewDayJoinsWithTheMeanWeightAndTheListStaysSorted) {
    const std::vector<DayWeight> days{{"2024-05-02", 1}, {"2024-05-03", 2}};
    const std::vector<Request> list{request("a", "active", 0, days), request("b", "paused", 0, days)};

    auto next = spreadSeconds(list, 1, "2024-05-04");
    EXPECT_EQ(next[0].days,
              (std::vector<DayWeight>{{"2024-05-02", 1}, {"2024-05-03", 2}, {"2024-05-04", 1.5}}));
    EXPECT_EQ(next[1].days, days);

    // An earlier date has to be inserted at the front, not appended.
    next = spreadSeconds(list, 1, "2024-05-01");
    EXPECT_EQ(next[0].days,
              (std::vector<DayWeight>{{"2024-05-01", 1.5}, {"2024-05-02", 1}, {"2024-05-03", 2}}));

    // A day already present keeps its own weight, and a call without a date leaves the day lists
    // alone.
    next = spreadSeconds(list, 1, "2024-05-03");
    EXPECT_EQ(next[0].days, days);
    EXPECT_EQ(spreadSeconds(list, 1)[0].days, days);
}

// The share is clamped to 0..1, and the named request gets that part of the total. The others
// divide the rest in proportion to what they held: for 0.5 of 1000 the others held 300 and 600, so
// they get 500 * 300 / 900 and 500 * 600 / 900. A lone request keeps everything, since there is
// nobody to take the remainder.
TEST(Rebalance, ShareOfTheTotal) {
    const struct {
        std::vector<double> before;
        double share;
        std::vector<double> after;
    } cases[] = {
        {{100, 300, 600}, 1, {1000, 0, 0}},
        {{100, 300, 600}, 1.7, {1000, 0, 0}},
        {{100, 300, 600}, -0.5, {0, 1000.0 * 300 / 900, 1000.0 * 600 / 900}},
        {{100, 300, 600}, 0.5, {500, 300.0 / 900 * 500, 600.0 / 900 * 500}},
        {{100, 0, 0}, -0.5, {0, 50, 50}}, // others held nothing: equal split
        {{100, 0, 0}, 0.2, {20, 40, 40}},
        {{0, 0, 0}, 0.5, {0, 0, 0}}, // nothing to share
        {{100}, 0.5, {100}},         // a single request
    };
    for (const auto& c : cases) {
        std::vector<Request> list;
        // The first request is the one being moved; the others get the ids "o1", "o2" and so on.
        for (std::size_t i = 0; i < c.before.size(); ++i)
            list.push_back(request(i == 0 ? "x" : "o" + std::to_string(i), "active", c.before[i]));
        const auto out = rebalanceToShare(list, "x", c.share);
        ASSERT_EQ(out.size(), c.after.size());
        for (std::size_t i = 0; i < out.size(); ++i)
            EXPECT_DOUBLE_EQ(out[i].held, c.after[i]) << "share " << c.share << " #" << i;
        // Rebalancing only moves time, so the sum must survive every share, clamped ones included.
        EXPECT_DOUBLE_EQ(total(out), total(list));
        EXPECT_EQ(out[0].id, "x"); // order kept
    }
}

TEST(Rebalance, UnknownIdChangesNothing) {
    const std::vector<Request> list{request("a", "active", 10), request("b", "active", 20)};
    EXPECT_EQ(rebalanceToShare(list, "zzz", 0.5), list);
}

// The upper limit is relative to what the request already holds: 600 + 28800 = 29400. A value
// inside the range passes unrounded.
TEST(Clamp, HeldStaysBetweenZeroAndEightHoursMore) {
    EXPECT_EQ(clampAbsolute(request("a", "active", 600), 40000).held, 29400);
    EXPECT_EQ(clampAbsolute(request("a", "active", 600), -10).held, 0);
    EXPECT_EQ(clampAbsolute(request("a", "active", 600), 1234.5).held, 1234.5);
}

// Each day first gets its part by weight, up to 28800 s; what does not fit goes on to days with
// room. For 43200 with weights 3 and 1 the parts are 32400 and 10800; the first day stops at 28800
// and its 3600 surplus lifts the second to 14400. For 60000 with 1, 1, 4 the last day drops 11200,
// which the other two split, giving 10000 + 5600 each. Negative weights count as zero.
TEST(Distribute, OverDaysWithTheDayCap) {
    const struct {
        double amount;
        std::vector<double> weights;
        std::vector<double> perDay;
    } cases[] = {
        {43200, {3, 1}, {28800, 14400}},          // the first day fills, its excess goes on
        {72000, {1, 1}, {36000, 36000}},          // all full: the rest shared by all days
        {72000, {1, 0, 1}, {33600, 4800, 33600}}, // ... zero-weight days included
        {0, {1, 2}, {0, 0}},
        {1e-10, {1}, {0}},
        {36000, {1}, {36000}},
        {60000, {1, 1, 1}, {20000, 20000, 20000}},
        {100, {0, 0}, {50, 50}}, // no day can take time: equal split
        {100, {-1, 3}, {0, 100}},
        {30000, {1, 1, 4}, {5000, 5000, 20000}},
        {60000, {1, 1, 4}, {15600, 15600, 28800}}, // two rounds
    };
    for (const auto& c : cases) {
        std::vector<DayWeight> days;
        for (std::size_t i = 0; i < c.weights.size(); ++i)
            days.push_back({"2024-05-0" + std::to_string(i + 1), c.weights[i]});
        // The cap is not a hard limit: once the weighted days are full, the remainder is shared
        // equally by all days so that no time is lost. For 72000 with weights 1, 0, 1 that
        // remainder is 14400, or 4800 a day, which leaves two days at 33600.
        const DayTotals out = distributeOverDays(c.amount, days);
        ASSERT_EQ(out.size(), days.size());
        for (std::size_t i = 0; i < days.size(); ++i)
            EXPECT_NEAR(out.at(days[i].date), c.perDay[i], 1e-6) << c.amount << " day " << i;
    }
    // Without days there is nowhere to put the amount, and the result is empty.
    EXPECT_TRUE(distributeOverDays(500, {}).empty());
}

// The maximum starts from zero, so an empty or negative map gives 0. The cap test allows a tiny
// excess for rounding: 5e-7 s over 28800 still passes, 1e-5 s does not.
TEST(Distribute, DayCapTest) {
    EXPECT_EQ(maxDayTotal({}), 0);
    EXPECT_EQ(maxDayTotal({{"a", -5}}), 0);
    EXPECT_EQ(maxDayTotal({{"a", 3}, {"b", 9}, {"c", 4}}), 9);
    EXPECT_FALSE(exceedsDayCap({{"a", 28800}}));
    EXPECT_FALSE(exceedsDayCap({{"a", 28800.0000005}}));
    EXPECT_TRUE(exceedsDayCap({{"a", 28800.00001}}));
    // A single day has to take all 36000 s, and this check is how a caller can notice such an
    // overfull result.
    EXPECT_TRUE(exceedsDayCap(distributeOverDays(36000, {{"2024-05-01", 1}})));
}

// The first day of an empty list gets weight 1, as there is no mean to take. Adding a present day
// or removing an absent one changes nothing.
TEST(Days, AddRemoveToggle) {
    EXPECT_EQ(addDay({}, "2024-05-02"), (std::vector<DayWeight>{{"2024-05-02", 1}}));
    const std::vector<DayWeight> days{{"2024-05-02", 1}, {"2024-05-05", 2}};
    EXPECT_EQ(addDay(days, "2024-05-05"), days);
    EXPECT_EQ(addDay(days, "2024-05-03"),
              (std::vector<DayWeight>{{"2024-05-02", 1}, {"2024-05-03", 1.5}, {"2024-05-05", 2}}));
    EXPECT_EQ(removeDay(days, "2024-05-02"), (std::vector<DayWeight>{{"2024-05-05", 2}}));
    EXPECT_EQ(removeDay(days, "2024-05-09"), days);
    // A toggle removes a day that is present and adds a missing one with the mean weight, so
    // switching a day off and on again does not bring back its old weight. The last day may be
    // removed as well.
    EXPECT_EQ(toggleDate(days, "2024-05-05"), (std::vector<DayWeight>{{"2024-05-02", 1}}));
    EXPECT_EQ(toggleDate(days, "2024-05-01"),
              (std::vector<DayWeight>{{"2024-05-01", 1.5}, {"2024-05-02", 1}, {"2024-05-05", 2}}));
    EXPECT_TRUE(toggleDate({{"2024-05-02", 1}}, "2024-05-02").empty());
}

// Weights stop at 0.1 on the way down: 0.2 - 0.25 would be negative and becomes 0.1, where a
// further step keeps it. An unknown date leaves the list alone.
TEST(Days, AdjustAndEqualizeWeights) {
    std::vector<DayWeight> days{{"2024-05-02", 0.2}, {"2024-05-03", 1}};
    days = adjustWeight(days, "2024-05-02", -0.25);
    EXPECT_EQ(days[0].weight, 0.1);
    days = adjustWeight(days, "2024-05-02", -0.25);
    EXPECT_EQ(days[0].weight, 0.1);
    days = adjustWeight(days, "2024-05-03", 0.25);
    EXPECT_EQ(days, (std::vector<DayWeight>{{"2024-05-02", 0.1}, {"2024-05-03", 1.25}}));
    EXPECT_EQ(adjustWeight(days, "2024-06-01", 5), days);
    EXPECT_EQ(equalizeWeights(days), (std::vector<DayWeight>{{"2024-05-02", 1}, {"2024-05-03", 1}}));
}

// The amount is split equally among active requests, and what a request cannot give is taken from
// those that still hold time. For 30 s from 1, 5 and 100 each owes 10; the first two fall short by
// 9 and 5, so the third pays 10 + 14 and keeps 76. Inactive requests are not touched, even if the
// active ones run dry.
TEST(Idle, SubtractSpread) {
    const struct {
        std::vector<double> before;
        std::vector<const char*> status;
        double amount;
        std::vector<double> after;
    } cases[] = {
        {{100, 10, 50}, {"active", "active", "paused"}, 60, {50, 0, 50}},
        {{100, 10, 50}, {"active", "active", "paused"}, 500, {0, 0, 50}}, // more than they hold: rest dropped
        {{30, 30, 30}, {"active", "active", "active"}, 30, {20, 20, 20}},
        {{1, 5, 100},
         {"active", "active", "active"},
         30,
         {0, 0, 76}}, // what the small ones lack comes from the rest
        {{100, 0, 50}, {"active", "active", "historical"}, 40, {60, 0, 50}},
        {{100, 50}, {"active", "active"}, 1e-10, {100, 50}},
        {{100, 50}, {"paused", "paused"}, 10, {100, 50}},
    };
    for (const auto& c : cases) {
        std::vector<Request> list;
        for (std::size_t i = 0; i < c.before.size(); ++i)
            list.push_back(request(std::to_string(i), c.status[i], c.before[i]));
        const auto out = subtractSpread(list, c.amount);
        ASSERT_EQ(out.size(), c.after.size());
        for (std::size_t i = 0; i < out.size(); ++i) {
            EXPECT_NEAR(out[i].held, c.after[i], 1e-9) << c.amount << " #" << i;
            // The comparison above has a tolerance; this one has none, so not even a tiny negative
            // rest may remain.
            EXPECT_GE(out[i].held, 0);
            EXPECT_EQ(out[i].days, list[i].days);
        }
    }
}

// The counterpart of subtractSpread: 10 s over two active requests adds 5 to each. Zero, negative
// amounts and a list without active requests change nothing.
TEST(Away, AddSpreadGoesToActiveRequestsOnly) {
    const std::vector<Request> list{request("a", "active", 1), request("b", "paused", 2),
                                    request("c", "active", 3)};
    EXPECT_EQ(helds(addSpread(list, 10)), (std::vector<double>{6, 2, 8}));
    EXPECT_EQ(addSpread(list, 0), list);
    EXPECT_EQ(addSpread(list, -4), list);
    const std::vector<Request> none{request("a", "paused", 1)};
    EXPECT_EQ(addSpread(none, 10), none);
}

TEST(Commit, SplitCommit) {
    const Request r = request("a", "active", 30000, {{"2024-05-02", 1}, {"2024-05-03", 1}});

    // More than held: logs exactly held, and without keep-rest nothing is left to discard.
    auto s = splitCommit(r, 40000, false, "2024-05-06");
    // The amount is clamped to the 30000 held, and the logged part is laid over the two equally
    // weighted days.
    EXPECT_EQ(s.commit.logged, 30000);
    EXPECT_EQ(s.commit.discarded, 0);
    EXPECT_EQ(s.commit.perDay, (DayTotals{{"2024-05-02", 15000}, {"2024-05-03", 15000}}));
    EXPECT_EQ(s.request.held, 0);
    EXPECT_EQ(s.request.logged, 30000);
    // Passing a date starts a fresh day list with that date alone at weight 1.
    EXPECT_EQ(s.request.days, (std::vector<DayWeight>{{"2024-05-06", 1}}));

    // Without keep-rest the held time that was not logged is discarded: 30000 - 10000 = 20000. No
    // date is passed, so the day list stays.
    s = splitCommit(r, 10000, false);
    EXPECT_EQ(s.commit.logged, 10000);
    EXPECT_EQ(s.commit.discarded, 20000);
    EXPECT_EQ(s.request.held, 0);
    EXPECT_EQ(s.request.days, r.days);

    // With keep-rest the same 20000 stays held and nothing counts as discarded.
    s = splitCommit(r, 10000, true);
    EXPECT_EQ(s.commit.discarded, 0);
    EXPECT_EQ(s.request.held, 20000);
    EXPECT_EQ(s.request.logged, 10000);
    EXPECT_EQ(s.request.id, r.id);

    // A negative amount is treated as zero, yet perDay still names each day with a zero.
    s = splitCommit(r, -5, true);
    EXPECT_EQ(s.commit.logged, 0);
    EXPECT_EQ(s.request.held, 30000);
    EXPECT_EQ(s.commit.perDay, (DayTotals{{"2024-05-02", 0}, {"2024-05-03", 0}}));
}

// Ticket numbers differing in case are separate entries. On an exact match the sums add up, 100 +
// 50 = 150, project, description and date come from the incoming entry, and the older task
// survives because the incoming one has none. The merged entry moves to the end of the list.
TEST(History, MergeComparesTicketNumbersExactly) {
    const std::vector<HistoryEntry> lower{{"t1", "P", "D", 100, "2024-01-01", std::nullopt}};
    const HistoryEntry incoming{"T1", "P2", "D2", 50, "2024-05-06", std::nullopt};
    const auto appended = mergeHistory(lower, incoming);
    ASSERT_EQ(appended.size(), 2u);
    EXPECT_EQ(appended[0], lower[0]);
    EXPECT_EQ(appended[1], incoming);

    const std::vector<HistoryEntry> same{{"T1", "P", "D", 100, "2024-01-01", "Úkol"},
                                         {"T2", "Q", "E", 10, "2024-02-01", std::nullopt}};
    const auto merged = mergeHistory(same, incoming);
    ASSERT_EQ(merged.size(), 2u);
    EXPECT_EQ(merged[0], same[1]);
    EXPECT_EQ(merged[1], (HistoryEntry{"T1", "P2", "D2", 150, "2024-05-06", "Úkol"}));
}

// Only logged time enters the history: 100 already there plus 300 gives 400, while the 5 s still
// held are not counted. The request's task is not carried over either.
TEST(History, ArchiveRemovesTheRequestAndLeavesTheOldStateAlone) {
    LedgerState before;
    before.requests = {request("a", "active", 0), request("b", "active", 5)};
    before.requests[1].logged = 300;
    before.requests[1].task = "Úkol";
    before.history = std::vector<HistoryEntry>{{"Tb", "", "", 100, "2024-01-01", std::nullopt},
                                               {"Tz", "", "", 1, "2024-01-02", std::nullopt}};
    before.paused = true;

    const LedgerState after = archiveRequest(before, before.requests[1], "2024-05-06");
    ASSERT_EQ(after.requests.size(), 1u);
    EXPECT_EQ(after.requests[0].id, "a");
    ASSERT_EQ(after.history.size(), 2u);
    EXPECT_EQ(after.history[0].tno, "Tz");
    EXPECT_EQ(after.history[1],
              (HistoryEntry{"Tb", "Projekt b", "Popis b", 400, "2024-05-06", std::nullopt}));
    EXPECT_TRUE(after.paused);
    EXPECT_EQ(before.history[0].tno, "Tb"); // the shared list of the old state is untouched
    EXPECT_EQ(before.requests.size(), 2u);

    // A moved-in state whose request argument points into it.
    LedgerState moved = before;
    // Moving a std::vector keeps its elements where they are, so this reference still points at
    // the very element that gets removed. Whatever is needed from the request must be read before
    // the erase.
    const Request& inside = moved.requests[1];
    const LedgerState fromMoved = archiveRequest(std::move(moved), inside, "2024-05-06");
    EXPECT_EQ(fromMoved, after);
}

// Ticks are frequent and the history can be long, so copying a state has to share the list, and
// replacing the requests must not detach it.
TEST(History, ATickDoesNotCopyTheHistory) {
    LedgerState state;
    state.requests = {request("a", "active", 0)};
    state.history = std::vector<HistoryEntry>(1000);
    LedgerState next = state;
    next.requests = spreadSeconds(std::move(next.requests), 1, kRequestDay);
    EXPECT_TRUE(next.history.sharesWith(state.history));
}

} // namespace
} // namespace chronar
