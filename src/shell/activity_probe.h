// The activity probe: once a second it reports how long the user has not touched keyboard or mouse
// ("idle-secs") and how long the session has been locked ("away-secs", 0 while the user is present).
// The sensors are set up and hear the session's signals on a thread of their own; the readings are
// taken on the starting thread's whole-second wake-up, the one the ledger's tick uses too.
#pragma once

#include "shell/event_bus.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QThread;

namespace chronar {

// Where the readings come from. An empty address or display means "not there": that reading stays 0.
struct ActivitySources {
    QString systemBus;  // logind's LockedHint
    QString sessionBus; // org.freedesktop.ScreenSaver, and Mutter's idle time
    QString x11Display; // the screen-saver extension's idle time, on X11 sessions only
    // A Wayland session (its compositor's idle notifications, or Mutter's), in which the X11
    // display is XWayland's and sees only input to X11 windows.
    bool waylandSession = false;
    QString waylandDisplay{}; // empty: libwayland's default
};

// The sources of this session: $DBUS_SYSTEM_BUS_ADDRESS (else the standard system socket),
// $DBUS_SESSION_BUS_ADDRESS (else $XDG_RUNTIME_DIR/bus when it exists), $DISPLAY, $WAYLAND_DISPLAY;
// a Wayland session when $WAYLAND_DISPLAY is set or $XDG_SESSION_TYPE is "wayland".
ActivitySources sessionActivitySources();

// Where the idle time comes from.
enum class IdleSource { X11ScreenSaver, MutterIdleMonitor, ExtIdleNotify, None };

// What the probe finds at start.
struct IdleFacts {
    bool waylandSession = false;
    bool x11Display = false;    // a display that answers with the screen-saver extension
    bool mutter = false;        // org.gnome.Mutter.IdleMonitor answers on the session bus
    bool extIdleNotify = false; // the compositor offers ext_idle_notifier_v1 (and a seat)
};

// The source for these facts: on X11 the screen-saver extension (Mutter without a display); on
// Wayland never the extension, but Mutter, else the compositor's idle notifications.
IdleSource chooseIdleSource(const IdleFacts& facts);

const char* idleSourceName(IdleSource source);

// The platform part, created on the probe's thread, where its signals arrive.
class ActivitySensors {
public:
    virtual ~ActivitySensors() = default;
    // Whole seconds since the last input; 0 when nothing answers. Called on the thread that
    // started the probe, once a second, and never blocks it.
    virtual std::uint64_t idleSeconds() = 0;
    // Whether the session is locked now.
    virtual bool locked() const = 0;
    // The idle source chosen at start.
    virtual IdleSource idleSource() const = 0;
};

// `lockChanged` is called on the probe's thread as soon as the session is locked or unlocked;
// `clock` gives monotonic milliseconds.
std::unique_ptr<ActivitySensors> makeActivitySensors(const ActivitySources& sources,
                                                     std::function<void(bool locked)> lockChanged,
                                                     std::function<std::int64_t()> clock);

// Idle time from a compositor's idle notifications, which say only "idle for the timeout now" and
// "input again": the idle time counts from the first plus the timeout, and is 0 after the second.
class IdleNotifyClock {
public:
    explicit IdleNotifyClock(std::int64_t timeoutMs) : timeoutMs_(timeoutMs) {}
    void idled(std::int64_t nowMs);
    void resumed();
    std::uint64_t idleSeconds(std::int64_t nowMs) const;

private:
    std::int64_t timeoutMs_;
    std::optional<std::int64_t> idledAt_;
};

// Away time from lock changes: counted from the moment the session became locked.
class AwayClock {
public:
    void setLocked(bool locked, std::int64_t nowMs);
    std::uint64_t awaySeconds(std::int64_t nowMs) const;

private:
    bool locked_ = false;
    std::int64_t since_ = 0;
};

class ActivityProbe : public QObject {
    Q_OBJECT
public:
    struct Options {
        ActivitySources sources = sessionActivitySources();
        std::chrono::milliseconds period{1000};
        // Monotonic milliseconds; tests move it by hand. Read on both threads.
        std::function<std::int64_t()> clock;
    };

    ActivityProbe(EventBus& bus, Options options);
    ~ActivityProbe() override;
    ActivityProbe(const ActivityProbe&) = delete;
    ActivityProbe& operator=(const ActivityProbe&) = delete;

    // Starts the sensors' thread and the readings; the first report comes with the first whole
    // period after the sensors are set up. Throws when the thread can't run.
    void start();
    // Stops the readings and the thread, and waits for it.
    void stop();

Q_SIGNALS:
    // The session was locked or unlocked (emitted on the probe's thread).
    void lockChanged(bool locked);

private:
    class Thread;
    void report();

    EventBus& bus_;
    Options options_;
    QTimer timer_;
    std::unique_ptr<Thread> thread_;
    // Shared with the sensors' thread.
    std::mutex mutex_;
    ActivitySensors* sensors_ = nullptr;
    AwayClock away_;
};

} // namespace chronar
