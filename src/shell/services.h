// Small services the pages call: opening links and the log, the error notice, quitting.
#pragma once

#include "shell/command_surface.h"
#include "shell/paths.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace chronar {

// Opens a URL or a file path with the system's default handler; throws std::runtime_error with the
// reason when that fails. Injected by tests so that nothing is really opened.
using Opener = std::function<void(const std::string& target)>;

// The system's opener program (xdg-open, or open on macOS), started detached with the target as its
// only argument. The target is passed on verbatim: a URL such as "brix://T123" must reach the
// handler as it stands, and going through QUrl would lower-case its "host".
Opener systemOpener();

struct ServiceDeps {
    Opener opener;
    DirectoryFn logDir;
};

// Why "open_external" refuses a URL, or nullopt when it opens it: only http, https, mailto and tel
// URLs (scheme in any case), without control characters.
std::optional<std::string> externalUrlProblem(std::string_view url);

// What "register_url_scheme" answers: the scheme comes with the installation.
inline constexpr const char* kSchemeRegisteredByInstallation =
    "Na tomto systému řeší schéma instalace aplikace.";

// "open_external" (failing for a URL it refuses), "open_request", "open_log", "show_error_dialog",
// "is_url_scheme_registered", "register_url_scheme" and "quit_app".
void registerShellServices(CommandSurface& commands, ServiceDeps deps);

// Asks the application to leave its event loop with exit code 0 (queued, so the caller's answer
// still goes out).
void requestQuit();

} // namespace chronar
