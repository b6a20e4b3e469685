// The second copy of the ledger state: "state.json" in the data directory, written through
// "state.json.tmp" and a rename so a reader sees either the old or the new file, never a part.
#pragma once

#include "shell/command_surface.h"
#include "shell/paths.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace chronar {

inline constexpr const char* kStateFileName = "state.json";
inline constexpr const char* kStateTempFileName = "state.json.tmp";

// The file's text, or nullopt when it doesn't exist. Creates nothing. Throws CommandFailure with
// the operating system's error text (or a UTF-8 complaint) for any other problem.
std::optional<std::string> readStateFile(const std::filesystem::path& dataDir);

// Creates the directory with its parents, writes the temporary file, renames it over the state
// file. Throws CommandFailure with the operating system's error text.
void writeStateFile(const std::filesystem::path& dataDir, const std::string& text);

// "state_file_read" and "state_file_write". The data directory is looked up on every call.
void registerStateFileCommands(CommandSurface& commands, DirectoryFn dataDir);

} // namespace chronar
