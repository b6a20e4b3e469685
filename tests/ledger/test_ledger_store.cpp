/*
 * Drives LedgerStore through its own calls and through bus events in virtual time, and checks the
 * state it holds, broadcasts and saves. A Harness provides the bus, the fake scheduler, a load
 * that hands back `stored` and a save that collects JSON text in `saves`. A test that needs old
 * data fills `stored` before make(), which returns once start() has finished. Bus events arrive
 * only when the event loop runs, so settle() stands between an emit and its check, while timers
 * move through advance(). The last test needs no harness: it runs QtScheduler against the real
 * clock.
 */
#include "ledger/format.h"
#include "ledger/ledger_json.h"
#include "ledger/ledger_store.h"
#include "ledger/scheduler.h"
#include "shell/event_bus.h"
#include "support/fake_scheduler.h"
#include "support/qt_wait.h"
#include "support/requests.h"

#include <QCoro/QCoroTask>

#include <algorithm>
#include <chrono>
#include <limits>
#include <optional>

#include <gtest/gtest.h>

using namespace chronar;

namespace {

// 2026-12-15 10:00 UTC
constexpr std::int64_t kStart = 1'797'328'800'000;

// An owner and any number of mirrors on one bus, with virtual timers and a recording store.
struct Harness {
    // env() hands out pointers to these members and lambdas that capture this, so a test declares
    // its Harness before its stores; they are then destroyed before it.
    EventBus bus;
    test::FakeScheduler scheduler{kStart};
    std::optional<LedgerState> stored;
    std::vector<std::string> saves;
    int notices = 0;
    // In seconds. The lambda in env() reads it at each call, so a test can still change it after
    // the Harness was made.
    double threshold = 1200;
    std::vector<std::string> refreshes;

    LedgerStoreEnv env() {
        LedgerStoreEnv e;
        e.bus = &bus;
        e.scheduler = &scheduler;
        // The body has no co_await and QCoro tasks start at once, so it runs to its end inside the
        // call and needs the captured this no longer than that.
        e.load = [this]() -> QCoro::Task<LoadedLedger> {
            LoadedLedger l;
            l.state = stored;
            co_return l;
        };
        e.save = [this](const LedgerState& s) { saves.push_back(toJsonText(s)); };
        e.idleThresholdSeconds = [this] { return threshold; };
        return e;
    }

    std::unique_ptr<LedgerStore> make(Role role) {
        auto store = std::make_unique<LedgerStore>(env());
        // Connected before start(), because start() itself already asks for a refresh and that
        // first request would otherwise be lost.
        QObject::connect(store.get(), &LedgerStore::namesRefreshRequested,
                         [this](const std::string& scope) { refreshes.push_back(scope); });
        test::await(store->start(role));
        return store;
    }
};

} // namespace

TEST(LedgerStore, MirrorForwardsActionsAndChangesOnlyWithTheBroadcast) {
    Harness h;
    LedgerState seeded;
    seeded.requests = {test::request("a", "active", 10).tno("T1").on("2026-12-14")};
    h.stored = seeded;
    auto owner = h.make(Role::Owner);
    auto mirror = h.make(Role::Mirror);
    test::settle();
    ASSERT_EQ(mirror->state().requests.size(), 1u) << "the mirror asked for the state at its start";

    // The spy records what crosses the bus: one togglePause must give exactly one cs:action, sent
    // by the mirror and carried out by the owner.
    std::vector<Json> actions;
    auto spy = h.bus.listen("cs:action", [&](const Payload& p) { actions.push_back(p->json()); });
    mirror->togglePause();
    EXPECT_FALSE(mirror->state().paused) << "a mirror never changes its own copy";
    EXPECT_FALSE(owner->state().paused) << "the action travels as an event";
    test::settle();
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].dump(), R"({"name":"togglePause","args":{}})");
    EXPECT_TRUE(owner->state().paused);
    EXPECT_TRUE(mirror->state().paused);
    EXPECT_EQ(mirror->statePtr(), owner->statePtr()) << "the mirror adopts the owner's value, no parse";
}

TEST(LedgerStore, PublishesInOneRunOfWorkGiveOneBroadcastWithTheLastState) {
    Harness h;
    auto owner = h.make(Role::Owner);
    test::settle();
    std::vector<LedgerStore::StatePtr> broadcasts;
    auto spy = h.bus.listen(
        "cs:state", [&](const Payload& p) { broadcasts.push_back(*payloadValue<LedgerStore::StatePtr>(p)); });
    // Three changes without a turn of the event loop between them, so their broadcasts must merge
    // into one that carries the state after the second toggle.
    owner->snooze(5);
    owner->togglePause();
    owner->togglePause();
    test::settle();
    ASSERT_EQ(broadcasts.size(), 1u);
    EXPECT_EQ(broadcasts[0], owner->statePtr());
    EXPECT_FALSE(broadcasts[0]->paused);
    EXPECT_FALSE(broadcasts[0]->snoozeUntil) << "the last of the three states";
}

TEST(LedgerStore, SaveIsDebouncedAndTicksAreSavedByTheTimer) {
    Harness h;
    LedgerState seeded;
    seeded.requests = {test::request("a", "active", 0).tno("T1").on("2026-12-14"),
                       test::request("b", "active", 0).tno("T2").on("2026-12-14")};
    h.stored = seeded;
    auto owner = h.make(Role::Owner);

    // The pause at 0 ms would be saved at 400 ms, but the resume at 300 ms moves that to 700 ms.
    // Advancing by 399 stops at 699 ms, one short of it.
    owner->pauseRow("a");
    h.scheduler.advance(300);
    owner->resumeRow("a");
    h.scheduler.advance(399);
    EXPECT_TRUE(h.saves.empty()) << "each change restarts the 400 ms wait";
    h.scheduler.advance(1);
    ASSERT_EQ(h.saves.size(), 1u);
    // 700 ms have passed: the tick at 1000 ms changes the state but does not ask for a save.
    h.scheduler.advance(300);
    EXPECT_EQ(h.saves.size(), 1u);
    // Two active requests share the tick: 1 s / 2 = 0.5 s for each.
    EXPECT_DOUBLE_EQ(owner->state().requests[0].held, 0.5);
    // The 10 s timer fires at 10 000 ms and saves 400 ms later.
    h.scheduler.advance(10'000 - 1'000 + 399);
    EXPECT_EQ(h.saves.size(), 1u);
    h.scheduler.advance(1);
    ASSERT_EQ(h.saves.size(), 2u);
    const LedgerState saved = parseLedgerState(h.saves.back());
    // Ten ticks went by before this save: 10 x 0.5 s = 5 s for each request.
    EXPECT_DOUBLE_EQ(saved.requests[0].held, 5);
    EXPECT_DOUBLE_EQ(saved.requests[1].held, 5);

    h.scheduler.advance(100);
    owner->unload();
    EXPECT_EQ(h.saves.size(), 3u) << "unload saves at once";
}

// A state its own load would reject (a number that is not finite becomes null in JSON) is never
// saved: the copies saved before stay.
TEST(LedgerStore, AStateThatWouldNotLoadAgainIsNotSaved) {
    Harness h;
    h.stored = LedgerState{};
    auto owner = h.make(Role::Owner);
    for (const double bad :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(bad);
        LedgerState broken;
        // One good request beside the bad one: a single number that is not finite is enough to
        // hold back the whole state.
        broken.requests = {test::request("a", "paused", 60), test::request("b", "paused", bad)};
        owner->publish(broken);
        // Both ways to a save are tried, the debounce timer here and unload() after it.
        h.scheduler.advance(LedgerStore::kSaveDebounceMs);
        owner->unload();
        // The streamed message is evaluated only when the check fails, so back() is not called on
        // an empty list.
        EXPECT_TRUE(h.saves.empty()) << h.saves.back();
    }
    LedgerState good;
    good.requests = {test::request("a", "paused", 60)};
    owner->publish(good);
    h.scheduler.advance(LedgerStore::kSaveDebounceMs);
    ASSERT_EQ(h.saves.size(), 1u);
    EXPECT_EQ(parseLedgerState(h.saves.back()), good);
}

TEST(LedgerStore, StartResetsIdleAndAwayAndRefreshesNames) {
    Harness h;
    LedgerState seeded;
    seeded.requests = {test::request("a", "active", 3).tno("T1").on("2026-12-14")};
    seeded.idleDays = {{"2026-12-14", 60}};
    seeded.idleLive = 5;
    seeded.away = true;
    seeded.awayDays = {{"2026-12-14", 70}};
    h.stored = seeded;
    auto owner = h.make(Role::Owner);
    EXPECT_TRUE(owner->state().idleDays.empty());
    EXPECT_EQ(owner->state().idleLive, 0);
    EXPECT_FALSE(owner->state().away);
    EXPECT_TRUE(owner->state().awayDays.empty());
    EXPECT_EQ(owner->state().requests[0].held, 3);
    EXPECT_EQ(h.refreshes, (std::vector<std::string>{"auto"}));
    // Five minutes of virtual time bring the second automatic refresh.
    h.scheduler.advance(300'000);
    EXPECT_EQ(h.refreshes.size(), 2u);
    h.bus.emit("cs:refresh-names", Json{{"scope", "manual"}});
    // A request without a scope counts as "manual".
    h.bus.emit("cs:refresh-names", Json::object());
    test::settle();
    EXPECT_EQ(h.refreshes, (std::vector<std::string>{"auto", "auto", "manual", "manual"}));
}

TEST(LedgerStore, WhilePausedWithASnoozeEverySecondIsBroadcast) {
    Harness h;
    LedgerState seeded;
    seeded.paused = true;
    seeded.snoozeUntil = 0;
    h.stored = seeded;
    auto owner = h.make(Role::Owner);
    // Lets the broadcasts of the start go out first, so that the counter sees only those of the
    // ticks.
    test::settle();
    int broadcasts = 0;
    auto spy = h.bus.listen("cs:state", [&](const Payload&) { ++broadcasts; });
    for (int i = 0; i < 3; ++i) {
        h.scheduler.advance(1000);
        // Settling inside the loop keeps the three changes in separate runs of work; otherwise
        // they would merge into one broadcast.
        test::settle();
    }
    EXPECT_EQ(broadcasts, 3);
}

TEST(LedgerStore, IdleReadings) {
    Harness h;
    LedgerState seeded;
    seeded.requests = {test::request("a", "active", 0).tno("T1").on("2026-12-14")};
    h.stored = seeded;
    auto owner = h.make(Role::Owner);
    const std::string today = todayKey();

    owner->takeIdleReading(1199);
    EXPECT_EQ(owner->state().idleLive, 0);
    // The threshold itself already counts as idle: 1199 leaves no run, 1200 starts one.
    // idleTotal() includes the run in progress.
    owner->takeIdleReading(1200);
    EXPECT_EQ(owner->state().idleLive, 1200);
    EXPECT_EQ(idleTotal(owner->state()), 1200);
    // A reading below the threshold ends the run and books its last value, 1200, under today.
    owner->takeIdleReading(2);
    EXPECT_EQ(owner->state().idleLive, 0);
    EXPECT_EQ(owner->state().idleDays, (DayTotals{{today, 1200}}));

    // A pause books a run in progress at the next reading, then idle readings are ignored.
    owner->takeIdleReading(1300);
    owner->togglePause();
    // Books the 1300 seen before the pause, not the 1301 of this reading: 1200 + 1300 = 2500.
    owner->takeIdleReading(1301);
    EXPECT_EQ(owner->state().idleDays, (DayTotals{{today, 2500}}));
    owner->takeIdleReading(5000);
    EXPECT_EQ(owner->state().idleLive, 0);
    EXPECT_EQ(owner->liveIdle(), 0);
}

TEST(LedgerStore, AwayReadings) {
    Harness h;
    LedgerState seeded;
    seeded.requests = {test::request("a", "active", 0).tno("T1").on("2026-12-14")};
    h.stored = seeded;
    auto owner = h.make(Role::Owner);
    const std::string today = todayKey();

    // Away drops an idle run in progress: neither booked nor shown.
    owner->takeIdleReading(1500);
    owner->takeAwayReading(1);
    EXPECT_TRUE(owner->state().away);
    EXPECT_EQ(owner->state().idleLive, 0);
    EXPECT_TRUE(owner->state().idleDays.empty());
    // While away the idle readings keep growing; they must not start a second count of the same time.
    owner->takeIdleReading(1600);
    owner->takeAwayReading(3600);
    EXPECT_EQ(owner->state().idleLive, 0);
    EXPECT_EQ(awayTotal(owner->state()), 0) << "a period in progress is not in the total";
    h.scheduler.advance(1000);
    EXPECT_EQ(owner->state().requests[0].held, 0) << "no tick while away";

    // The zero away reading ends the period and books the last length seen, 3600 s. The idle
    // reading before it has no run to book, as none was started while away.
    owner->takeIdleReading(0);
    owner->takeAwayReading(0);
    EXPECT_FALSE(owner->state().away);
    EXPECT_EQ(owner->state().awayDays, (DayTotals{{today, 3600}}));
    EXPECT_TRUE(owner->state().idleDays.empty());

    // The active request gets the 1800 s asked for, and the whole booked entry of 3600 s goes, not
    // just the part used.
    owner->applyAway(1800);
    EXPECT_EQ(owner->state().requests[0].held, 1800);
    EXPECT_TRUE(owner->state().awayDays.empty());

    // Paused: away readings record nothing.
    owner->togglePause();
    owner->takeAwayReading(50);
    EXPECT_FALSE(owner->state().away);
    // The reading of 50 opened no period, so this zero has nothing to book.
    owner->takeAwayReading(0);
    EXPECT_TRUE(owner->state().awayDays.empty());
}

TEST(LedgerStore, ReadingsArriveAsEventsInOrder) {
    Harness h;
    h.threshold = 10;
    auto owner = h.make(Role::Owner);
    // 12 is over the threshold of 10 and 1 is under it, so the pair books 12. Taken in the other
    // order they would leave a run in progress and no booked day.
    h.bus.emit("idle-secs", Json(12));
    h.bus.emit("away-secs", Json(0));
    h.bus.emit("idle-secs", Json(1));
    h.bus.emit("away-secs", Json(0));
    test::settle();
    EXPECT_EQ(owner->state().idleDays, (DayTotals{{todayKey(), 12}}));
}

TEST(LedgerStore, UnknownActionEventChangesNothing) {
    Harness h;
    auto owner = h.make(Role::Owner);
    test::settle();
    auto before = owner->statePtr();
    h.bus.emit("cs:action", Json{{"name", "bogus"}, {"args", Json::object()}});
    h.bus.emit("cs:action", Json("garbage"));
    test::settle();
    // Compares pointers: not even an equal copy of the state may have been published.
    EXPECT_EQ(owner->statePtr(), before);
}

// Whole-second repeats started at different moments fire together, so the program wakes once a
// second for all of them; a short delay is not rounded to a second.
TEST(QtSchedulerTimers, WholeSecondRepeatsShareOneWakeUp) {
    using Clock = std::chrono::steady_clock;
    QtScheduler scheduler;
    std::vector<Clock::time_point> first;
    std::vector<Clock::time_point> second;
    std::optional<Clock::duration> delay;
    const auto start = Clock::now();
    scheduler.every(1000, [&] { first.push_back(Clock::now()); });
    // The second repeat starts 350 ms after the first, so without a shared wake-up the two would
    // stay about 350 ms apart, far beyond the 50 ms allowed below.
    scheduler.after(350, [&] {
        delay = Clock::now() - start;
        scheduler.every(1000, [&] { second.push_back(Clock::now()); });
    });
    ASSERT_TRUE(test::waitUntil([&] { return second.size() >= 2 && first.size() >= 3; }, 6000));
    ASSERT_TRUE(delay);
    // A delay rounded to a full second would come at about 1000 ms.
    EXPECT_LT(*delay, std::chrono::milliseconds(900));
    for (const auto& fired : second) {
        const auto nearest = std::min_element(first.begin(), first.end(), [&](auto a, auto b) {
            return std::chrono::abs(a - fired) < std::chrono::abs(b - fired);
        });
        EXPECT_LT(std::chrono::abs(*nearest - fired), std::chrono::milliseconds(50))
            << "the two repeats woke the program at different moments";
    }
}
