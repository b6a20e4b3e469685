// The second copy of the ledger state: "state.json" in the data directory, written through
// "state.json.tmp", synced to the disk and renamed, so a reader (and a restart after a power cut)
// sees either the old or the new file, never a part of one.
#pragma once

#include "shell/command_surface.h"
#include "shell/paths.h"

#include <cstdint>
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

// Creates the directory with its parents, writes and syncs the temporary file, renames it over the
// state file and syncs the directory. Throws CommandFailure with the operating system's error text.
void writeStateFile(const std::filesystem::path& dataDir, const std::string& text);

// When the state file was last written (its modification time, epoch ms), or nullopt when there is
// none. Throws CommandFailure like readStateFile.
std::optional<std::int64_t> stateFileSavedAt(const std::filesystem::path& dataDir);

// "state_file_read", "state_file_write" and "state_file_saved_at". The data directory is looked up
// on every call. Failing writes are logged once when they start failing and once when they work
// again.
void registerStateFileCommands(CommandSurface& commands, DirectoryFn dataDir);

} // namespace chronar
