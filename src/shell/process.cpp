#include "shell/process.h"

#include "shell/logging.h"
#include "shell/services.h"

#include <QCoreApplication>
#include <QProcess>

namespace chronar {

bool restartProcess(const DetachedStarter& start) {
    const QString program = QCoreApplication::applicationFilePath();
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    const bool started = start ? start(program, arguments) : QProcess::startDetached(program, arguments);
    if (!started) {
        shellLog()->error("restart: can't start {}", program.toStdString());
        return false;
    }
    shellLog()->info("restart: new process started, quitting");
    requestQuit();
    return true;
}

} // namespace chronar
