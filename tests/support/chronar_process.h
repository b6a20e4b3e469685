// The real chronar executable in a sandbox of its own: temporary XDG folders, offscreen (or the
// given display), no session bus unless the test gives one, started and stopped the way the system
// does it.
#pragma once

#include "shell/file_util.h"
#include "support/no_session_bus.h"
#include "support/qt_wait.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <signal.h>
#include <sys/types.h>

#include <filesystem>
#include <string>

namespace chronar::test {

class ChronarProcess {
public:
    static constexpr const char* kAppId = "cz.chronar.app";

    ChronarProcess() {
        const QString runtime = tmp_.filePath("runtime");
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env_ = QProcessEnvironment::systemEnvironment();
        env_.insert("QT_QPA_PLATFORM", "offscreen");
        env_.insert("HOME", tmp_.filePath("home"));
        env_.insert("XDG_DATA_HOME", tmp_.filePath("data"));
        env_.insert("XDG_STATE_HOME", tmp_.filePath("state"));
        env_.insert("XDG_CONFIG_HOME", tmp_.filePath("config"));
        env_.insert("XDG_RUNTIME_DIR", runtime);
        env_.insert("CHRONAR_APP_ID", kAppId);
        env_.insert("DBUS_SESSION_BUS_ADDRESS", kNoSessionBus);
        // No server unless a test names one: the stub backend with sample data.
        env_.insert("CHRONAR_API_BASE_URL", "");
        process_.setProcessChannelMode(QProcess::MergedChannels);
    }

    ~ChronarProcess() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(2000);
        }
    }

    QProcessEnvironment& env() { return env_; }
    QProcess& process() { return process_; }
    // A path inside the sandbox (the folder itself is not created).
    QString path(const QString& name) const { return tmp_.filePath(name); }
    std::filesystem::path dataDir() const {
        return std::filesystem::path(tmp_.filePath("data").toStdString()) / kAppId;
    }
    std::filesystem::path logFile() const {
        return std::filesystem::path(tmp_.filePath("state").toStdString()) / kAppId / "logs" / "Chronar.log";
    }
    std::string log() const { return readFile(logFile()); }
    std::string output() { return process_.readAll().toStdString(); }

    // The program runs on that X display (":N") instead of offscreen.
    void useDisplay(const QString& display) {
        env_.remove("QT_QPA_PLATFORM");
        env_.insert("DISPLAY", display);
    }
    // The program talks to that session bus instead of none.
    void useSessionBus(const QString& address) { env_.insert("DBUS_SESSION_BUS_ADDRESS", address); }

    // Another executable than the build's own (an installed copy).
    void useProgram(const QString& program) { program_ = program; }

    // Starts the program and waits until its event loop runs; false when it did not get there.
    bool start(int timeoutMs = 10000) {
        const std::size_t runningBefore = countRunning();
        process_.setProcessEnvironment(env_);
        process_.start(program_, {});
        if (!process_.waitForStarted(5000)) {
            return false;
        }
        pid_ = static_cast<pid_t>(process_.processId());
        // A restart writes to the same log: wait for a line of this start.
        auto running = [&] { return countRunning() > runningBefore; };
        waitUntil([&] { return running() || process_.state() == QProcess::NotRunning; }, timeoutMs);
        return running() && process_.state() == QProcess::Running;
    }

    // How many starts the log has seen through to the event loop.
    std::size_t countRunning() const {
        const std::string text = log();
        std::size_t count = 0;
        for (std::size_t at = text.find("event loop running"); at != std::string::npos;
             at = text.find("event loop running", at + 1)) {
            ++count;
        }
        return count;
    }

    // Whether the started program is still running (QProcess has not yet seen it end, so its
    // process id can't have gone to another process).
    bool running() const { return pid_ > 0 && process_.state() == QProcess::Running; }

    // Sends the signal to the started program and waits for its end, running the event loop so
    // that fakes in this process keep answering; true when it ended in time. A program that has
    // ended already is sent nothing, and the answer is false.
    bool stop(int signal = SIGTERM, int timeoutMs = 2000) {
        if (!running()) {
            return false;
        }
        ::kill(pid_, signal);
        return waitUntil([&] { return process_.state() == QProcess::NotRunning; }, timeoutMs);
    }

private:
    QString program_ = QStringLiteral(CHRONAR_EXECUTABLE);
    QTemporaryDir tmp_;
    QProcessEnvironment env_;
    QProcess process_;
    pid_t pid_ = 0;
};

} // namespace chronar::test
