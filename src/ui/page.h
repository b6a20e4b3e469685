// A page: the user-interface layer of one window. It owns the window's settings copy, its ledger
// store (owner for the strip, mirror elsewhere) and the view chosen by the window label.
#pragma once

#include "ledger/ledger_store.h"
#include "ledger/scheduler.h"
#include "ledger/settings.h"
#include "shell/command_surface.h"
#include "shell/event_bus.h"
#include "shell/local_store.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace chronar {

class Autostart;
class Page;
class WindowOps;

// What a page is given. Without a bus and commands it is a page outside the native shell.
struct PageEnv {
    EventBus* bus = nullptr;
    CommandSurface* commands = nullptr;
    LocalStore* store = nullptr;
    // Null: the page runs its own Qt timers.
    Scheduler* scheduler = nullptr;
    // Applies a theme name to this page's window; empty until the theme lands.
    std::function<void(Page&, const std::string&)> applyTheme;
    // The window shell's operations on this and the other windows; null outside the shell.
    WindowOps* windows = nullptr;
    // Start at login (the settings window switches it); null outside the shell.
    Autostart* autostart = nullptr;
};

// The role of a window's ledger store, from its label: exactly "strip" or no label owns the ledger.
Role roleForLabel(const std::optional<std::string>& win);

// The view registry: window label → view name; a missing or unknown label gives the preview desk.
std::string viewNameForLabel(const std::optional<std::string>& win);

using ViewFactory = std::function<std::unique_ptr<QWidget>(Page&)>;
using ThemeApplier = std::function<void(Page&, const std::string&)>;
// How pages whose environment names no theme applier wear their theme (set once, by the views).
void registerThemeApplier(ThemeApplier applier);
// Views register here as they are built; a view name without a factory shows an empty widget.
void registerView(const std::string& viewName, ViewFactory factory);

class Page : public QObject {
    Q_OBJECT
public:
    Page(std::optional<std::string> win, PageEnv env, QObject* parent = nullptr);
    ~Page() override;

    // The page start: settings and theme, the ledger store in its role, then the view.
    void start();
    // The window is going away (quit): the owner saves at once.
    void unload();

    const std::optional<std::string>& win() const { return win_; }
    Role role() const { return role_; }
    bool insideShell() const { return env_.bus != nullptr; }
    const std::string& viewName() const { return viewName_; }

    LedgerStore& ledger() { return *ledger_; }
    SettingsStore& settings() { return *settings_; }
    EventBus* bus() { return env_.bus; }
    CommandSurface* commands() { return env_.commands; }
    LocalStore* store() { return env_.store; }
    Scheduler& scheduler() { return *env_.scheduler; }
    WindowOps* windows() { return env_.windows; }
    Autostart* autostart() { return env_.autostart; }
    // The view, also after a window took it to host it (until the window destroys it).
    QWidget* view() { return view_ ? view_.get() : hostedView_.data(); }
    // Takes the view out of the page, e.g. for a window that hosts it.
    std::unique_ptr<QWidget> takeView() {
        hostedView_ = view_.get();
        return std::move(view_);
    }

    // Where the owner's name refresh hooks in (set by the server layer).
    void setNameRefresh(std::function<void(const std::string& scope)> refresh);

Q_SIGNALS:
    // The owner's ledger start finished; link handling may begin.
    void ledgerStarted();

private:
    std::optional<std::string> win_;
    PageEnv env_;
    Role role_;
    std::string viewName_;
    std::unique_ptr<QtScheduler> ownScheduler_;
    std::unique_ptr<SettingsStore> settings_;
    std::unique_ptr<LedgerStore> ledger_;
    std::unique_ptr<QWidget> view_;
    QPointer<QWidget> hostedView_;
    std::function<void(const std::string&)> nameRefresh_;
};

} // namespace chronar
