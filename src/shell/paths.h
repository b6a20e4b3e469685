// The per-user directories named by the application identifier.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace chronar {

// The directory can't be determined (no home directory known). The text is what commands answer.
class PathError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads an environment variable; nullopt when it is not set. Injected by tests.
using EnvLookup = std::function<std::optional<std::string>(const char* name)>;
EnvLookup processEnvironment();

// Linux: $XDG_DATA_HOME/<appId>, else ~/.local/share/<appId>.
// macOS: ~/Library/Application Support/<appId>.
// Throws PathError. Creates nothing.
std::filesystem::path dataDirectory(const std::string& appId, const EnvLookup& env = processEnvironment());

// Linux: $XDG_STATE_HOME/<appId>/logs, else ~/.local/state/<appId>/logs.
// macOS: ~/Library/Logs/<appId>.
// Throws PathError. Creates nothing.
std::filesystem::path logDirectory(const std::string& appId, const EnvLookup& env = processEnvironment());

// A directory that is looked up when needed, so that a missing home shows up as a command failure
// rather than at start-up. Throws PathError.
using DirectoryFn = std::function<std::filesystem::path()>;

} // namespace chronar
