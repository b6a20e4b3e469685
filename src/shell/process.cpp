/*
 * Notes which program should replace this one, asks the application to quit, and offers the exec
 * call for the replacement; restartProgram carries the path from restartProcess to pendingRestart
 * under restartMutex.
 */
#include "shell/process.h"

#include "core/log.h"
#include "shell/services.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <unistd.h>

namespace chronar {

namespace {

std::mutex restartMutex;
std::optional<std::string> restartProgram;

} // namespace

bool restartProcess(const QString& program) {
    const std::string path =
        (program.isEmpty() ? QCoreApplication::applicationFilePath() : program).toStdString();
    if (path.empty() || ::access(path.c_str(), X_OK) != 0) {
        log::shell.error("restart: can't run {}: {}", path, std::strerror(errno));
        return false;
    }
    {
        // Stored before the quit is requested, so that pendingRestart has the path by the time the
        // quit is acted on. A second call replaces the first path.
        std::lock_guard lock(restartMutex);
        restartProgram = path;
    }
    log::shell.info("restart: quitting, then starting {}", path);
    requestQuit();
    return true;
}

std::optional<std::string> pendingRestart() {
    std::lock_guard lock(restartMutex);
    return restartProgram;
}

std::string execProgram(const std::string& program, const std::vector<std::string>& arguments) {
    // The pointers borrow from arguments, whose first entry serves as argv[0]: program isn't added
    // to the list.
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    // execv returns only on failure.
    return std::strerror(errno);
}

} // namespace chronar
