// Runs a helper program (xdotool, xwininfo, a D-Bus tool...) to its end in a given environment.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

namespace chronar::test {

// Its standard output, or nothing when it failed or did not end in time.
inline std::optional<QByteArray> runToEnd(const QProcessEnvironment& environment, const QString& program,
                                          const QStringList& arguments, int timeoutMs = 10000) {
    QProcess p;
    p.setProcessEnvironment(environment);
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(program, arguments);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(2000);
        return std::nullopt;
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        return std::nullopt;
    }
    return p.readAllStandardOutput();
}

} // namespace chronar::test
