// A page: the user-interface layer of one window, without its widgets. It owns the window's
// settings copy and its ledger store (owner for the strip, mirror elsewhere) and knows which view
// its window shows. The view itself is made and hosted by the program's wiring.
#pragma once

#include "ledger/ledger_store.h"
#include "ledger/scheduler.h"
#include "ledger/settings.h"
#include "shell/command_surface.h"
#include "shell/event_bus.h"
#include "shell/local_store.h"

#include <QObject>

#include <memory>
#include <optional>
#include <string>

namespace chronar {

class Autostart;
class Updater;
class WindowOps;

// What a page is given. Without a bus and commands it is a page outside the native shell.
struct PageEnv {
    EventBus* bus = nullptr;
    CommandSurface* commands = nullptr;
    LocalStore* store = nullptr;
    // Null: the page runs its own Qt timers.
    Scheduler* scheduler = nullptr;
    // The window shell's operations on this and the other windows; null outside the shell.
    WindowOps* windows = nullptr;
    // Start at login (the settings window switches it); null outside the shell.
    Autostart* autostart = nullptr;
    // The updater of this installation; null outside the shell.
    Updater* updater = nullptr;
};

// The role of a window's ledger store, from its label: exactly "strip" or no label owns the ledger.
Role roleForLabel(const std::optional<std::string>& win);

// The view registry: window label → view name; a missing or unknown label gives the preview desk.
std::string viewNameForLabel(const std::optional<std::string>& win);

class Page : public QObject {
    Q_OBJECT
public:
    Page(std::optional<std::string> win, PageEnv env, QObject* parent = nullptr);
    ~Page() override;

    // The page start: settings (and with them the theme), then the ledger store in its role.
    void start();
    // The window is going away (quit): the owner saves at once.
    void unload();

    const std::optional<std::string>& win() const { return win_; }
    Role role() const { return role_; }
    bool insideShell() const { return env_.bus != nullptr; }
    const std::string& viewName() const { return viewName_; }
    // The theme the settings name ("dark" or "light").
    const std::string& themeName() const { return themeName_; }

    LedgerStore& ledger() { return *ledger_; }
    SettingsStore& settings() { return *settings_; }
    EventBus* bus() { return env_.bus; }
    CommandSurface* commands() { return env_.commands; }
    LocalStore* store() { return env_.store; }
    Scheduler& scheduler() { return *env_.scheduler; }
    WindowOps* windows() { return env_.windows; }
    Autostart* autostart() { return env_.autostart; }
    Updater* updater() { return env_.updater; }

Q_SIGNALS:
    // The owner's ledger start finished; link handling may begin.
    void ledgerStarted();
    // The settings name another theme; themeName() has it already.
    void themeChanged();

private:
    std::optional<std::string> win_;
    PageEnv env_;
    Role role_;
    std::string viewName_;
    std::string themeName_ = "dark";
    std::unique_ptr<QtScheduler> ownScheduler_;
    std::unique_ptr<SettingsStore> settings_;
    std::unique_ptr<LedgerStore> ledger_;
};

} // namespace chronar
