/*
 * Carries named events from emit to their listeners through a queue that the event loop drains, so
 * emit itself calls no listener. The mutex guards the queue and the posted flag but not the
 * listener lists, so listen and a subscription's reset belong on the bus's own thread. A
 * subscription shares its entry with the bus and reaches the bus through a weak handle, so either
 * may go first.
 */
#include "shell/event_bus.h"

#include <QMetaObject>

#include <algorithm>

namespace chronar {

const Json& EventPayload::json() const {
    // The JSON form is made at the first request and then shared; simultaneous callers wait for
    // that one run. If makeJson throws, the next call tries again.
    std::call_once(jsonOnce_, [this] { json_ = makeJson(); });
    return json_;
}

EventBus::Subscription& EventBus::Subscription::operator=(Subscription&& other) noexcept {
    // Assigning over a live subscription cancels the old one first; without this test, assigning
    // one to itself would cancel it.
    if (this != &other) {
        reset();
        bus_ = std::move(other.bus_);
        name_ = std::move(other.name_);
        entry_ = std::move(other.entry_);
    }
    return *this;
}

void EventBus::Subscription::reset() {
    if (!entry_) {
        return;
    }
    // The flag goes down as well as the entry leaving the list, because drain may be walking a
    // snapshot that still holds it.
    entry_->active = false;
    if (auto bus = bus_.lock()) {
        (*bus)->removeEntry(name_, entry_);
    }
    entry_.reset();
    bus_.reset();
}

EventBus::EventBus(QObject* parent) : QObject(parent), self_(std::make_shared<EventBus*>(this)) {}

EventBus::~EventBus() {
    // Cut before the members are destroyed: a subscription owned by a handler in listeners_ then
    // finds no bus and leaves the list alone.
    self_.reset();
}

EventBus::Subscription EventBus::listen(const std::string& name, Handler handler) {
    auto entry = std::make_shared<Subscription::Entry>();
    entry->handler = std::move(handler);
    listeners_[name].push_back(entry);
    return Subscription(self_, name, entry);
}

void EventBus::removeEntry(const std::string& name, const std::shared_ptr<Subscription::Entry>& entry) {
    auto it = listeners_.find(name);
    if (it == listeners_.end()) {
        return;
    }
    auto& list = it->second;
    list.erase(std::remove(list.begin(), list.end(), entry), list.end());
    if (list.empty()) {
        listeners_.erase(it);
    }
}

void EventBus::emit(const std::string& name, Payload payload) {
    if (!payload) {
        payload = makePayload(nullptr);
    }
    bool post = false;
    {
        std::lock_guard lock(queueMutex_);
        queue_.push_back({name, std::move(payload)});
        if (!drainPosted_) {
            // One posted drain serves everything queued before it runs: three quick emits post one
            // call, not three.
            drainPosted_ = true;
            post = true;
        }
    }
    if (post) {
        QMetaObject::invokeMethod(
            this, [this] { drain(); }, Qt::QueuedConnection);
    }
}

void EventBus::drain() {
    // Deliver what was queued up to now; events emitted by the listeners go to the next run, so a
    // chatty listener never starves the rest of the event loop.
    std::deque<Queued> batch;
    {
        std::lock_guard lock(queueMutex_);
        batch.swap(queue_);
        // Cleared under the same lock as the swap: an event is either in this batch, or its emit
        // sees false and posts another drain.
        drainPosted_ = false;
    }
    for (auto& next : batch) {
        auto it = listeners_.find(next.name);
        if (it == listeners_.end()) {
            continue; // nobody listens: the event is dropped
        }
        // A listener may subscribe or unsubscribe while we deliver; work on a snapshot and skip
        // entries that were cancelled meanwhile.
        const auto snapshot = it->second;
        for (const auto& entry : snapshot) {
            if (entry->active) {
                entry->handler(next.payload);
            }
        }
    }
}

const std::vector<EventSpec>& eventTable() {
    static const std::vector<EventSpec> table = {
        {events::kState, "the ledger state, from the owner after every published change"},
        {events::kAction, "{name, args}: a ledger action for the owner"},
        {events::kRequest, "{}: a mirror that started asks the owner for the state"},
        {events::kRefreshNames, "{scope}: the owner refreshes the request names"},
        {events::kSettings, "the settings record, from the window that changed it"},
        {events::kOverlayReapply, "null: the overlays place themselves again"},
        {events::kResetPositions, "null: the tray's reset item"},
        {events::kDisplaysChanged, "null: a display was added, removed or changed"},
        {events::kIdleSecs, "integer: seconds since the last input, once a second"},
        {events::kAwaySecs, "integer: seconds away (0 while present), once a second"},
        {events::kOpenAdd, "null: opens the add window"},
        {events::kOpenSend, "null: opens the send window"},
        {events::kOpenFinish, "{id}: opens the finish window for a request"},
    };
    return table;
}

} // namespace chronar
