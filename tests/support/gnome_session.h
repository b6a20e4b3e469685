// A GNOME desktop of the test's own: Debian's mutter as a headless Wayland display server on one
// virtual monitor (software rendering), with Xwayland for X11 clients and a D-Bus session bus of
// its own, on which mutter serves its idle monitor and its remote-desktop input. Programs started
// in it get the environment a GNOME Wayland session gives them. Everything started here stops when
// the object goes.
#pragma once

#include "support/private_bus.h"
#include "support/qt_wait.h"
#include "support/run_program.h"

#include <QByteArray>
#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace chronar::test {

namespace detail {

// Where mutter tells the session manager the displays it made (gnome-session's Setenv): the
// session's own way of learning them, here without a session manager behind it.
class SessionEnvironment final : public QDBusVirtualObject {
public:
    static constexpr const char* kService = "org.gnome.SessionManager";
    static constexpr const char* kPath = "/org/gnome/SessionManager";

    QString introspect(const QString&) const override {
        return QStringLiteral(R"(<interface name="org.gnome.SessionManager">)"
                              R"(<method name="Setenv"><arg name="variable" type="s" direction="in"/>)"
                              R"(<arg name="value" type="s" direction="in"/></method></interface>)");
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != QLatin1String(kService) || message.member() != QLatin1String("Setenv") ||
            message.arguments().size() != 2) {
            return false;
        }
        values[message.arguments().at(0).toString()] = message.arguments().at(1).toString();
        connection.send(message.createReply());
        return true;
    }

    std::map<QString, QString> values;
};

} // namespace detail

class GnomeSession {
public:
    static constexpr const char* kIdleMonitor = "org.gnome.Mutter.IdleMonitor";
    static constexpr const char* kRemoteDesktop = "org.gnome.Mutter.RemoteDesktop";

    explicit GnomeSession(QSize monitor = {1920, 1080}) {
        if (!bus_.ok()) {
            error_ = bus_.error();
            return;
        }
        if (!bus_.control().registerVirtualObject(QLatin1String(detail::SessionEnvironment::kPath),
                                                  &sessionEnvironment_) ||
            !bus_.control().registerService(QLatin1String(detail::SessionEnvironment::kService))) {
            error_ = "can't serve the session manager's Setenv on the session bus";
            return;
        }

        QProcessEnvironment env = home_;
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "WAYLAND_SOCKET"}) {
            env.remove(QLatin1String(name));
        }
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus_.address());
        // mutter's settings stay in memory: no dconf service on the bus, nothing written to a home.
        env.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
        mutter_.setProcessEnvironment(env);
        mutter_.setProcessChannelMode(QProcess::MergedChannels);
        mutter_.setStandardOutputFile(logPath());
        mutter_.start(QStringLiteral("mutter"),
                      {QStringLiteral("--headless"), QStringLiteral("--wayland"),
                       QStringLiteral("--virtual-monitor"),
                       QStringLiteral("%1x%2").arg(monitor.width()).arg(monitor.height()),
                       QStringLiteral("--wayland-display"), QLatin1String(kWaylandName)});
        if (!mutter_.waitForStarted(5000)) {
            error_ = "mutter did not start: " + mutter_.errorString().toStdString();
            return;
        }
        // Xwayland and the displays' names come last; the idle monitor is there before them.
        const auto told = [&] {
            const auto& v = sessionEnvironment_.values;
            return v.count(QStringLiteral("DISPLAY")) && v.count(QStringLiteral("XAUTHORITY")) &&
                   v.count(QStringLiteral("WAYLAND_DISPLAY"));
        };
        if (!waitUntil([&] { return told() || mutter_.state() == QProcess::NotRunning; }, 60000) || !told()) {
            error_ = "mutter never named its displays; its log:\n" + log();
            return;
        }
        // Told once; the name goes, so that nothing later waits on this process for an answer
        // while it waits on mutter.
        bus_.control().unregisterService(QLatin1String(detail::SessionEnvironment::kService));
        bus_.control().unregisterObject(QLatin1String(detail::SessionEnvironment::kPath));
        if (!waitUntil([&] { return idleMs().has_value(); }, 10000)) {
            error_ = "mutter's idle monitor does not answer; its log:\n" + log();
            return;
        }
        if (!waitUntil([&] { return run(QStringLiteral("xdpyinfo"), {}).has_value(); }, 20000)) {
            error_ = "no X client could connect to Xwayland on " + x11Display().toStdString() +
                     "; mutter's log:\n" + log();
        }
    }

    ~GnomeSession() {
        stopRemoteInput();
        if (mutter_.state() != QProcess::NotRunning) {
            // Xwayland is mutter's child and ends with its Wayland connection.
            mutter_.terminate();
            if (!mutter_.waitForFinished(10000)) {
                mutter_.kill();
                mutter_.waitForFinished(5000);
            }
        }
        bus_.control().unregisterService(QLatin1String(detail::SessionEnvironment::kService));
        bus_.control().unregisterObject(QLatin1String(detail::SessionEnvironment::kPath));
    }

    GnomeSession(const GnomeSession&) = delete;
    GnomeSession& operator=(const GnomeSession&) = delete;

    bool ready() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    bool running() const { return mutter_.state() == QProcess::Running; }
    std::string log() const {
        QFile file(logPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }

    const QString& busAddress() const { return bus_.address(); }
    PrivateBus& bus() { return bus_; }
    // Xwayland's display (":N") and the key to it.
    QString x11Display() const { return told(QStringLiteral("DISPLAY")); }
    QString xauthority() const { return told(QStringLiteral("XAUTHORITY")); }
    // The compositor's socket by its full path, so that a program with a runtime folder of its own
    // finds it too.
    QString waylandDisplay() const {
        const QString name = told(QStringLiteral("WAYLAND_DISPLAY"));
        return name.startsWith('/') ? name : runtimeDir() + '/' + name;
    }

    // The environment a GNOME Wayland session gives the programs started in it, on this session.
    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        insertInto(env);
        return env;
    }
    void insertInto(QProcessEnvironment& env) const {
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.insert(QStringLiteral("DISPLAY"), x11Display());
        env.insert(QStringLiteral("XAUTHORITY"), xauthority());
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), waylandDisplay());
        env.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
        env.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME"));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus_.address());
        // No logind on this bus: the session has no lock to report.
        env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), bus_.address());
    }

    // Runs a program in this session to its end; its standard output, or nothing when it failed.
    std::optional<QByteArray> run(const QString& program, const QStringList& arguments,
                                  int timeoutMs = 10000) const {
        return runToEnd(environment(), program, arguments, timeoutMs);
    }

    // How long the compositor has seen no input, as mutter itself counts it.
    std::optional<std::uint64_t> idleMs() {
        const QDBusMessage reply =
            bus_.call(QLatin1String(kIdleMonitor), QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core"),
                      QLatin1String(kIdleMonitor), QStringLiteral("GetIdletime"));
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            return std::nullopt;
        }
        return reply.arguments().constFirst().toULongLong();
    }

    // Input to the compositor itself, not to one client: a remote-desktop session of mutter's, whose
    // virtual pointer and keyboard mutter handles like its other input devices.
    bool startRemoteInput() {
        if (!remoteSession_.isEmpty()) {
            return true;
        }
        const QDBusMessage created =
            bus_.call(QLatin1String(kRemoteDesktop), QStringLiteral("/org/gnome/Mutter/RemoteDesktop"),
                      QLatin1String(kRemoteDesktop), QStringLiteral("CreateSession"));
        if (created.type() != QDBusMessage::ReplyMessage || created.arguments().isEmpty()) {
            remoteError_ = created.errorMessage().toStdString();
            return false;
        }
        remoteSession_ = created.arguments().constFirst().value<QDBusObjectPath>().path();
        if (!remoteCall(QStringLiteral("Start"), {})) {
            remoteSession_.clear();
            return false;
        }
        return true;
    }
    const std::string& remoteError() const { return remoteError_; }

    bool movePointer(double dx, double dy) {
        return remoteCall(QStringLiteral("NotifyPointerMotionRelative"), {dx, dy});
    }
    // A key pressed and released (an evdev key code: 42 is the left Shift).
    bool tapKey(quint32 keycode) {
        return remoteCall(QStringLiteral("NotifyKeyboardKeycode"), {keycode, true}) &&
               remoteCall(QStringLiteral("NotifyKeyboardKeycode"), {keycode, false});
    }

private:
    static constexpr const char* kWaylandName = "chronar-test-wayland";

    QString runtimeDir() const { return home_.value(QStringLiteral("XDG_RUNTIME_DIR")); }
    QString logPath() const { return tmp_.filePath("mutter.log"); }
    QString told(const QString& name) const {
        const auto it = sessionEnvironment_.values.find(name);
        return it == sessionEnvironment_.values.end() ? QString() : it->second;
    }

    bool remoteCall(const QString& method, const QVariantList& arguments) {
        if (remoteSession_.isEmpty()) {
            return false;
        }
        const QDBusMessage reply =
            bus_.call(QLatin1String(kRemoteDesktop), remoteSession_,
                      QStringLiteral("org.gnome.Mutter.RemoteDesktop.Session"), method, arguments);
        if (reply.type() != QDBusMessage::ReplyMessage) {
            remoteError_ = method.toStdString() + ": " + reply.errorMessage().toStdString();
            return false;
        }
        return true;
    }

    void stopRemoteInput() {
        if (!remoteSession_.isEmpty() && running()) {
            remoteCall(QStringLiteral("Stop"), {});
        }
        remoteSession_.clear();
    }

    QTemporaryDir tmp_;
    // mutter and the services the bus starts keep their files in the temporary folder.
    QProcessEnvironment home_ = PrivateBus::environmentIn(tmp_.filePath(QStringLiteral("session")));
    PrivateBus bus_{home_};
    detail::SessionEnvironment sessionEnvironment_;
    QProcess mutter_;
    QString remoteSession_;
    std::string remoteError_;
    std::string error_;
};

} // namespace chronar::test
