// The program's controls through the accessibility tree: tests/support/atspi.py run as a
// separate process, waited for with the test's own event loop turning (fakes keep answering).
#pragma once

#include "support/qt_wait.h"

#include <QProcess>
#include <QRect>
#include <QStringList>

#include <optional>
#include <string>

namespace chronar::test {

class Atspi {
public:
    // `app`: the program's name in the tree ("Chronar").
    explicit Atspi(QString app) : app_(std::move(app)) {}

    // Starts the accessibility bus; the program started afterwards joins it (with
    // QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 in its environment).
    static bool wake() { return runScript({"wake"}).first == 0; }

    bool press(const QString& name) {
        auto [code, out] = runScript({app_, "press", name});
        pressOutput = out;
        return code == 0;
    }
    std::string pressOutput;
    bool setValue(const QString& name, double value) const {
        return run({"set-value", name, QString::number(value, 'f', 0)});
    }
    bool find(const QString& name) const { return run({"find", name}); }
    // Where the element is on the screen.
    std::optional<QRect> extents(const QString& name) const { return extentsOf("extents", name); }
    // Where the control that holds a value by that name is (not the label beside it with its text).
    std::optional<QRect> valueExtents(const QString& name) const { return extentsOf("value-extents", name); }
    std::string dump() const { return runScript({app_, "dump"}).second; }

    // Tries until it succeeds (the element may not be on screen yet) or the time is up.
    bool eventually(const std::function<bool()>& step, int timeoutMs = 10000) const {
        return waitUntil(step, timeoutMs);
    }

private:
    std::optional<QRect> extentsOf(const char* command, const QString& name) const {
        const auto [code, out] = runScript({app_, command, name});
        const QStringList parts = QString::fromStdString(out).trimmed().split(' ');
        if (code != 0 || parts.size() != 4) {
            return std::nullopt;
        }
        return QRect(parts[0].toInt(), parts[1].toInt(), parts[2].toInt(), parts[3].toInt());
    }
    bool run(QStringList args) const {
        args.prepend(app_);
        return runScript(args).first == 0;
    }

    static std::pair<int, std::string> runScript(const QStringList& args) {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral("/usr/bin/python3"),
                      QStringList{QStringLiteral(CHRONAR_ATSPI_SCRIPT)} + args);
        if (!process.waitForStarted(5000)) {
            return {-1, "python3 did not start"};
        }
        const bool finished = waitUntil([&] { return process.state() == QProcess::NotRunning; }, 20000);
        if (!finished) {
            process.kill();
            process.waitForFinished(1000);
            return {-1, "atspi.py did not finish"};
        }
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                process.readAll().toStdString()};
    }

    QString app_;
};

} // namespace chronar::test
