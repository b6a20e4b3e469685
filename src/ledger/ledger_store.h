// The ledger store of one window: holds the current ledger state, tells its views of every new
// state, and carries out the ledger actions. The owner window's store loads, ticks, saves and
// broadcasts; the other windows' stores mirror the owner's broadcasts and forward their actions.
#pragma once

#include "ledger/actions.h"
#include "ledger/listeners.h"
#include "ledger/records.h"
#include "ledger/scheduler.h"
#include "shell/event_bus.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace chronar {

enum class Role { Owner, Mirror };

struct PublishOptions {
    bool persist = true;
    bool broadcast = true;
};

// What the owner's start gets from storage.
struct LoadedLedger {
    std::optional<LedgerState> state;
    // Gives the recovery notice when the load needed one; empty otherwise.
    std::function<void()> notice;
};

struct LedgerStoreEnv {
    // Null outside the native shell: no events are sent or received.
    EventBus* bus = nullptr;
    Scheduler* scheduler = nullptr;
    // Owner only: where the state comes from and goes to.
    std::function<QCoro::Task<LoadedLedger>()> load;
    std::function<void(const LedgerState&)> save;
    // The idle threshold in seconds, read at every idle reading.
    std::function<double()> idleThresholdSeconds;
};

class LedgerStore : public QObject {
    Q_OBJECT
public:
    using StatePtr = std::shared_ptr<const LedgerState>;
    using Listener = std::function<void(const StatePtr&)>;

    static constexpr int kTickMs = 1000;
    static constexpr int kSaveDebounceMs = 400;
    static constexpr int kSaveEveryMs = 10000;
    static constexpr int kNameRefreshEveryMs = 300000;

    explicit LedgerStore(LedgerStoreEnv env, QObject* parent = nullptr);
    ~LedgerStore() override;

    Role role() const { return role_; }
    const LedgerState& state() const { return *state_; }
    StatePtr statePtr() const { return state_; }
    bool started() const { return started_; }

    [[nodiscard]] ScopedSubscription subscribe(Listener listener) {
        return listeners_.add(std::move(listener));
    }

    // The one way the state changes.
    void publish(LedgerState next, PublishOptions options = {});
    // Owner: runs the action now. Mirror: sends it to the owner as "cs:action".
    void dispatch(const std::string& name, Json args = Json::object());

    // The start sequence of the window's store; resolves when it has finished.
    QCoro::Task<void> start(Role role);
    // The page is going away: the owner saves the current state at once.
    void unload();

    // Owner: the activity probe's readings.
    void takeIdleReading(double seconds);
    void takeAwayReading(double seconds);
    double liveIdle() const { return liveIdle_; }
    double liveAway() const { return liveAway_; }

    // One convenience call per action.
    void togglePause() { dispatch("togglePause"); }
    void snooze(double minutes) { dispatch("snooze", {{"minutes", minutes}}); }
    void pauseRow(const std::string& id) { dispatch("pauseRow", {{"id", id}}); }
    void resumeRow(const std::string& id) { dispatch("resumeRow", {{"id", id}}); }
    void soloRow(const std::string& id) { dispatch("soloRow", {{"id", id}}); }
    void setAbsolute(const std::string& id, double seconds) {
        dispatch("setAbsolute", {{"id", id}, {"seconds", seconds}});
    }
    void redistribute(const std::string& id, double share) {
        dispatch("redistribute", {{"id", id}, {"share", share}});
    }
    void redistributePair(const std::string& idA, const std::string& idB, double heldA, double heldB) {
        dispatch("redistributePair", {{"idA", idA}, {"idB", idB}, {"heldA", heldA}, {"heldB", heldB}});
    }
    void toggleDay(const std::string& id, const std::string& date) {
        dispatch("toggleDay", {{"id", id}, {"date", date}});
    }
    void adjustDayWeight(const std::string& id, const std::string& date, double delta) {
        dispatch("adjustDayWeight", {{"id", id}, {"date", date}, {"delta", delta}});
    }
    void equalizeDays(const std::string& id) { dispatch("equalizeDays", {{"id", id}}); }
    void applyIdle(double amount) { dispatch("applyIdle", {{"amount", amount}}); }
    void dismissIdle() { dispatch("dismissIdle"); }
    void commitIdleDays(const DayTotals& days);
    void applyAway(double amount) { dispatch("applyAway", {{"amount", amount}}); }
    void dismissAway() { dispatch("dismissAway"); }
    void commitAwayDays(const DayTotals& days);
    void commitSingle(const std::string& id, double amount, const std::string& mode) {
        dispatch("commitSingle", {{"id", id}, {"amount", amount}, {"mode", mode}});
    }
    void activate(const std::string& tno) { dispatch("activate", {{"tno", tno}}); }
    void soloActivate(const std::string& tno) { dispatch("soloActivate", {{"tno", tno}}); }
    void removeByTno(const std::string& tno) { dispatch("removeByTno", {{"tno", tno}}); }

Q_SIGNALS:
    // The owner's start has finished (links may be handled from now on).
    void startFinished();
    // Owner: the request names should be read again from the server, with the scope ("auto" at
    // start and every 300 s, or what "cs:refresh-names" asked for). Whoever runs the refresh listens.
    void namesRefreshRequested(const std::string& scope);

private:
    void runAction(const std::string& name, const Json& args);
    void tick();
    void scheduleSave();
    void saveNow();
    void queueBroadcast();
    void broadcastNow();
    void adopt(StatePtr state);
    void bookIdleRun();

    LedgerStoreEnv env_;
    Role role_ = Role::Owner;
    bool started_ = false;
    StatePtr state_;
    Listeners<StatePtr> listeners_;
    std::shared_ptr<LedgerStore*> self_;

    bool broadcastQueued_ = false;
    // A state that could not be read again is never saved; the refusal is logged once in a row.
    bool saveRefusalLogged_ = false;
    std::optional<Scheduler::Id> pendingSave_;
    std::vector<Scheduler::Id> timers_;
    std::vector<EventBus::Subscription> subscriptions_;
    double liveIdle_ = 0;
    double liveAway_ = 0;
};

} // namespace chronar
