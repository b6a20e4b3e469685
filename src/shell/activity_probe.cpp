#include "shell/activity_probe.h"

#include "core/log.h"
#include "shell/timer_type.h"

#include <QThread>
#include <QTimer>

#include <algorithm>
#include <stdexcept>

namespace chronar {

IdleSource chooseIdleSource(const IdleFacts& facts) {
    if (!facts.waylandSession) {
        if (facts.x11Display) {
            return IdleSource::X11ScreenSaver;
        }
        return facts.mutter ? IdleSource::MutterIdleMonitor : IdleSource::None;
    }
    // XWayland's screen-saver extension sees no input to Wayland windows: never asked here.
    if (facts.mutter) {
        return IdleSource::MutterIdleMonitor;
    }
    return facts.extIdleNotify ? IdleSource::ExtIdleNotify : IdleSource::None;
}

const char* idleSourceName(IdleSource source) {
    switch (source) {
    case IdleSource::X11ScreenSaver:
        return "the X11 screen-saver extension";
    case IdleSource::MutterIdleMonitor:
        return "Mutter's idle monitor";
    case IdleSource::ExtIdleNotify:
        return "the compositor's idle notifications";
    case IdleSource::None:
        break;
    }
    return "nothing";
}

void IdleNotifyClock::idled(std::int64_t nowMs) {
    if (!idledAt_) {
        idledAt_ = nowMs;
    }
}

void IdleNotifyClock::resumed() {
    idledAt_.reset();
}

std::uint64_t IdleNotifyClock::idleSeconds(std::int64_t nowMs) const {
    if (!idledAt_) {
        return 0;
    }
    const std::int64_t idleMs = timeoutMs_ + std::max<std::int64_t>(0, nowMs - *idledAt_);
    return static_cast<std::uint64_t>(idleMs / 1000);
}

void AwayClock::setLocked(bool locked, std::int64_t nowMs) {
    if (locked && !locked_) {
        since_ = nowMs;
    }
    locked_ = locked;
}

std::uint64_t AwayClock::awaySeconds(std::int64_t nowMs) const {
    if (!locked_ || nowMs <= since_) {
        return 0;
    }
    return static_cast<std::uint64_t>((nowMs - since_) / 1000);
}

// The probe's thread sets the sensors up (the buses may take a moment to answer) and then only
// listens: D-Bus signals and the compositor's notifications reach the sensors there. The readings
// are taken on the thread that started the probe, by a timer on the same whole second as the
// ledger's tick, so that the program wakes once a second in all.
class ActivityProbe::Thread final : public QThread {
public:
    explicit Thread(ActivityProbe& probe) : probe_(probe) { setObjectName(QStringLiteral("activity-probe")); }

protected:
    void run() override {
        const auto clock = probe_.options_.clock;
        auto sensors = makeActivitySensors(
            probe_.options_.sources,
            [this, clock](bool locked) {
                {
                    std::lock_guard lock(probe_.mutex_);
                    probe_.away_.setLocked(locked, clock());
                }
                Q_EMIT probe_.lockChanged(locked);
            },
            clock);
        // Locked already: the away time counts from now, the earliest moment the probe knows of.
        if (sensors->locked()) {
            {
                std::lock_guard lock(probe_.mutex_);
                probe_.away_.setLocked(true, clock());
            }
            Q_EMIT probe_.lockChanged(true);
        }
        {
            std::lock_guard lock(probe_.mutex_);
            probe_.sensors_ = sensors.get();
        }
        exec();
        {
            std::lock_guard lock(probe_.mutex_);
            probe_.sensors_ = nullptr;
        }
        sensors.reset();
    }

private:
    ActivityProbe& probe_;
};

ActivityProbe::ActivityProbe(EventBus& bus, Options options) : bus_(bus), options_(std::move(options)) {
    if (!options_.clock) {
        options_.clock = [] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now().time_since_epoch())
                .count();
        };
    }
    timer_.setInterval(options_.period);
    timer_.setTimerType(timerTypeFor(static_cast<int>(options_.period.count()), false));
    connect(&timer_, &QTimer::timeout, this, &ActivityProbe::report);
}

ActivityProbe::~ActivityProbe() {
    stop();
}

void ActivityProbe::start() {
    if (thread_) {
        return;
    }
    thread_ = std::make_unique<Thread>(*this);
    thread_->start();
    if (!thread_->isRunning()) {
        thread_.reset();
        throw std::runtime_error("the activity probe's thread could not start");
    }
    timer_.start();
}

void ActivityProbe::stop() {
    timer_.stop();
    if (!thread_) {
        return;
    }
    thread_->quit();
    thread_->wait();
    thread_.reset();
}

void ActivityProbe::report() {
    std::uint64_t idle = 0;
    std::uint64_t away = 0;
    {
        std::lock_guard lock(mutex_);
        if (!sensors_) {
            // Still setting up: nothing to report yet.
            return;
        }
        idle = sensors_->idleSeconds();
        away = away_.awaySeconds(options_.clock());
    }
    // An emit that fails (the bus going away at exit) costs only this pass.
    try {
        bus_.emit(events::kIdleSecs, Json(idle));
    } catch (const std::exception&) {
    }
    try {
        bus_.emit(events::kAwaySecs, Json(away));
    } catch (const std::exception&) {
    }
}

} // namespace chronar
