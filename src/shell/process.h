// Restart of the program (used after an update is installed).
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace chronar {

// Starts a program detached; false when it couldn't be started.
using DetachedStarter = std::function<bool(const QString& program, const QStringList& arguments)>;

// Starts this executable again with the same arguments, detached, then asks the running one to quit
// with exit code 0. When the new process can't be started nothing quits and false is returned.
bool restartProcess(const DetachedStarter& start = {});

} // namespace chronar
