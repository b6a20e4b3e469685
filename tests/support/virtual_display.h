// An X server of the test's own: Xvfb on a display number the server picks itself (no clash with
// another test or a display of the machine), with no window manager. Clients started through it,
// such as a compositor, and the server itself stop when the object goes.
#pragma once

#include "support/no_session_bus.h"
#include "support/run_program.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace chronar::test {

class VirtualDisplay {
public:
    // `extraArguments` go to Xvfb as they are ("-noreset": the server keeps what a client set on
    // it, such as monitors, after that client is gone).
    explicit VirtualDisplay(QSize size = {1920, 1080}, int depth = 24,
                            const QStringList& extraArguments = {}) {
        // -displayfd: the server picks a free display number and writes it to standard output
        // once it accepts connections.
        xvfb_.setProgram(QStringLiteral("Xvfb"));
        xvfb_.setArguments(
            QStringList{QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                        QStringLiteral("0"),
                        QStringLiteral("%1x%2x%3").arg(size.width()).arg(size.height()).arg(depth),
                        QStringLiteral("-nolisten"), QStringLiteral("tcp")} +
            extraArguments);
        xvfb_.setProcessEnvironment(clientEnvironment({}));
        xvfb_.start();
        if (!xvfb_.waitForStarted(5000)) {
            error_ = "Xvfb did not start: " + xvfb_.errorString().toStdString();
            return;
        }
        QDeadlineTimer deadline(15000);
        while (!xvfb_.canReadLine() && xvfb_.state() == QProcess::Running && !deadline.hasExpired()) {
            xvfb_.waitForReadyRead(100);
        }
        const QString number = QString::fromUtf8(xvfb_.readLine()).trimmed();
        bool numeric = false;
        number.toUInt(&numeric);
        if (!numeric) {
            error_ = "Xvfb named no display: " + xvfb_.readAllStandardError().toStdString();
            return;
        }
        name_ = QStringLiteral(":") + number;
        // The server's word is checked by a client of its own.
        if (!run(QStringLiteral("xdpyinfo"), {})) {
            error_ = "no X client could connect to " + name_.toStdString();
        }
    }

    ~VirtualDisplay() {
        for (auto it = clients_.rbegin(); it != clients_.rend(); ++it) {
            stop(**it);
        }
        stop(xvfb_);
    }

    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    bool ready() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    // ":N"
    const QString& name() const { return name_; }
    // The environment of a program on this display: this process's, with DISPLAY set and no
    // session bus.
    QProcessEnvironment environment() const { return clientEnvironment(name_); }

    // Runs an X client on this display to its end; its standard output, or nothing when it failed.
    std::optional<QByteArray> run(const QString& program, const QStringList& arguments,
                                  int timeoutMs = 10000) const {
        return runToEnd(environment(), program, arguments, timeoutMs);
    }

    // Starts a program that stays on this display until the display goes (a compositor, a tray
    // host); false when it could not be started. When it is ready is for the caller to find out.
    bool startClient(const QString& program, const QStringList& arguments) {
        auto client = std::make_unique<QProcess>();
        client->setProcessEnvironment(environment());
        client->setStandardOutputFile(QProcess::nullDevice());
        client->setStandardErrorFile(QProcess::nullDevice());
        client->start(program, arguments);
        const bool started = client->waitForStarted(5000);
        clients_.push_back(std::move(client));
        return started;
    }

    // Ends the clients started with `program`; false when none was running.
    bool stopClient(const QString& program) {
        bool stopped = false;
        for (auto& client : clients_) {
            if (client->program() == program && client->state() != QProcess::NotRunning) {
                stop(*client);
                stopped = true;
            }
        }
        return stopped;
    }

    // The whole screen as the user sees it; a null image when it could not be taken.
    QImage screenshot() const {
        const auto png = run(QStringLiteral("import"),
                             {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("png:-")});
        return png ? QImage::fromData(*png, "PNG") : QImage();
    }

private:
    static QProcessEnvironment clientEnvironment(const QString& display) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (display.isEmpty()) {
            env.remove(QStringLiteral("DISPLAY"));
        } else {
            env.insert(QStringLiteral("DISPLAY"), display);
        }
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromLatin1(kNoSessionBus));
        return env;
    }

    static void stop(QProcess& process) {
        if (process.state() == QProcess::NotRunning) {
            return;
        }
        process.terminate();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    QProcess xvfb_;
    QString name_;
    std::string error_;
    std::vector<std::unique_ptr<QProcess>> clients_;
};

} // namespace chronar::test
