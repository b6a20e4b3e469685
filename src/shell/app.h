// The shell: what the process owns from start to exit, and the start routine.
#pragma once

#include "shell/activity_probe.h"
#include "shell/command_surface.h"
#include "shell/config.h"
#include "shell/deep_links.h"
#include "shell/event_bus.h"
#include "shell/local_store.h"
#include "shell/oauth_state.h"
#include "shell/paths.h"
#include "shell/services.h"
#include "shell/updater.h"
#include "shell/window_config.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace chronar {

class Autostart;
class Shell;
class ShellWindows;
class SignalQuit;
class Tray;
class WindowOps;

// Where later parts of the program hook into the start routine.
struct StartHooks {
    // Creates the window set from Shell::windows().
    std::function<void(Shell&)> createWindows;
    // Creates one page per window, as children of Shell::pagesRoot(). Pages save on
    // QCoreApplication::aboutToQuit; they are destroyed after the event loop has ended.
    std::function<void(Shell&)> createPages;
    // The setup step's actions (overlay placement, tray, activity probe), run once after the
    // windows and pages exist and before the event loop runs.
    std::function<void(Shell&)> setup;
};

class Shell {
public:
    struct Options {
        Config config;
        DirectoryFn dataDir;
        DirectoryFn logDir;
        Opener opener;
        bool handleSignals = true; // SIGTERM / SIGINT quit the event loop
        QStringList startUrls;     // the links the program was started with
    };

    // Needs the application object.
    explicit Shell(Options options);
    ~Shell();
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;

    const Config& config() const { return options_.config; }
    const DirectoryFn& dataDir() const { return options_.dataDir; }
    const DirectoryFn& logDir() const { return options_.logDir; }
    EventBus& bus() { return bus_; }
    CommandSurface& commands() { return commands_; }
    LocalStore& store() { return *store_; }
    OauthState& oauth() { return oauth_; }
    // The deep-link facility: the start links, and the links later starts hand over.
    DeepLinks& deepLinks() { return deepLinks_; }
    const std::vector<WindowConfig>& windows() const { return windowSet(); }
    QObject& pagesRoot() { return *pagesRoot_; }
    // The updater of this installation; exists once start() has begun.
    Updater* updater() { return updater_.get(); }
    // Start at login; exists once start() has begun.
    Autostart* autostart() { return autostart_.get(); }
    // The window set on screen; null until createWindowSet().
    ShellWindows* shellWindows() { return shellWindows_.get(); }
    WindowOps* windowOps();

    // The window set from windows(): every window created with its configured flags, size and
    // place, the visible-at-start ones shown; the show, hide and work-area commands answer from now
    // on. The createWindows hook of the program.
    void createWindowSet();
    // The setup step: the overlays placed on the primary display and the strip made click-through,
    // the tray, then the activity probe. The setup hook of the program. The probe reads this
    // session's idle and lock state unless `probeSources` names others. Throws FatalConfigError
    // without a strip window, std::runtime_error when the tray can't be made or the probe can't start.
    void runSetupStep(std::optional<ActivitySources> probeSources = std::nullopt);

    // Registers the facilities and the command handler, creates the windows and the pages and runs
    // the setup step. Throws on a fatal failure (FatalConfigError and others).
    void start(const StartHooks& hooks);

    // Runs the event loop until "quit_app", the tray's quit or SIGTERM / SIGINT, then delivers what
    // the pages broadcast while unloading and destroys the pages. Returns the exit code.
    int exec();

private:
    // Stops the probe and drops the tray and the windows (with the views they host).
    void releaseScreen();

    Options options_;
    EventBus bus_;
    CommandSurface commands_;
    std::unique_ptr<LocalStore> store_;
    OauthState oauth_;
    DeepLinks deepLinks_;
    std::unique_ptr<SignalQuit> signalQuit_;
    std::unique_ptr<Autostart> autostart_;
    std::unique_ptr<Updater> updater_;
    std::unique_ptr<ShellWindows> shellWindows_;
    std::unique_ptr<Tray> tray_;
    std::unique_ptr<ActivityProbe> probe_;
    // Last member: the pages go first, while everything they use still exists.
    std::unique_ptr<QObject> pagesRoot_;
};

// The process's start routine: logging first, then the application object and the shell. Returns
// the process's exit code when the event loop has ended.
int runChronar(int& argc, char** argv, const StartHooks& hooks = {});

} // namespace chronar
