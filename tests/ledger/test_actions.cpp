/*
 * Checks the rules by which named actions change the ledger. A test builds a LedgerState, hands it
 * with an action name and JSON arguments to applyAction, and reads the outcome: a new state when
 * the action publishes, none when it is refused. The input state stays as it was, so one test can
 * try several actions from the same start. The time, today's date and new ids come from a fixed
 * context instead of the clock; tickState and warningTest are called directly. The last test takes
 * published states through JSON text and back.
 */
#include "ledger/actions.h"
#include "ledger/ledger_json.h"
#include "support/requests.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace chronar;
using Json = nlohmann::ordered_json;
using test::request;

namespace {

const std::string kToday = "2026-12-15";

const std::string kYesterday = "2026-12-14";

// Now is 1,000,000 ms. The counter is static, so ids keep growing across tests (new-1, new-2 and
// so on), and an exact id would depend on which tests ran before.
ActionContext context() {
    static int counter = 0;
    return {kToday, 1'000'000, [] { return "new-" + std::to_string(++counter); }};
}

// A refused action records a failure and gives back the input state, so the checks after it work
// on a real state instead of an empty optional.
LedgerState apply(const LedgerState& s, const std::string& name, const Json& args) {
    auto out = applyAction(s, name, args, context());
    EXPECT_TRUE(out.state.has_value()) << name << " should publish";
    return out.state.value_or(s);
}

// Tells only whether a state came out, not whether it differs: an action may publish a state equal
// to its input.
bool publishes(const LedgerState& s, const std::string& name, const Json& args) {
    return applyAction(s, name, args, context()).state.has_value();
}

} // namespace

TEST(Actions, TogglePauseClearsSnoozeOnlyWhenResuming) {
    LedgerState s;
    s.snoozeUntil = 5;
    s.paused = true;
    auto resumed = apply(s, "togglePause", {});
    EXPECT_FALSE(resumed.paused);
    EXPECT_FALSE(resumed.snoozeUntil);

    s.paused = false;
    auto paused = apply(s, "togglePause", {});
    EXPECT_TRUE(paused.paused);
    EXPECT_EQ(paused.snoozeUntil, 5);
}

TEST(Actions, SnoozeCountsFromNowAndLeavesPause) {
    LedgerState s;
    auto out = apply(s, "snooze", {{"minutes", 15}});
    // 15 minutes are 900,000 ms, so the snooze ends at 1,900,000; the half minute below adds
    // 30,000 ms.
    EXPECT_EQ(out.snoozeUntil, 1'000'000 + 15 * 60000);
    EXPECT_FALSE(out.paused);
    EXPECT_EQ(apply(s, "snooze", {{"minutes", 0.5}}).snoozeUntil, 1'030'000);
}

TEST(Actions, SnoozeRefusesMinutesNoClockReaches) {
    LedgerState s;
    // Infinity and NaN can reach an action from code that computed them.
    const Json refused[] = {Json(std::numeric_limits<double>::infinity()),
                            Json(-std::numeric_limits<double>::infinity()), Json(std::nan("")), Json(1e300),
                            Json(1.6e14)};
    // 1.6e14 minutes are 9.6e18 ms, beyond the 9.22e18 a signed 64-bit integer holds, while the
    // 1.5e13 accepted below are 9e17 ms and fit. The infinities and NaN show as null in the trace,
    // since JSON text has no form for them.
    for (const Json& minutes : refused) {
        SCOPED_TRACE(minutes.dump());
        EXPECT_FALSE(publishes(s, "snooze", {{"minutes", minutes}}));
    }
    EXPECT_TRUE(publishes(s, "snooze", {{"minutes", 1.5e13}}));
}

TEST(Actions, RowStatusesAndSoloLeaveHistoricalAlone) {
    LedgerState s;
    s.requests = {request("a", "active", 0).on(kYesterday), request("b", "paused", 0).on(kYesterday),
                  request("h", "historical", 0).on(kYesterday)};
    auto solo = apply(s, "soloRow", {{"id", "b"}});
    EXPECT_EQ(solo.requests[0].status, "paused");
    EXPECT_EQ(solo.requests[1].status, "active");
    EXPECT_EQ(solo.requests[2].status, "historical");

    auto paused = apply(s, "pauseRow", {{"id", "a"}});
    EXPECT_EQ(paused.requests[0].status, "paused");
    // An unknown id still publishes, unchanged.
    EXPECT_EQ(apply(s, "resumeRow", {{"id", "zz"}}), s);
}

TEST(Actions, ToggleDayRefusesToEmptyTheDayList) {
    LedgerState s;
    s.requests = {request("a", "active", 10, {{"2026-12-14", 1}})};
    // Toggling the only day off publishes but keeps the day, so the request is not left without
    // one; a new day is added as usual.
    auto out = apply(s, "toggleDay", {{"id", "a"}, {"date", "2026-12-14"}});
    ASSERT_EQ(out.requests[0].days.size(), 1u);
    auto added = apply(s, "toggleDay", {{"id", "a"}, {"date", "2026-12-15"}});
    EXPECT_EQ(added.requests[0].days.size(), 2u);
}

TEST(Actions, CommitSingleModes) {
    LedgerState s;
    s.requests = {request("a", "active", 100, {{"2026-12-10", 1}, {"2026-12-11", 1}})};
    s.requests[0].logged = 7;

    // With amount 0 no time moves: 100 stays held and 7 logged. The two old days still give way to
    // today with weight 1.
    auto keep = apply(s, "commitSingle", {{"id", "a"}, {"amount", 0}, {"mode", "continue"}});
    ASSERT_EQ(keep.requests.size(), 1u);
    EXPECT_EQ(keep.requests[0].held, 100);
    EXPECT_EQ(keep.requests[0].logged, 7);
    EXPECT_EQ(keep.requests[0].days, (std::vector<DayWeight>{{kToday, 1}}));

    // The amount joins what was logged before, 7 + 40 = 47, and the completion date is the
    // context's today, not the request's last day.
    auto finished = apply(s, "commitSingle", {{"id", "a"}, {"amount", 40}, {"mode", "finish"}});
    EXPECT_TRUE(finished.requests.empty());
    ASSERT_EQ(finished.history.size(), 1u);
    EXPECT_EQ(finished.history[0].logged, 47);
    EXPECT_EQ(finished.history[0].completedDate, kToday);

    auto noTime = apply(s, "commitSingle", {{"id", "a"}, {"amount", 40}, {"mode", "finishNoTime"}});
    ASSERT_EQ(noTime.history.size(), 1u);
    EXPECT_EQ(noTime.history[0].logged, 7);

    EXPECT_FALSE(publishes(s, "commitSingle", {{"id", "zz"}, {"amount", 1}, {"mode", "finish"}}));
}

TEST(Actions, CommitBulkLeavesEverySelectedRequestEmpty) {
    LedgerState s;
    s.requests = {request("a", "active", 100).on(kYesterday), request("b", "active", 50).on(kYesterday),
                  request("c", "active", 10).on(kYesterday)};
    // Request a holds 100 and commits 50: the other 50 is dropped, not handed to b, which keeps
    // its own 50. The id that matches nothing is skipped without refusing the rest.
    auto cont = apply(s, "commitBulk",
                      {{"selections", {{{"id", "a"}, {"amount", 50}}, {{"id", "gone"}, {"amount", 5}}}},
                       {"finish", false}});
    EXPECT_EQ(cont.requests[0].held, 0);
    EXPECT_EQ(cont.requests[0].logged, 50);
    EXPECT_EQ(cont.requests[1].held, 50);
    EXPECT_TRUE(cont.history.empty());

    auto fin = apply(
        s, "commitBulk",
        {{"selections", {{{"id", "a"}, {"amount", 100}}, {{"id", "c"}, {"amount", 4}}}}, {"finish", true}});
    ASSERT_EQ(fin.requests.size(), 1u);
    EXPECT_EQ(fin.requests[0].id, "b");
    ASSERT_EQ(fin.history.size(), 2u);
    EXPECT_EQ(fin.history[0].tno, "Ta");
    EXPECT_EQ(fin.history[1].tno, "Tc");
    EXPECT_EQ(fin.history[1].logged, 4);
}

TEST(Actions, ActivateFromHistory) {
    LedgerState s;
    s.requests = {request("a", "active", 5).tno("T1").on(kYesterday)};
    HistoryEntry e{"T1", "P", "D", 300, "2026-12-01", "sub"};
    HistoryEntry other{"t1", "P", "D", 10, "2026-12-01", std::nullopt};
    s.history = HistoryList({e, other});

    // An open request with the same number does not stop activate: the entry comes back as a new
    // request at the end, with its 300 logged.
    auto out = apply(s, "activate", {{"tno", "T1"}});
    ASSERT_EQ(out.requests.size(), 2u) << "a second request with the same ticket number";
    EXPECT_EQ(out.requests[1].tno, "T1");
    EXPECT_EQ(out.requests[1].logged, 300);
    EXPECT_EQ(out.requests[1].status, "active");
    EXPECT_FALSE(out.requests[1].task) << "no task until a name refresh";
    ASSERT_EQ(out.history.size(), 1u) << "only the exact spelling leaves the history";
    EXPECT_EQ(out.history[0].tno, "t1");

    auto solo = apply(s, "soloActivate", {{"tno", "T1"}});
    EXPECT_EQ(solo.requests[0].status, "paused");
    EXPECT_FALSE(publishes(s, "activate", {{"tno", "T9"}}));
}

TEST(Actions, ActivateAssignableTrimsAndComparesWithoutCase) {
    LedgerState s;
    s.requests = {request("a", "paused", 5).tno("T124720").on(kYesterday)};
    // Trimmed and compared without case, this number equals T124720, so the plain action finds it
    // taken and refuses.
    const Json args = {{"tno", "  t124720 "}, {"project", "P2"}, {"desc", "D2"}, {"task", "S"}};
    EXPECT_FALSE(publishes(s, "activateAssignable", args));

    // The solo form does not refuse in that case: it makes the paused request active and adds no
    // second one.
    auto solo = apply(s, "soloActivateAssignable", args);
    ASSERT_EQ(solo.requests.size(), 1u);
    EXPECT_EQ(solo.requests[0].status, "active");

    LedgerState empty;
    auto added = apply(empty, "activateAssignable", args);
    ASSERT_EQ(added.requests.size(), 1u);
    // The spaces are cut but the letter case is stored as given; only the comparison ignores it.
    EXPECT_EQ(added.requests[0].tno, "t124720");
    EXPECT_EQ(added.requests[0].task, "S");
    EXPECT_EQ(added.requests[0].days, (std::vector<DayWeight>{{kToday, 1}}));
    EXPECT_EQ(added.requests[0].logged, 0);

    // Without a task argument the request gets an empty text, which is not the same as having no
    // task, the way activate leaves it.
    auto noTask = apply(empty, "activateAssignable", {{"tno", "T5"}, {"project", "P"}, {"desc", "D"}});
    EXPECT_EQ(noTask.requests[0].task, "");
}

TEST(Actions, RemoveByTnoAndNameUpdatesIgnoreCase) {
    LedgerState s;
    s.requests = {request("a", "active", 5).tno("T1").on(kYesterday),
                  request("b", "active", 5).tno("t1").on(kYesterday),
                  request("c", "active", 5).tno("T2").on(kYesterday)};
    s.history = HistoryList({HistoryEntry{"T1", "P", "D", 1, "2026-12-01", std::nullopt},
                             HistoryEntry{"T2", "P", "D", 1, "2026-12-01", std::nullopt}});
    auto removed = apply(s, "removeByTno", {{"tno", "t1"}});
    ASSERT_EQ(removed.requests.size(), 1u);
    EXPECT_EQ(removed.requests[0].id, "c");
    ASSERT_EQ(removed.history.size(), 1u);

    // Both updates match T2 and the later one wins: X2 and Z. Request a has no update and keeps
    // its project.
    auto named = apply(s, "applyNameUpdates",
                       {{"updates",
                         {{{"tno", "t2"}, {"project", "X"}, {"desc", "Y"}, {"task", "old"}},
                          {{"tno", "T2"}, {"project", "X2"}, {"desc", "Y2"}, {"task", "Z"}}}}});
    EXPECT_EQ(named.requests[2].project, "X2");
    EXPECT_EQ(named.requests[2].task, "Z");
    EXPECT_EQ(named.history[1].task, "Z") << "history entries get the task too";
    EXPECT_EQ(named.requests[0].project, "Projekt a");
    EXPECT_FALSE(publishes(s, "applyNameUpdates", {{"updates", Json::array()}}));
}

TEST(Actions, IdleAndAwayResolutions) {
    LedgerState s;
    s.requests = {request("a", "active", 100).on(kYesterday), request("b", "active", 10).on(kYesterday),
                  request("c", "paused", 50).on(kYesterday)};
    s.idleDays = {{"2026-12-14", 30}};
    s.idleLive = 20;
    s.awayDays = {{"2026-12-14", 3600}};

    // applyAction is called directly because apply would hide the resetLiveIdle and persist flags.
    // Idle time is taken off: 500 is more than the 100 and 10 held, and both stop at 0 instead of
    // going negative.
    auto idle = applyAction(s, "applyIdle", {{"amount", 500}}, context());
    ASSERT_TRUE(idle.state);
    EXPECT_TRUE(idle.resetLiveIdle);
    EXPECT_EQ(idle.state->requests[0].held, 0);
    EXPECT_EQ(idle.state->requests[1].held, 0);
    EXPECT_EQ(idle.state->requests[2].held, 50) << "paused requests keep their time";
    EXPECT_TRUE(idle.state->idleDays.empty());
    EXPECT_EQ(idle.state->idleLive, 0);

    auto dismissed = applyAction(s, "dismissIdle", {}, context());
    EXPECT_FALSE(dismissed.persist);
    EXPECT_TRUE(dismissed.state->idleDays.empty());

    // Away time is added in equal parts to the active requests: 1800 gives 900 each, so 100
    // becomes 1000 and 10 becomes 910. The rest of the 3600 away is dropped with the cleared list.
    auto away = applyAction(s, "applyAway", {{"amount", 1800}}, context());
    EXPECT_EQ(away.state->requests[0].held, 1000);
    EXPECT_EQ(away.state->requests[1].held, 910);
    EXPECT_TRUE(away.state->awayDays.empty());

    auto edited = apply(s, "commitAwayDays", {{"days", {{"2026-12-13", 60}}}});
    EXPECT_EQ(edited.awayDays, (DayTotals{{"2026-12-13", 60}}));
}

TEST(Actions, UnknownOrMalformedActionsChangeNothing) {
    LedgerState s;
    s.requests = {request("a", "active", 100).on(kYesterday)};
    // In order: an unknown name, a number given as text, a missing argument, and text in place of
    // a list. They come back as refusals, with no exception to catch.
    EXPECT_FALSE(publishes(s, "explode", {}));
    EXPECT_FALSE(publishes(s, "setAbsolute", {{"id", "a"}, {"seconds", "10"}}));
    EXPECT_FALSE(publishes(s, "snooze", {}));
    EXPECT_FALSE(publishes(s, "commitBulk", {{"selections", "all"}}));
}

TEST(Actions, TickFeedsActiveRequestsOrRepublishesWhileSnoozed) {
    LedgerState s;
    s.requests = {request("a", "active", 0).on(kYesterday)};
    auto ticked = tickState(s, kToday);
    ASSERT_TRUE(ticked);
    // One tick adds 1 to the held time of the active request. The history is shared with the input
    // state and not copied, so its length does not make a tick dearer.
    EXPECT_EQ(ticked->requests[0].held, 1);
    EXPECT_TRUE(ticked->history.sharesWith(s.history));

    s.away = true;
    EXPECT_FALSE(tickState(s, kToday)) << "nothing is collected while away";
    s.away = false;
    s.paused = true;
    EXPECT_FALSE(tickState(s, kToday));
    s.snoozeUntil = 0; // even a snooze in the past keeps the once-a-second broadcast
    auto same = tickState(s, kToday);
    ASSERT_TRUE(same);
    // Equal states show that the active request gained nothing: the pause still holds, and the
    // snooze only makes the tick publish.
    EXPECT_EQ(*same, s);
}

TEST(Actions, WarningTest) {
    LedgerState s;
    EXPECT_TRUE(warningTest(s, 100)) << "nothing active";
    s.snoozeUntil = 200;
    EXPECT_FALSE(warningTest(s, 100));
    // The snooze covers only times before its end: at 100 it silences the warning, at exactly 200
    // it no longer does.
    EXPECT_TRUE(warningTest(s, 200));
    s.requests = {request("a", "active", 0).on(kYesterday)};
    s.snoozeUntil.reset();
    EXPECT_FALSE(warningTest(s, 100)) << "collecting";
    s.paused = true;
    EXPECT_TRUE(warningTest(s, 100));
}

// What an action publishes is saved as text and must load again: no number in it may be NaN or
// infinite (JSON has neither; they would be written as null, which no load accepts). Every action
// over ordinary, empty and huge ledgers, with ordinary and extreme arguments.
TEST(Actions, WhatAnActionPublishesLoadsAgain) {
    // Close below the largest double, about 1.798e308, so one such value is finite but the sum of
    // two is infinite.
    constexpr double kHuge = 1.7e308;
    LedgerState ordinary;
    ordinary.requests = {request("a", "active", 600).on(kYesterday), request("b", "paused", 300).on(kToday)};
    ordinary.awayDays = {{kYesterday, 1200}};
    ordinary.idleDays = {{kYesterday, 100}};
    LedgerState huge;
    huge.requests = {request("a", "active", kHuge, {{kYesterday, 1e308}, {kToday, 1e308}}),
                     request("b", "active", kHuge).on(kToday)};
    huge.requests[0].logged = kHuge;
    huge.awayDays = {{kYesterday, kHuge}, {kToday, kHuge}};
    huge.idleDays = {{kYesterday, kHuge}};
    huge.idleLive = kHuge;
    huge.history = HistoryList({HistoryEntry{"Ta", "P", "D", kHuge, "2026-12-01", std::nullopt}});
    const std::pair<const char*, LedgerState> states[] = {
        {"ordinary", ordinary}, {"empty", {}}, {"huge", huge}};

    const std::pair<const char*, Json> actions[] = {
        {"togglePause", Json::object()},
        {"snooze", {{"minutes", 1e9}}},
        {"soloRow", {{"id", "b"}}},
        {"setAbsolute", {{"id", "a"}, {"seconds", kHuge}}},
        {"redistribute", {{"id", "a"}, {"share", 0.5}}},
        {"redistribute", {{"id", "b"}, {"share", 1}}},
        {"redistributePair", {{"idA", "a"}, {"idB", "b"}, {"heldA", kHuge}, {"heldB", -kHuge}}},
        {"adjustDayWeight", {{"id", "a"}, {"date", kYesterday}, {"delta", kHuge}}},
        {"toggleDay", {{"id", "a"}, {"date", "2026-12-13"}}},
        {"equalizeDays", {{"id", "a"}}},
        {"applyIdle", {{"amount", kHuge}}},
        {"commitIdleDays", {{"days", {{kToday, kHuge}}}}},
        {"applyAway", {{"amount", kHuge}}},
        {"applyAway", {{"amount", 600}}},
        {"commitAwayDays", {{"days", {{kToday, kHuge}, {kYesterday, kHuge}}}}},
        {"commitSingle", {{"id", "a"}, {"amount", kHuge}, {"mode", "finish"}}},
        {"commitSingle", {{"id", "a"}, {"amount", kHuge}, {"mode", "continue"}}},
        {"commitBulk",
         {{"selections", {{{"id", "a"}, {"amount", kHuge}}, {{"id", "b"}, {"amount", kHuge}}}},
          {"finish", true}}},
        {"activate", {{"tno", "Ta"}}},
        {"activateAssignable", {{"tno", "T9"}, {"project", "P"}, {"desc", "D"}}},
        {"removeByTno", {{"tno", "tb"}}},
    };
    for (const auto& [stateName, state] : states) {
        for (const auto& [name, args] : actions) {
            SCOPED_TRACE(std::string(stateName) + " " + name + " " + args.dump());
            const ActionOutcome outcome = applyAction(state, name, args, context());
            // A refusal is a valid answer to extreme numbers, so the checks below concern
            // published states only.
            if (!outcome.state) {
                continue;
            }
            EXPECT_FALSE(outcome.refused);
            const std::string text = toJsonText(*outcome.state);
            const ordered_json reread = ordered_json::parse(text, nullptr, false);
            ASSERT_FALSE(reread.is_discarded()) << text;
            // A null where a number belongs is still valid JSON, so the parser alone would not
            // notice it. The comparison after this shows that no value changed on the way through
            // text.
            EXPECT_EQ(ledgerStateProblem(reread), std::nullopt) << text;
            EXPECT_EQ(ledgerStateFromJson(reread), *outcome.state);
        }
    }
    // The sums that would leave the numbers behind are refused, and say where.
    const ActionOutcome away = applyAction(huge, "applyAway", {{"amount", kHuge}}, context());
    // Split equally, 0.85e308 goes to each active request, so request a would reach 2.55e308 and
    // overflow. The refusal names that field by its path.
    EXPECT_FALSE(away.state);
    EXPECT_EQ(away.refused, std::optional<std::string>("requests[0].held"));
}
