// Calling shell commands from a test: the answer, or the failure text.
#pragma once

#include "shell/command_surface.h"
#include "support/qt_wait.h"

#include <string>

namespace chronar::test {

inline Json callCommand(CommandSurface& commands, const std::string& name, Json args = Json::object()) {
    return await(commands.invoke(name, std::move(args)));
}

// The failure text of a call, or "(no failure)" when it answered.
inline std::string commandFailure(CommandSurface& commands, const std::string& name,
                                  Json args = Json::object()) {
    try {
        callCommand(commands, name, std::move(args));
    } catch (const CommandFailure& f) {
        return f.text();
    }
    return "(no failure)";
}

} // namespace chronar::test
