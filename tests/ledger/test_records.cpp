/*
 * Exercises the functions that turn items and history entries into requests, turn requests back
 * into history, count active ones, compare two ledger states and produce ids. The conversion tests
 * pass the day in as a string, so their results do not depend on the real date. The comparison
 * test applies one change at a time to a common base state, and the fallback id test pins the time
 * with a scoped fake clock. No test relies on data left behind by another.
 */
#include "ledger/clock.h"
#include "ledger/records.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <set>

namespace chronar {
namespace {

TEST(Records, RequestFromHistoryHasNoTaskAndKeepsLoggedTime) {
    const HistoryEntry entry{"T124720", "Proj", "Požadavek", 5400, "2024-05-01", "Podúkol"};
    // The day passed in differs from the entry's own date, so the expected days prove that the old
    // date is not carried over. The entry's 5400 goes to logged, while held starts at 0.
    const Request r = requestFromHistory(entry, "id-1", "2024-06-03");
    EXPECT_EQ(r.id, "id-1");
    EXPECT_EQ(r.tno, "T124720");
    EXPECT_EQ(r.project, "Proj");
    EXPECT_EQ(r.desc, "Požadavek");
    EXPECT_EQ(r.held, 0);
    EXPECT_EQ(r.logged, 5400);
    EXPECT_EQ(r.days, (std::vector<DayWeight>{{"2024-06-03", 1}}));
    EXPECT_EQ(r.status, "active");
    EXPECT_FALSE(r.task.has_value());
}

TEST(Records, RequestFromItemStartsEmptyOnToday) {
    const Request r = requestFromItem({"T9", "P", "D"}, "id-2", "2024-06-03");
    EXPECT_EQ(r.tno, "T9");
    EXPECT_EQ(r.logged, 0);
    EXPECT_EQ(r.held, 0);
    EXPECT_EQ(r.days, (std::vector<DayWeight>{{"2024-06-03", 1}}));
    EXPECT_TRUE(isActive(r));
    EXPECT_FALSE(r.task.has_value());
}

TEST(Records, HistoryEntryDoesNotCopyTheTask) {
    Request r = requestFromItem({"T9", "P", "D"}, "id", "2024-06-03");
    r.task = "Podúkol";
    r.logged = 120;
    r.held = 50;
    const HistoryEntry e = historyEntryFor(r, "2024-06-04");
    // Only logged is carried over: the result is 120, not 170 with held added. The date is the one
    // passed in, not the day the request was created for.
    EXPECT_EQ(e, (HistoryEntry{"T9", "P", "D", 120, "2024-06-04", std::nullopt}));
}

TEST(Records, ActiveCountIgnoresPausedAndHistorical) {
    std::vector<Request> list(4);
    list[0].status = "active";
    list[1].status = "paused";
    list[2].status = "historical";
    list[3].status = "active";
    EXPECT_EQ(activeCount(list), 2u);
}

TEST(Records, SameButTimesIgnoresOnlyTheTimes) {
    LedgerState base;
    base.requests = {requestFromItem({"T1", "P", "D"}, "a", "2024-06-03"),
                     requestFromItem({"T2", "P", "E"}, "b", "2024-06-03")};
    // The history must not be empty here, or the row that swaps in an empty list would change
    // nothing.
    base.history = HistoryList({HistoryEntry{"T0", "P", "Old", 60, "2024-06-01", std::nullopt}});
    using Change = std::function<void(LedgerState&)>;
    const std::vector<std::tuple<std::string, Change, bool>> cases = {
        {"nothing", [](LedgerState&) {}, true},
        {"held, logged and days",
         [](LedgerState& s) {
             s.requests[0].held += 1;
             s.requests[1].logged = 60;
             s.requests[1].days.push_back({"2024-06-04", 1});
         },
         true},
        {"idle and away totals",
         [](LedgerState& s) {
             s.idleDays["2024-06-03"] = 5;
             s.idleLive = 3;
             s.awayDays["2024-06-03"] = 7;
         },
         true},
        {"a status", [](LedgerState& s) { s.requests[1].status = "paused"; }, false},
        {"a description", [](LedgerState& s) { s.requests[0].desc = "X"; }, false},
        {"a number", [](LedgerState& s) { s.requests[0].tno = "T3"; }, false},
        {"a project", [](LedgerState& s) { s.requests[1].project = "Q"; }, false},
        {"a task", [](LedgerState& s) { s.requests[1].task = "Podúkol"; }, false},
        {"the order", [](LedgerState& s) { std::swap(s.requests[0], s.requests[1]); }, false},
        {"a request more", [](LedgerState& s) { s.requests.push_back(s.requests[0]); }, false},
        {"the history", [](LedgerState& s) { s.history = HistoryList{}; }, false},
        {"paused", [](LedgerState& s) { s.paused = true; }, false},
        {"a snooze", [](LedgerState& s) { s.snoozeUntil = 5; }, false},
        {"away", [](LedgerState& s) { s.away = true; }, false},
    };
    for (const auto& [what, change, same] : cases) {
        // Every row starts from a fresh copy, so earlier changes cannot add up and hide which
        // field made the states differ.
        LedgerState next = base;
        change(next);
        EXPECT_EQ(sameButTimes(base, next), same) << what;
        // Comparing in both directions catches a check that walks just one side's requests and so
        // misses an extra one on the other.
        EXPECT_EQ(sameButTimes(next, base), same) << what;
    }
}

TEST(Records, NewRequestIdIsARandomVersion4Uuid) {
    // The fixed 4 is the version digit, and [89ab] covers the digits whose top two bits are 10,
    // the variant. Upper-case hex fails.
    const std::regex uuid("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i) {
        const std::string id = newRequestId();
        EXPECT_TRUE(std::regex_match(id, uuid)) << id;
        seen.insert(id);
    }
    // The set drops duplicates, so a size of 64 means that no id came up twice.
    EXPECT_EQ(seen.size(), 64u);
}

TEST(Records, FallbackIdIsBase36TimeThenMillisecondsSinceStart) {
    ScopedFakeClock clock(1700000000000);
    const std::string id = fallbackRequestId();
    // The id is the letter r followed by 1700000000000 in base 36, loyw3v28, which makes nine
    // characters. It has to be an ASSERT because substr(9) throws on a shorter string.
    ASSERT_EQ(id.rfind("rloyw3v28", 0), 0u) << id;
    const std::string rest = id.substr(9);
    ASSERT_FALSE(rest.empty());
    // The tail is checked for decimal digits only, not for a fixed value.
    EXPECT_EQ(rest.find_first_not_of("0123456789"), std::string::npos) << id;
}

} // namespace
} // namespace chronar
