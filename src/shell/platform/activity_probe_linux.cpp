// The activity probe's readings on Linux: idle time from the X11 screen-saver extension on X11
// sessions, on Wayland sessions from Mutter's idle monitor (GNOME) or from the compositor's
// ext-idle-notify-v1 notifications (KDE Plasma, wlroots-based compositors); locking from logind's
// LockedHint of this session and from org.freedesktop.ScreenSaver.
#include "shell/activity_probe.h"

#include "core/log.h"
#include "shell/platform/wayland_idle.h"
#include "shell/platform/x11_idle.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QFileInfo>
#include <QObject>
#include <QSocketNotifier>
#include <QVariantMap>

#include <unistd.h>

#include <atomic>
#include <mutex>

namespace chronar {

namespace {

const QString kLogindService = QStringLiteral("org.freedesktop.login1");
const QString kLogindPath = QStringLiteral("/org/freedesktop/login1");
const QString kLogindManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString kLogindSession = QStringLiteral("org.freedesktop.login1.Session");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kScreenSaver = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kScreenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");
// GNOME's own screen saver, asked only where logind tells nothing of the lock.
const QString kGnomeScreenSaver = QStringLiteral("org.gnome.ScreenSaver");
// Serves as both the bus name and the interface name in the call that watchScreenSaver() builds.
const QString kMutterService = QStringLiteral("org.gnome.Mutter.IdleMonitor");
const QString kMutterPath = QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core");

// Calls made once at start may wait a little; the one made every second must not.
constexpr int kSetupCallTimeoutMs = 2000;
// Bounds how long refreshMutter() can hold up the sensors' thread; a reply that takes longer
// counts as none and stores 0.
constexpr int kIdleCallTimeoutMs = 250;
// The compositor says "idle" after this much time without input; the idle time counts on from there.
constexpr std::uint32_t kIdleNotifyTimeoutMs = 1000;

// An error reply, a reply without arguments and an argument of another type all end as nullopt,
// the last because the conversion then yields an empty path.
std::optional<QString> objectPathReply(const QDBusMessage& reply) {
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
        const QString path = reply.arguments().constFirst().value<QDBusObjectPath>().path();
        if (!path.isEmpty()) {
            return path;
        }
    }
    return std::nullopt;
}

// Takes idle time from one source, chosen once in the constructor, and the lock state from three
// flags that D-Bus signals keep current. Signals, queued refreshes and the Wayland socket are
// handled on the thread this object lives on, which therefore needs a running event loop. Idle
// readings may be taken from another thread, so the values they share with the handlers are atomic
// or guarded by waylandMutex_.
class LinuxSensors final : public QObject, public ActivitySensors {
    Q_OBJECT
public:
    // The order of the steps matters. logind comes before the session bus, because
    // watchScreenSaver() looks at logindHint_; watchScreenSaver() comes before mutterAnswers(),
    // because it builds the message that one sends; the Wayland notifier comes last, being tried
    // only if Mutter gave no answer. The address of this object in the connection names keeps two
    // probes in one process from sharing, and closing, the same connection.
    LinuxSensors(const ActivitySources& sources, std::function<void(bool)> lockChanged,
                 std::function<std::int64_t()> clock)
        : lockChanged_(std::move(lockChanged)), clock_(std::move(clock)),
          systemName_(QStringLiteral("chronar-probe-system-%1").arg(reinterpret_cast<quintptr>(this))),
          sessionName_(QStringLiteral("chronar-probe-session-%1").arg(reinterpret_cast<quintptr>(this))) {
        IdleFacts facts;
        facts.waylandSession = sources.waylandSession;
        // On a Wayland session the display is XWayland's: its extension would call a user typing
        // in a Wayland window idle, so it isn't even opened.
        if (!sources.waylandSession && !sources.x11Display.isEmpty()) {
            x11_ = X11IdleReader::open(sources.x11Display.toStdString());
            // The facts record what really opened or answered, not what the environment promised.
            facts.x11Display = x11_ != nullptr;
        }
        if (!sources.systemBus.isEmpty()) {
            system_ = QDBusConnection::connectToBus(sources.systemBus, systemName_);
            if (system_->isConnected()) {
                watchLogind();
            }
        }
        if (!sources.sessionBus.isEmpty()) {
            session_ = QDBusConnection::connectToBus(sources.sessionBus, sessionName_);
            if (session_->isConnected()) {
                watchScreenSaver();
                // With the X11 extension open, Mutter isn't asked, which spares start-up another
                // blocking call.
                if (!facts.x11Display) {
                    facts.mutter = mutterAnswers();
                }
            }
        }
        if (sources.waylandSession && !facts.mutter) {
            wayland_ = WaylandIdleNotifier::open(sources.waylandDisplay.toStdString(), kIdleNotifyTimeoutMs,
                                                 std::chrono::milliseconds(kSetupCallTimeoutMs),
                                                 [this](bool idle) { idleChanged(idle); });
            facts.extIdleNotify = wayland_ != nullptr;
        }
        idleSource_ = chooseIdleSource(facts);
        // Sources that lost are released here. idleSeconds() and the notifier below use x11_ and
        // wayland_ without a null check, so a source may be chosen only if its fact is true.
        if (idleSource_ != IdleSource::X11ScreenSaver) {
            x11_.reset();
        }
        if (idleSource_ == IdleSource::ExtIdleNotify) {
            // The event loop then calls readWayland() when the compositor has sent something, so
            // no thread has to wait on the socket.
            waylandWatch_ = std::make_unique<QSocketNotifier>(wayland_->fd(), QSocketNotifier::Read);
            QObject::connect(waylandWatch_.get(), &QSocketNotifier::activated, this,
                             [this] { readWayland(); });
        } else {
            wayland_.reset();
        }
        log::shell.info("activity probe: {} session, idle from {}{}, lock from {}{}",
                        sources.waylandSession ? "Wayland" : "X11", idleSourceName(idleSource_),
                        idleSource_ == IdleSource::None ? " (idle stays 0)" : "",
                        sessionPath_.isEmpty() ? "no logind session" : "logind " + sessionPath_.toStdString(),
                        session_ && session_->isConnected() ? " and the screen saver" : "");
    }

    // Our own handle goes first, then the name is dropped from Qt's list of connections; a handle
    // still held would keep the connection open.
    ~LinuxSensors() override {
        if (system_) {
            system_.reset();
            QDBusConnection::disconnectFromBus(systemName_);
        }
        if (session_) {
            session_.reset();
            QDBusConnection::disconnectFromBus(sessionName_);
        }
    }

    // Whole seconds, rounded down: 1999 ms gives 1. A reading that fails counts as 0, as if the
    // user were active.
    std::uint64_t idleSeconds() override {
        switch (idleSource_) {
        case IdleSource::X11ScreenSaver:
            if (auto ms = x11_->idleMs()) {
                return *ms / 1000;
            }
            return 0;
        case IdleSource::MutterIdleMonitor:
            // The answer asked for a second ago; the next one is asked on the sensors' thread, so
            // the caller never waits for the bus.
            QMetaObject::invokeMethod(
                this, [this] { refreshMutter(); }, Qt::QueuedConnection);
            // Until a refresh has run this is the value mutterAnswers() stored at start; after a
            // failed refresh it is 0. A refresh still queued when this object is destroyed is
            // dropped, since it is bound to it.
            return mutterIdleMs_.load() / 1000;
        case IdleSource::ExtIdleNotify: {
            // The notifications are read on the sensors' thread as they come.
            std::lock_guard lock(waylandMutex_);
            // The clock is read at the time of the call, so the idle time can grow between two
            // notifications.
            return waylandGone_ ? 0 : idleNotify_.idleSeconds(clock_());
        }
        case IdleSource::None:
            break;
        }
        return 0;
    }

    // One flag is enough. If logind reports unlocked while a screen saver is still active, the
    // session still counts as locked.
    bool locked() const override { return logindLocked_ || screenSaverActive_ || gnomeScreenSaverActive_; }

    IdleSource idleSource() const override { return idleSource_; }

private Q_SLOTS:
    // Connected in watchLogind() by its signature as text, so a changed name or parameter list
    // still compiles and fails only when the connection is made. Signals about other interfaces of
    // the session object arrive here too and are dropped.
    void sessionPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                  const QStringList& invalidated) {
        if (interface != kLogindSession) {
            return;
        }
        if (auto it = changed.find(QStringLiteral("LockedHint")); it != changed.end()) {
            setLogindLocked(it->toBool());
        } else if (invalidated.contains(QStringLiteral("LockedHint"))) {
            // An invalidated property comes without its value, so it has to be fetched with a
            // blocking call; no answer counts as unlocked.
            setLogindLocked(readLockedHint().value_or(false));
        }
    }

    void screenSaverActiveChanged(bool active) {
        // Goes through update() so that the callback hears of the combined state, not of this flag
        // alone.
        update([&] { screenSaverActive_ = active; });
    }

    void gnomeScreenSaverActiveChanged(bool active) {
        update([&] { gnomeScreenSaverActive_ = active; });
    }

private:
    // This process's session; else the session logind picks for the caller ("auto").
    std::optional<QString> currentSession() {
        // A process started by the per-user service manager may belong to no session, in which
        // case this lookup fails and the second one decides. When neither is answered, start-up
        // waits for both timeouts, up to 4 seconds.
        QDBusMessage byPid = QDBusMessage::createMethodCall(kLogindService, kLogindPath, kLogindManager,
                                                            QStringLiteral("GetSessionByPID"));
        // The method takes an unsigned 32-bit number, and the C++ type decides what is sent; a
        // plain pid_t would go out as a signed one and not match.
        byPid << static_cast<quint32>(::getpid());
        if (auto path = objectPathReply(system_->call(byPid, QDBus::Block, kSetupCallTimeoutMs))) {
            return path;
        }
        QDBusMessage byName = QDBusMessage::createMethodCall(kLogindService, kLogindPath, kLogindManager,
                                                             QStringLiteral("GetSession"));
        byName << QStringLiteral("auto");
        return objectPathReply(system_->call(byName, QDBus::Block, kSetupCallTimeoutMs));
    }

    // Needs sessionPath_ to be set. nullopt means that logind gave no answer, which watchLogind()
    // keeps apart from an answer of unlocked.
    std::optional<bool> readLockedHint() {
        QDBusMessage get =
            QDBusMessage::createMethodCall(kLogindService, sessionPath_, kProperties, QStringLiteral("Get"));
        get << kLogindSession << QStringLiteral("LockedHint");
        const QDBusMessage reply = system_->call(get, QDBus::Block, kSetupCallTimeoutMs);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            return std::nullopt;
        }
        // Properties.Get wraps its value in a D-Bus variant, so there are two layers to take off
        // before the bool.
        return reply.arguments().constFirst().value<QDBusVariant>().variant().toBool();
    }

    void watchLogind() {
        const auto path = currentSession();
        // Without a session sessionPath_ stays empty and logindHint_ false, which makes
        // watchScreenSaver() listen to GNOME's screen saver as well.
        if (!path) {
            return;
        }
        sessionPath_ = *path;
        // Listen first, then read, so that a change in between isn't lost.
        system_->connect(kLogindService, sessionPath_, kProperties, QStringLiteral("PropertiesChanged"), this,
                         SLOT(sessionPropertiesChanged(QString, QVariantMap, QStringList)));
        const auto hint = readLockedHint();
        logindHint_ = hint.has_value();
        // Set directly rather than through update(), so the state found at start doesn't call
        // lockChanged_; it shows in locked().
        logindLocked_ = hint.value_or(false);
    }

    // The timeout is the caller's choice: long for the question at start, short for the repeated
    // refresh. nullopt covers a lost bus, an error and a timeout alike.
    std::optional<std::uint64_t> mutterIdleMs(int timeoutMs) {
        if (!session_ || !session_->isConnected()) {
            return std::nullopt;
        }
        const QDBusMessage reply = session_->call(mutterCall_, QDBus::Block, timeoutMs);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            return std::nullopt;
        }
        return reply.arguments().constFirst().toULongLong();
    }

    void refreshMutter() { mutterIdleMs_ = mutterIdleMs(kIdleCallTimeoutMs).value_or(0); }

    // Called by the Wayland notifier. The lock keeps idleSeconds() from reading the clock state
    // halfway through a change.
    void idleChanged(bool idle) {
        std::lock_guard lock(waylandMutex_);
        if (idle) {
            idleNotify_.idled(clock_());
        } else {
            idleNotify_.resumed();
        }
    }

    void readWayland() {
        // dispatch() returning true means the connection goes on; false is taken as its end, and
        // nothing here opens it again.
        if (!wayland_ || wayland_->dispatch()) {
            return;
        }
        log::shell.warn("activity probe: the Wayland compositor went away, idle stays 0");
        // Switched off before the deferred deletion, or it could fire again for a socket that is
        // about to go.
        waylandWatch_->setEnabled(false);
        // Not deleted here: this may run inside its own signal.
        waylandWatch_.release()->deleteLater();
        wayland_.reset();
        std::lock_guard lock(waylandMutex_);
        // Set under the same lock as the reset of the idle state, so a reader sees both changes or
        // neither.
        waylandGone_ = true;
        idleNotify_.resumed();
    }

    bool mutterAnswers() {
        const std::optional<std::uint64_t> idle = mutterIdleMs(kSetupCallTimeoutMs);
        // Keeps the first answer, so the first call of idleSeconds() has a real reading to return.
        mutterIdleMs_ = idle.value_or(0);
        return idle.has_value();
    }

    // Has to run after watchLogind() and before mutterAnswers(). Signals are subscribed to before
    // the state is asked, so a change in between still arrives.
    void watchScreenSaver() {
        // Any path: desktops publish the interface under more than one.
        session_->connect(kScreenSaver, QString(), kScreenSaver, QStringLiteral("ActiveChanged"), this,
                          SLOT(screenSaverActiveChanged(bool)));
        const QDBusMessage getActive = QDBusMessage::createMethodCall(
            kScreenSaver, kScreenSaverPath, kScreenSaver, QStringLiteral("GetActive"));
        const QDBusMessage reply = session_->call(getActive, QDBus::Block, kSetupCallTimeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            // Without a usable answer the flag stays false until a signal sets it.
            screenSaverActive_ = reply.arguments().constFirst().toBool();
        }
        if (!logindHint_) {
            session_->connect(kGnomeScreenSaver, QString(), kGnomeScreenSaver,
                              QStringLiteral("ActiveChanged"), this,
                              SLOT(gnomeScreenSaverActiveChanged(bool)));
        }
        // Built once and sent again for each reading, as nothing in it changes.
        mutterCall_ = QDBusMessage::createMethodCall(kMutterService, kMutterPath, kMutterService,
                                                     QStringLiteral("GetIdletime"));
    }

    void setLogindLocked(bool locked) {
        update([&] { logindLocked_ = locked; });
    }

    // Compares the combined state before and after the change, so overlapping reports call
    // lockChanged_ once: if the screen saver is already active and LockedHint then turns true,
    // locked() was true before and after, and nothing is called. An empty lockChanged_ is allowed.
    template <class Change> void update(Change change) {
        const bool before = locked();
        change();
        if (locked() != before && lockChanged_) {
            lockChanged_(locked());
        }
    }

    std::function<void(bool)> lockChanged_;
    std::function<std::int64_t()> clock_;
    IdleSource idleSource_ = IdleSource::None;
    QString systemName_;
    QString sessionName_;
    std::optional<QDBusConnection> system_;
    std::optional<QDBusConnection> session_;
    std::unique_ptr<X11IdleReader> x11_;
    std::unique_ptr<WaylandIdleNotifier> wayland_;
    // Declared after wayland_ so that it is destroyed first, before the object whose descriptor it
    // watches.
    std::unique_ptr<QSocketNotifier> waylandWatch_;
    // The compositor's notifications arrive on the sensors' thread; the readings are taken on another.
    std::mutex waylandMutex_;
    IdleNotifyClock idleNotify_{kIdleNotifyTimeoutMs};
    // Guarded by waylandMutex_, like idleNotify_; once true it stays true.
    bool waylandGone_ = false;
    // Written by refreshMutter() on the sensors' thread and read by idleSeconds() on the caller's,
    // hence atomic.
    std::atomic<std::uint64_t> mutterIdleMs_{0};
    QDBusMessage mutterCall_;
    // Empty when logind named no session.
    QString sessionPath_;
    bool logindLocked_ = false;
    bool screenSaverActive_ = false;
    // Tells whether LockedHint could be read at start, not what it said.
    bool logindHint_ = false;
    bool gnomeScreenSaverActive_ = false;
};

} // namespace

ActivitySources sessionActivitySources() {
    ActivitySources sources;
    sources.systemBus = qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS");
    // A variable set to nothing is treated like an unset one, here and for the session bus.
    if (sources.systemBus.isEmpty()) {
        sources.systemBus = QStringLiteral("unix:path=/var/run/dbus/system_bus_socket");
    }
    sources.sessionBus = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (sources.sessionBus.isEmpty()) {
        // The per-user bus of systemd sessions, which is where libdbus looks too.
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        // The socket has to exist; otherwise the address stays empty and the constructor skips the
        // session bus.
        if (!runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"))) {
            sources.sessionBus = QStringLiteral("unix:path=") + runtime + QStringLiteral("/bus");
        }
    }
    sources.x11Display = qEnvironmentVariable("DISPLAY");
    sources.waylandDisplay = qEnvironmentVariable("WAYLAND_DISPLAY");
    // Either sign is enough, so waylandSession can be true while waylandDisplay is empty.
    sources.waylandSession = !sources.waylandDisplay.isEmpty() ||
                             qEnvironmentVariable("XDG_SESSION_TYPE") == QStringLiteral("wayland");
    return sources;
}

// Call it on the thread that is to handle the signals: a QObject belongs to the thread that
// creates it. The call may block for several setup timeouts if the services don't answer.
std::unique_ptr<ActivitySensors> makeActivitySensors(const ActivitySources& sources,
                                                     std::function<void(bool locked)> lockChanged,
                                                     std::function<std::int64_t()> clock) {
    return std::make_unique<LinuxSensors>(sources, std::move(lockChanged), std::move(clock));
}

} // namespace chronar

#include "activity_probe_linux.moc"
