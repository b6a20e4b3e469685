// A D-Bus daemon of the test's own, with python-dbusmock services on it. Everything started here is
// stopped when the object goes, so no test leaves a process behind.
#pragma once

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace chronar::test {

class PrivateBus {
public:
    PrivateBus() : PrivateBus(QProcessEnvironment::systemEnvironment()) {}

    // `environment` is the daemon's, and so that of the services it starts on demand (a keyring,
    // the accessibility bus): see environmentIn.
    explicit PrivateBus(const QProcessEnvironment& environment) {
        daemon_.setProcessEnvironment(environment);
        daemon_.setProgram(QStringLiteral("dbus-daemon"));
        daemon_.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"),
                              QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
        daemon_.start();
        if (!daemon_.waitForStarted(5000)) {
            error_ = "dbus-daemon did not start: " + daemon_.errorString().toStdString();
            return;
        }
        QDeadlineTimer deadline(5000);
        while (!daemon_.canReadLine() && !deadline.hasExpired()) {
            daemon_.waitForReadyRead(100);
        }
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        if (address_.isEmpty()) {
            error_ = "dbus-daemon printed no address";
            return;
        }
        connectionName_ = QStringLiteral("test-control-%1").arg(reinterpret_cast<quintptr>(this));
        control_ =
            std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address_, connectionName_));
        if (!control_->isConnected()) {
            error_ = "can't connect to the private bus";
        }
    }

    ~PrivateBus() {
        for (auto& mock : mocks_) {
            stop(*mock);
        }
        if (control_) {
            control_.reset();
            QDBusConnection::disconnectFromBus(connectionName_);
        }
        stop(daemon_);
    }

    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // This process's environment with the home, runtime, data, config and cache folders inside
    // `folder` (made here): services started on demand keep their files there, never in the user's
    // home, where a keyring left behind would prompt every later run.
    static QProcessEnvironment environmentIn(const QString& folder) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const auto& [name, sub] :
             {std::pair{"HOME", "home"}, std::pair{"XDG_RUNTIME_DIR", "runtime"},
              std::pair{"XDG_DATA_HOME", "data"}, std::pair{"XDG_CONFIG_HOME", "config"},
              std::pair{"XDG_CACHE_HOME", "cache"}}) {
            const QString path = folder + QLatin1Char('/') + QLatin1String(sub);
            QDir().mkpath(path);
            QFile::setPermissions(path,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            env.insert(QLatin1String(name), path);
        }
        return env;
    }

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    const QString& address() const { return address_; }
    QDBusConnection& control() { return *control_; }

    // Runs `python3 -m dbusmock <arguments>` with this bus as both the system and the session bus
    // and waits until it owns `busName`. Debian's interpreter is named by its path: the first
    // python3 on PATH may lack Debian's packages.
    bool startMock(const QStringList& arguments, const QString& busName) {
        auto mock = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), address_);
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
        mock->setProcessEnvironment(env);
        mock->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        mock->setStandardOutputFile(QProcess::nullDevice());
        mock->setProgram(QStringLiteral("/usr/bin/python3"));
        mock->setArguments(QStringList{QStringLiteral("-m"), QStringLiteral("dbusmock")} + arguments);
        mock->start();
        const bool started = mock->waitForStarted(5000);
        mocks_.push_back(std::move(mock));
        if (!started) {
            error_ = "dbusmock did not start";
            return false;
        }
        QDeadlineTimer deadline(15000);
        while (!control_->interface()->isServiceRegistered(busName)) {
            if (deadline.hasExpired() || mocks_.back()->state() == QProcess::NotRunning) {
                error_ = "dbusmock never owned " + busName.toStdString();
                return false;
            }
            QThread::msleep(50);
        }
        return true;
    }

    // A blocking call on the private bus; fails the test's expectations through the returned reply.
    QDBusMessage call(const QString& service, const QString& path, const QString& interface,
                      const QString& method, const QVariantList& arguments = {}) {
        QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
        message.setArguments(arguments);
        return control_->call(message, QDBus::Block, 5000);
    }

private:
    static void stop(QProcess& process) {
        if (process.state() == QProcess::NotRunning) {
            return;
        }
        process.terminate();
        if (!process.waitForFinished(3000)) {
            process.kill();
            process.waitForFinished(3000);
        }
    }

    QProcess daemon_;
    QString address_;
    QString connectionName_;
    std::unique_ptr<QDBusConnection> control_;
    std::vector<std::unique_ptr<QProcess>> mocks_;
    std::string error_;
};

} // namespace chronar::test
