// Restart of the program (used after an update is installed): the running program quits the
// normal way, so the owner saves and the single-instance lock is released, and then replaces itself
// with the new program (execv, same process, same arguments).
#pragma once

#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace chronar {

// Asks for a restart into `program` (this executable when empty) and for the quit that precedes
// it. False, and nothing quits, when the program can't be run.
bool restartProcess(const QString& program = {});

// The program a restart was asked for, if any (the start routine runs it once everything is
// released).
std::optional<std::string> pendingRestart();

// Replaces this process with `program` given `arguments` (argv[0] first). Returns only when that
// failed, with the reason.
std::string execProgram(const std::string& program, const std::vector<std::string>& arguments);

} // namespace chronar
