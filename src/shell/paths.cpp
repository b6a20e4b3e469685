/*
 * Builds per-user paths from environment values read through the EnvLookup handed in, without
 * looking at the disk. On macOS both directories hang off HOME; elsewhere an absolute XDG variable
 * wins and HOME is the fallback, so a missing HOME throws there only when the XDG variable can't
 * be used.
 */
#include "shell/paths.h"

#include <QtGlobal>

#include <cstdlib>

namespace chronar {

namespace fs = std::filesystem;

EnvLookup processEnvironment() {
    return [](const char* name) -> std::optional<std::string> {
        if (const char* value = std::getenv(name)) {
            // Copied, because a later change to the environment may invalidate the pointer getenv
            // gave.
            return std::string(value);
        }
        return std::nullopt;
    };
}

namespace {

fs::path home(const EnvLookup& env) {
    auto value = env("HOME");
    if (!value || value->empty() || !fs::path(*value).is_absolute()) {
        throw PathError("the home directory is unknown (HOME is not set to an absolute path)");
    }
    return fs::path(*value);
}

#ifndef Q_OS_MACOS
// The base directory of XDG: relative values are invalid and ignored, as the XDG rules say.
fs::path xdgBase(const EnvLookup& env, const char* variable, const char* fallbackUnderHome) {
    // An empty value makes an empty path, which isn't absolute, so it falls back like an unset
    // one.
    if (auto value = env(variable); value && fs::path(*value).is_absolute()) {
        return fs::path(*value);
    }
    return home(env) / fallbackUnderHome;
}
#endif

} // namespace

fs::path dataDirectory(const std::string& appId, const EnvLookup& env) {
#ifdef Q_OS_MACOS
    return home(env) / "Library" / "Application Support" / appId;
#else
    return xdgBase(env, "XDG_DATA_HOME", ".local/share") / appId;
#endif
}

fs::path logDirectory(const std::string& appId, const EnvLookup& env) {
#ifdef Q_OS_MACOS
    return home(env) / "Library" / "Logs" / appId;
#else
    return xdgBase(env, "XDG_STATE_HOME", ".local/state") / appId / "logs";
#endif
}

} // namespace chronar
