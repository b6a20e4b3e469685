/*
 * Runs callbacks on QTimer objects, kept in a map by id from start until they are cancelled or,
 * for single shots, until they fire.
 */
#include "ledger/scheduler.h"

#include "shell/timer_type.h"

#include <QTimer>

namespace chronar {

QtScheduler::~QtScheduler() {
    for (auto& [id, timer] : timers_) {
        delete timer;
    }
}

Scheduler::Id QtScheduler::start(int ms, bool once, std::function<void()> fn) {
    const Id id = next_++;
    auto* timer = new QTimer(this);
    timer->setSingleShot(once);
    timer->setTimerType(timerTypeFor(ms, once));
    timer->setInterval(ms);
    QObject::connect(timer, &QTimer::timeout, this, [this, id, once, fn = std::move(fn)] {
        // A single shot leaves the map before its callback runs, so the callback may cancel its
        // own id without effect.
        if (once) {
            cancel(id);
        }
        fn();
    });
    timers_[id] = timer;
    timer->start();
    return id;
}

Scheduler::Id QtScheduler::after(int ms, std::function<void()> fn) {
    return start(ms, true, std::move(fn));
}

Scheduler::Id QtScheduler::every(int ms, std::function<void()> fn) {
    return start(ms, false, std::move(fn));
}

void QtScheduler::cancel(Id id) {
    auto it = timers_.find(id);
    if (it == timers_.end()) {
        return;
    }
    it->second->stop();
    // Deletion is deferred because cancel can run inside this timer's own timeout signal.
    it->second->deleteLater();
    timers_.erase(it);
}

} // namespace chronar
