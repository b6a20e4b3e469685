// The name refresh wired to a real owner ledger store as the program wires it: start-up run, the 300 s timer,
// "cs:refresh-names" from another window, lookups over real HTTP and the names that reach the ledger.
#include "ledger/format.h"
#include "ledger/ledger_json.h"
#include "ledger/persistence.h"
#include "server/server_services.h"
#include "server/signin_fixture.h"
#include "support/fake_scheduler.h"
#include "support/requests.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <set>

using namespace chronar;
using test::HttpResponse;

namespace {

// A request whose names the refresh should replace.
Request request(const std::string& tno, const std::string& status) {
    return test::request("id-" + tno, status, 0).tno(tno).named("old project", "old desc").task("old task");
}

HistoryEntry historyEntry(const std::string& tno, const std::string& completed) {
    HistoryEntry e;
    e.tno = tno;
    e.project = "old project";
    e.desc = "old desc";
    e.completedDate = completed;
    e.logged = 60;
    return e;
}

// A window's ledger store with its server services, wired as the program wires them.
struct ServerWindow {
    std::unique_ptr<LedgerStore> ledger;
    std::unique_ptr<ServerServices> services;
    LedgerStore* operator->() const { return ledger.get(); }
};

class NameRefreshPage : public test::SignInFixture {
protected:
    void SetUp() override {
        if (!test::insideKeyringSession()) {
            GTEST_SKIP() << "runs inside tests/support/keyring_session.sh";
        }
        SignInFixture::SetUp();
        store = std::make_unique<LocalStore>(std::filesystem::path(dir.path().toStdString()) /
                                             "localstore.sqlite3");
        scheduler = std::make_unique<test::FakeScheduler>(QDateTime::currentMSecsSinceEpoch());
        today = todayKey();
    }

    void TearDown() override {
        mirror = {};
        owner = {};
    }

    ServerWindow openWindow(Role role) {
        LedgerStoreEnv env;
        env.bus = &bus;
        env.scheduler = scheduler.get();
        env.idleThresholdSeconds = [] { return 1200.0; };
        if (role == Role::Owner) {
            env.load = [this]() -> QCoro::Task<LoadedLedger> {
                const LoadOutcome outcome = co_await loadLedger(*store, &commands);
                LoadedLedger loaded;
                if (outcome.state) {
                    loaded.state = ledgerStateFromJson(*outcome.state);
                }
                co_return loaded;
            };
        }
        ServerWindow window;
        window.ledger = std::make_unique<LedgerStore>(std::move(env));
        window.services = std::make_unique<ServerServices>(
            ServerContext{window.ledger.get(), &commands, &bus, role}, config);
        if (role == Role::Owner) {
            ServerServices* services = window.services.get();
            QObject::connect(window.ledger.get(), &LedgerStore::namesRefreshRequested, services,
                             [services](const std::string& scope) { services->refreshNames(scope); });
        }
        window.ledger->start(role);
        return window;
    }

    // Seeds the ledger, then creates and starts the owner's store with its server services.
    void startOwner(const LedgerState& seeded) {
        ASSERT_TRUE(store->set(kStateKey, toJsonText(seeded)));
        owner = openWindow(Role::Owner);
    }

    const LedgerState& state() { return owner->state(); }
    NameRefresh& refresh() { return *owner.services->nameRefresh(); }
    // Runs the event loop until that many refresh runs have ended, whatever they did.
    bool runsEnded(int count) {
        return test::waitUntil([&] { return refresh().runsEnded() >= count; }, 10000) &&
               refresh().runsEnded() == count;
    }

    std::multiset<std::string> lookedUp() const { return {company.lookedUp.begin(), company.lookedUp.end()}; }

    QTemporaryDir dir;
    EventBus bus;
    std::unique_ptr<LocalStore> store;
    std::unique_ptr<test::FakeScheduler> scheduler;
    ServerWindow owner;
    ServerWindow mirror;
    std::string today;
};

} // namespace

TEST(NameRefreshTickets, ActiveAndPausedRequestsAndRecentHistoryForManualRuns) {
    LedgerState state;
    state.requests = {request("T1", "active"), request("T2", "paused"), request("T3", "historical"),
                      request("T1", "paused"), request("t1", "active")};
    state.history = HistoryList({historyEntry("H14", "2026-04-21"), historyEntry("H15", "2026-04-20"),
                                 historyEntry("T2", "2026-05-05"), historyEntry("H0", "2026-05-05")});
    EXPECT_EQ(ticketsToRefresh(state, "auto", "2026-05-05"), (std::vector<std::string>{"T1", "T2", "t1"}));
    EXPECT_EQ(ticketsToRefresh(state, "manual", "2026-05-05"),
              (std::vector<std::string>{"T1", "T2", "t1", "H14", "H0"}));
    EXPECT_TRUE(ticketsToRefresh(LedgerState{}, "manual", "2026-05-05").empty());
}

TEST(NameRefreshTickets, UpdateOnlyWhenSomeNameIsThere) {
    SubRequirement r;
    EXPECT_EQ(nameUpdate("T1", r), std::nullopt);
    r.subRequirementName = "task";
    EXPECT_EQ(nameUpdate("T1", r), (Json{{"tno", "T1"}, {"project", ""}, {"desc", ""}, {"task", "task"}}));
}

// At start the owner refreshes the names of its active and paused requests; history stays.
TEST_F(NameRefreshPage, StartUpRunUpdatesActiveAndPausedRequests) {
    storeRefreshToken("1//stored");
    company.subRequirements = {{"T1", test::subRequirementRecord("T1", "Rezervace", "Nový popis", "Analýza")},
                               {"T2", test::subRequirementRecord("T2", "Fakturace", "ISDOC", "Export")},
                               {"T3", test::subRequirementRecord("T3", "X", "Y", "Z")},
                               {"H1", test::subRequirementRecord("H1", "X", "Y", "Z")}};
    LedgerState seeded;
    seeded.requests = {request("T1", "active"), request("T2", "paused"), request("T3", "historical")};
    seeded.history = HistoryList({historyEntry("H1", today)});
    startOwner(seeded);

    ASSERT_TRUE(test::waitUntil([&] { return state().requests[1].project == "Fakturace"; }, 10000));
    EXPECT_EQ(state().requests[0].project, "Rezervace");
    EXPECT_EQ(state().requests[0].desc, "Nový popis");
    EXPECT_EQ(state().requests[0].task, std::optional<std::string>("Analýza"));
    EXPECT_EQ(state().requests[2].project, "old project") << "a historical request is not looked up";
    EXPECT_EQ(state().history[0].project, "old project") << "an automatic run leaves the history alone";
    EXPECT_EQ(lookedUp(), (std::multiset<std::string>{"T1", "T2"}));
    EXPECT_TRUE(browser.opened.empty()) << "a refresh never opens the browser";
}

// Another window asks with "cs:refresh-names"; a manual run covers the history of the last 14
// days, exactly 14 days ago included, 15 not.
TEST_F(NameRefreshPage, ManualRunFromAnotherWindowIncludesRecentHistory) {
    storeRefreshToken("1//stored");
    company.subRequirements = {{"H14", test::subRequirementRecord("H14", "P14", "D14", "K14")},
                               {"H15", test::subRequirementRecord("H15", "P15", "D15", "K15")}};
    LedgerState seeded;
    seeded.history = HistoryList(
        {historyEntry("H14", shiftDateKey(today, -14)), historyEntry("H15", shiftDateKey(today, -15))});
    startOwner(seeded);
    ASSERT_TRUE(runsEnded(1));
    EXPECT_TRUE(company.lookedUp.empty()) << "no active request: the start-up run has nothing to do";

    mirror = openWindow(Role::Mirror);
    EXPECT_EQ(mirror.services->nameRefresh(), nullptr);
    mirror.services->refreshNames("manual");

    ASSERT_TRUE(test::waitUntil([&] { return state().history[0].project == "P14"; }, 10000));
    EXPECT_EQ(state().history[0].desc, "D14");
    EXPECT_EQ(state().history[0].task, std::optional<std::string>("K14"));
    EXPECT_EQ(state().history[1].project, "old project");
    EXPECT_EQ(lookedUp(), std::multiset<std::string>{"H14"});
}

// A lookup that fails or brings no names drops only its own update; when nothing counts, no
// action is dispatched at all.
TEST_F(NameRefreshPage, FailedAndEmptyLookupsDropOnlyTheirUpdates) {
    storeRefreshToken("1//stored");
    company.subRequirements = {{"T1", test::subRequirementRecord("T1", "", "", "")},
                               {"T3", test::subRequirementRecord("T3", "Nový", "Popis", "")}};
    LedgerState seeded;
    seeded.requests = {request("T1", "active"), request("T2", "active"), request("T3", "paused")};
    startOwner(seeded);

    ASSERT_TRUE(test::waitUntil([&] { return state().requests[2].project == "Nový"; }, 10000));
    EXPECT_EQ(state().requests[2].task, std::optional<std::string>(""));
    EXPECT_EQ(state().requests[0].project, "old project");
    EXPECT_EQ(state().requests[1].project, "old project");
    EXPECT_EQ(lookedUp(), (std::multiset<std::string>{"T1", "T2", "T3"}));

    company.subRequirements.clear();
    company.lookedUp.clear();
    const auto before = owner->statePtr();
    owner.services->refreshNames("auto");
    ASSERT_TRUE(test::waitUntil([&] { return company.lookedUp.size() == 3; }, 10000));
    test::settle();
    ASSERT_TRUE(test::waitUntil([&] { return !owner.services->nameRefresh()->inProgress(); }, 10000));
    EXPECT_EQ(owner->statePtr(), before) << "every lookup failed: nothing dispatched";
}

TEST_F(NameRefreshPage, TicketNumbersThatDifferInCaseAreLookedUpOnceEach) {
    storeRefreshToken("1//stored");
    company.subRequirements = {{"T5", test::subRequirementRecord("T5", "P", "D", "K")},
                               {"t5", test::subRequirementRecord("t5", "P", "D", "K")}};
    LedgerState seeded;
    seeded.requests = {request("T5", "active"), request("t5", "paused"), request("T5", "paused")};
    startOwner(seeded);
    ASSERT_TRUE(test::waitUntil([&] { return state().requests[1].project == "P"; }, 10000));
    test::settle();
    EXPECT_EQ(lookedUp(), (std::multiset<std::string>{"T5", "t5"}));
}

// Without a token it can get silently, the refresh does nothing: no lookup, no browser.
TEST_F(NameRefreshPage, WithoutAStoredTokenNothingHappens) {
    LedgerState seeded;
    seeded.requests = {request("T1", "active")};
    startOwner(seeded);
    owner.services->refreshNames("manual");
    ASSERT_TRUE(runsEnded(2)) << "the start-up run and the manual one";
    EXPECT_TRUE(company.requests().empty());
    EXPECT_TRUE(idp.tokenForms.empty());
    EXPECT_TRUE(browser.opened.empty());
}

// A token the server refuses mid-refresh is replaced silently or not at all: with the refresh
// token revoked, the refresh ends quietly, the window counts as signed out, and no browser opens.
TEST_F(NameRefreshPage, ARefusedTokenWithARevokedRefreshTokenOpensNoBrowser) {
    storeRefreshToken("1//stored");
    company.subRequirements = {{"T1", test::subRequirementRecord("T1", "P1", "D1", "K1")}};
    LedgerState seeded;
    seeded.requests = {request("T1", "active")};
    startOwner(seeded);
    ASSERT_TRUE(test::waitUntil([&] { return state().requests[0].project == "P1"; }, 10000));
    ASSERT_TRUE(runsEnded(1));
    ASSERT_TRUE(owner.services->signIn().currentUser());

    company.script("GET", "/api/v1/subrequirements/T1", HttpResponse::json(401, "{}"));
    idp.scriptToken(HttpResponse::json(400, R"({"error":"invalid_grant"})"));
    company.subRequirements["T1"] = test::subRequirementRecord("T1", "P2", "D2", "K2");
    owner.services->refreshNames("manual");
    ASSERT_TRUE(runsEnded(2));
    test::settle();
    EXPECT_TRUE(browser.opened.empty());
    EXPECT_EQ(idp.authorizations(), 0);
    EXPECT_FALSE(owner.services->signIn().currentUser()) << "signed out";
    EXPECT_FALSE(owner.services->signIn().tokenValid());
    EXPECT_EQ(state().requests[0].project, "P1");
    EXPECT_EQ(storedRefreshToken(), Json(nullptr)) << "the refused refresh token is deleted";
}

// Every 300 s the owner runs again; a run that is still waiting for its lookups makes a second
// trigger do nothing.
TEST_F(NameRefreshPage, TimerRunsEveryFiveMinutesAndARunningRefreshIsNotDoubled) {
    storeRefreshToken("1//stored");
    company.subRequirements = {{"T1", test::subRequirementRecord("T1", "P1", "D1", "K1")}};
    LedgerState seeded;
    seeded.requests = {request("T1", "active")};
    startOwner(seeded);
    ASSERT_TRUE(test::waitUntil([&] { return state().requests[0].project == "P1"; }, 10000));
    EXPECT_EQ(company.lookedUp.size(), 1u);

    ASSERT_TRUE(runsEnded(1));

    company.subRequirements["T1"] = test::subRequirementRecord("T1", "P2", "D2", "K2");
    // With the server token at hand, a run that starts reaches its lookups at once: it would be
    // in progress now, or over.
    scheduler->advance(299000);
    EXPECT_FALSE(refresh().inProgress());
    EXPECT_EQ(refresh().runsEnded(), 1);
    scheduler->advance(1000);
    EXPECT_TRUE(refresh().inProgress());
    ASSERT_TRUE(test::waitUntil([&] { return state().requests[0].project == "P2"; }, 10000));
    EXPECT_EQ(company.lookedUp.size(), 2u);

    company.lookupDelayMs = 400;
    company.subRequirements["T1"] = test::subRequirementRecord("T1", "P3", "D3", "K3");
    auto* services = owner.services.get();
    services->refreshNames("manual");
    EXPECT_TRUE(services->nameRefresh()->inProgress());
    services->refreshNames("manual");
    bus.emit("cs:refresh-names", Json{{"scope", "auto"}});
    ASSERT_TRUE(test::waitUntil([&] { return state().requests[0].project == "P3"; }, 10000));
    // Start-up, timer, the manual run and the two triggers that came while it was running.
    ASSERT_TRUE(runsEnded(5));
    EXPECT_EQ(company.lookedUp.size(), 3u);
    EXPECT_FALSE(services->nameRefresh()->inProgress());
}

TEST_F(NameRefreshPage, StubConfigurationNeverAsks) {
    storeRefreshToken("1//stored");
    config.apiBaseUrl.clear();
    LedgerState seeded;
    seeded.requests = {request("T1", "active")};
    startOwner(seeded);
    EXPECT_TRUE(owner.services->backend().isStub());
    owner.services->refreshNames("manual");
    ASSERT_TRUE(runsEnded(2)) << "the start-up run and the manual one";
    EXPECT_EQ(state().requests[0].project, "old project");
    EXPECT_TRUE(idp.tokenForms.empty());
}
