/*
 * Holds the current ledger state as an immutable shared snapshot and keeps its copies in step over
 * the bus. The owner changes it through actions, ticks and the idle and away readings; each builds
 * a new state and hands it to publish, which swaps the snapshot, tells the listeners and queues a
 * save and a broadcast as asked. A mirror adopts the states it receives and sends its actions to
 * the owner. start() sets the role and, for the owner, loads the stored state before listening for
 * actions.
 */
#include "ledger/ledger_store.h"

#include "core/json.h"

#include "core/log.h"
#include "ledger/clock.h"
#include "ledger/format.h"
#include "ledger/ledger_json.h"

#include <QMetaObject>

#include <cmath>

namespace chronar {

namespace {

// Carries the snapshot pointer together with the way to turn it into JSON; a mirror that gets the
// pointer shares the snapshot without parsing.
Payload statePayload(const LedgerStore::StatePtr& state) {
    return makeValuePayload<LedgerStore::StatePtr>(state,
                                                   [](const LedgerStore::StatePtr& s) { return toJson(*s); });
}

} // namespace

// self_ exists to be watched: weak copies of it expire with the store, which start() relies on
// after its suspension.
LedgerStore::LedgerStore(LedgerStoreEnv env, QObject* parent)
    : QObject(parent), env_(std::move(env)), state_(std::make_shared<const LedgerState>()),
      self_(std::make_shared<LedgerStore*>(this)) {}

// The callbacks capture `this`, so they are released first. A waiting save is cancelled, not
// carried out; unload() is what writes it.
LedgerStore::~LedgerStore() {
    subscriptions_.clear();
    if (env_.scheduler) {
        for (auto id : timers_) {
            env_.scheduler->cancel(id);
        }
        if (pendingSave_) {
            env_.scheduler->cancel(*pendingSave_);
        }
    }
}

void LedgerStore::adopt(StatePtr state) {
    // Swapped before notifying, so a listener that reads the store sees the new state.
    state_ = std::move(state);
    listeners_.notify(state_);
}

void LedgerStore::publish(LedgerState next, PublishOptions options) {
    adopt(std::make_shared<const LedgerState>(std::move(next)));
    // A mirror stops here; otherwise it would save and broadcast what it had just received.
    if (role_ != Role::Owner) {
        return;
    }
    if (options.persist) {
        scheduleSave();
    }
    if (options.broadcast) {
        queueBroadcast();
    }
}

void LedgerStore::queueBroadcast() {
    // Several publishes in one run of work share a single broadcast.
    if (!env_.bus || broadcastQueued_) {
        return;
    }
    broadcastQueued_ = true;
    // Posted, so it runs once the current run of work is over and carries the state of that moment.
    QMetaObject::invokeMethod(
        this, [this] { broadcastNow(); }, Qt::QueuedConnection);
}

void LedgerStore::broadcastNow() {
    // Cleared before sending, so a change made by a receiver can queue the next broadcast.
    broadcastQueued_ = false;
    if (env_.bus) {
        env_.bus->emit(events::kState, statePayload(state_));
    }
}

void LedgerStore::scheduleSave() {
    if (!env_.scheduler || !env_.save) {
        return;
    }
    // Each request restarts the wait, so a burst of changes ends in one save.
    if (pendingSave_) {
        env_.scheduler->cancel(*pendingSave_);
    }
    pendingSave_ = env_.scheduler->after(kSaveDebounceMs, [this] {
        pendingSave_.reset();
        saveNow();
    });
}

void LedgerStore::saveNow() {
    if (!env_.save) {
        return;
    }
    // Written out, a number that is not finite becomes null and the whole state unreadable: the
    // last good copies are kept instead.
    if (auto where = nonFiniteNumber(*state_)) {
        // Logged once per spell of bad values; a state that passes the check re-arms the message.
        if (!saveRefusalLogged_) {
            log::ui.error("the ledger state is not saved: {} is not a finite number; the last saved copies "
                          "are kept",
                          *where);
            saveRefusalLogged_ = true;
        }
        return;
    }
    saveRefusalLogged_ = false;
    env_.save(*state_);
}

void LedgerStore::unload() {
    // Before start() has finished, the state may still be the empty initial one, which must not
    // overwrite the stored ledger.
    if (role_ != Role::Owner || !started_) {
        return;
    }
    if (pendingSave_ && env_.scheduler) {
        env_.scheduler->cancel(*pendingSave_);
        pendingSave_.reset();
    }
    saveNow();
}

void LedgerStore::dispatch(const std::string& name, Json args) {
    if (args.is_null()) {
        args = Json::object();
    }
    // The owner acts at once; a mirror only sends, and its own state changes when the owner's
    // broadcast arrives.
    if (role_ == Role::Owner) {
        runAction(name, args);
        return;
    }
    if (env_.bus) {
        env_.bus->emit(events::kAction, Json{{"name", name}, {"args", std::move(args)}});
    }
}

void LedgerStore::runAction(const std::string& name, const Json& args) {
    if (name == "tick") {
        tick();
        return;
    }
    ActionContext context{todayKey(), nowMs(), [] { return newRequestId(); }};
    ActionOutcome outcome = applyAction(*state_, name, args, context);
    if (outcome.refused) {
        log::ui.warn("action {} refused: it would leave {} without a finite value", name, *outcome.refused);
    }
    // The live counters are kept outside the snapshot, so an action has to ask for their reset
    // separately.
    if (outcome.resetLiveIdle) {
        liveIdle_ = 0;
    }
    if (outcome.resetLiveAway) {
        liveAway_ = 0;
    }
    if (outcome.state) {
        publish(std::move(*outcome.state), {outcome.persist, true});
    }
}

void LedgerStore::tick() {
    if (auto next = tickState(*state_, todayKey())) {
        // Not saved at once; the periodic save picks it up.
        publish(std::move(*next), {false, true});
    }
}

void LedgerStore::commitIdleDays(const DayTotals& days) {
    dispatch("commitIdleDays", {{"days", toJson(days)}});
}

void LedgerStore::commitAwayDays(const DayTotals& days) {
    dispatch("commitAwayDays", {{"days", toJson(days)}});
}

// Books the whole run on the day it ends, even if it began before midnight. The total grows and
// idleLive clears in one snapshot, so no listener sees the time twice.
void LedgerStore::bookIdleRun() {
    LedgerState next = *state_;
    next.idleDays[todayKey()] += liveIdle_;
    next.idleLive = 0;
    liveIdle_ = 0;
    publish(std::move(next), {false, true});
}

void LedgerStore::takeIdleReading(double seconds) {
    if (role_ != Role::Owner) {
        return;
    }
    if (state_->paused) {
        if (liveIdle_ > 0) {
            bookIdleRun();
        }
        return;
    }
    // While the computer is away its time is not collected at all; counting the same minutes as
    // idle too would take them off the requests a second time.
    if (state_->away) {
        return;
    }
    const double threshold = env_.idleThresholdSeconds ? env_.idleThresholdSeconds() : 1200.0;
    if (seconds >= threshold) {
        // A reading is the length of the run so far, so it replaces the last one. With a threshold
        // of 1200, the readings 1250, 1310 and 3 book 1310. Rounding avoids publishing changes
        // below a second.
        liveIdle_ = std::round(seconds);
        if (state_->idleLive != liveIdle_) {
            LedgerState next = *state_;
            next.idleLive = liveIdle_;
            publish(std::move(next), {false, true});
        }
        return;
    }
    if (liveIdle_ > 0) {
        bookIdleRun();
    }
}

void LedgerStore::takeAwayReading(double seconds) {
    if (role_ != Role::Owner) {
        return;
    }
    if (state_->paused) {
        // Pausing drops a running away time, while a running idle time is booked.
        liveAway_ = 0;
        if (state_->away) {
            LedgerState next = *state_;
            next.away = false;
            publish(std::move(next), {false, true});
        }
        return;
    }
    if (seconds > 0) {
        // Later readings only update the counter; the state is published when the away time begins
        // and ends. 300, 900 and then 0 book 900.
        liveAway_ = seconds;
        if (!state_->away) {
            liveIdle_ = 0;
            LedgerState next = *state_;
            next.away = true;
            next.idleLive = 0;
            publish(std::move(next), {false, true});
        }
        return;
    }
    if (state_->away) {
        LedgerState next = *state_;
        next.awayDays[todayKey()] += liveAway_;
        next.away = false;
        liveAway_ = 0;
        publish(std::move(next), {false, true});
    }
}

QCoro::Task<void> LedgerStore::start(Role role) {
    role_ = role;
    if (role == Role::Mirror) {
        started_ = true;
        if (env_.bus) {
            // Subscribed before the request goes out, so the answer cannot be missed.
            subscriptions_.push_back(env_.bus->listen(events::kState, [this](const Payload& payload) {
                if (const auto* shared = payloadValue<StatePtr>(payload)) {
                    adopt(*shared);
                } else {
                    adopt(std::make_shared<const LedgerState>(ledgerStateFromJson(payload->json())));
                }
            }));
            env_.bus->emit(events::kRequest, Json::object());
        }
        co_return;
    }

    // Keep the store reachable across the suspension: the page may go away while we load.
    std::weak_ptr<LedgerStore*> weak = self_;
    LoadedLedger loaded;
    if (env_.load) {
        loaded = co_await env_.load();
    }
    // `this` may be gone after the suspension, so no member is touched before this check.
    if (weak.expired()) {
        co_return;
    }
    if (loaded.state) {
        LedgerState state = std::move(*loaded.state);
        // Idle and away bookkeeping starts afresh with each load.
        state.idleDays.clear();
        state.idleLive = 0;
        state.awayDays.clear();
        state.away = false;
        // Just read, so there is nothing to save; the broadcast is queued at the end.
        publish(std::move(state), {false, false});
    }
    if (loaded.notice) {
        loaded.notice();
    }
    // Listening starts after the load, or an early action would be overwritten by the loaded
    // state.
    if (env_.bus) {
        subscriptions_.push_back(env_.bus->listen(events::kAction, [this](const Payload& payload) {
            const Json& message = payload->json();
            const auto name = textField(message, "name");
            if (!name) {
                return;
            }
            const Json* args = jsonMember(message, "args");
            runAction(*name, args ? *args : Json::object());
        }));
        subscriptions_.push_back(
            env_.bus->listen(events::kRequest, [this](const Payload&) { queueBroadcast(); }));
        subscriptions_.push_back(env_.bus->listen(events::kIdleSecs, [this](const Payload& payload) {
            if (payload->json().is_number()) {
                takeIdleReading(payload->json().get<double>());
            }
        }));
        subscriptions_.push_back(env_.bus->listen(events::kAwaySecs, [this](const Payload& payload) {
            if (payload->json().is_number()) {
                takeAwayReading(payload->json().get<double>());
            }
        }));
        subscriptions_.push_back(env_.bus->listen(events::kRefreshNames, [this](const Payload& payload) {
            Q_EMIT namesRefreshRequested(textOr(payload->json(), "scope", "manual"));
        }));
    }
    if (env_.scheduler) {
        timers_.push_back(env_.scheduler->every(kTickMs, [this] { tick(); }));
        // Goes through the same delay as other saves and replaces one that is waiting.
        timers_.push_back(env_.scheduler->every(kSaveEveryMs, [this] { scheduleSave(); }));
        timers_.push_back(
            env_.scheduler->every(kNameRefreshEveryMs, [this] { Q_EMIT namesRefreshRequested("auto"); }));
    }
    // From here on unload() may write.
    started_ = true;
    queueBroadcast();
    Q_EMIT namesRefreshRequested("auto");
    Q_EMIT startFinished();
}

} // namespace chronar
