// The real chronar executable in a sandbox of its own: temporary XDG folders, offscreen (or the
// given display), started and stopped the way the system does it.
#pragma once

#include "shell/file_util.h"
#include "support/qt_wait.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <signal.h>

#include <filesystem>
#include <string>

namespace chronar::test {

class ChronarProcess {
public:
    static constexpr const char* kAppId = "cz.chronar.app";

    ChronarProcess() {
        const QString runtime = tmp_.filePath("runtime");
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env_ = QProcessEnvironment::systemEnvironment();
        env_.insert("QT_QPA_PLATFORM", "offscreen");
        env_.insert("HOME", tmp_.filePath("home"));
        env_.insert("XDG_DATA_HOME", tmp_.filePath("data"));
        env_.insert("XDG_STATE_HOME", tmp_.filePath("state"));
        env_.insert("XDG_CONFIG_HOME", tmp_.filePath("config"));
        env_.insert("XDG_RUNTIME_DIR", runtime);
        env_.insert("CHRONAR_APP_ID", kAppId);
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
    std::filesystem::path dataDir() const {
        return std::filesystem::path(tmp_.filePath("data").toStdString()) / kAppId;
    }
    std::filesystem::path logFile() const {
        return std::filesystem::path(tmp_.filePath("state").toStdString()) / kAppId / "logs" / "Chronar.log";
    }
    std::string log() const { return readFile(logFile()); }
    std::string output() { return process_.readAll().toStdString(); }

    // Starts the program and waits until its event loop runs.
    bool start(int timeoutMs = 10000) {
        process_.setProcessEnvironment(env_);
        process_.start(CHRONAR_EXECUTABLE, {});
        if (!process_.waitForStarted(5000)) {
            return false;
        }
        return waitUntil([&] { return log().find("event loop running") != std::string::npos; }, timeoutMs);
    }

    // Sends the signal and waits for the end; true when it ended in time.
    bool stop(int signal = SIGTERM, int timeoutMs = 2000) {
        ::kill(static_cast<pid_t>(process_.processId()), signal);
        return process_.waitForFinished(timeoutMs);
    }

private:
    QTemporaryDir tmp_;
    QProcessEnvironment env_;
    QProcess process_;
};

} // namespace chronar::test
