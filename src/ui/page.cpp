/*
 * Turns a window label into a running page: its role, its settings and ledger stores, and its
 * view. The constructor derives role and view name, fills in a missing theme applier or scheduler,
 * and wires the store callbacks; start() then loads settings, starts the ledger and builds the
 * view, in that order. View factories and the default theme applier sit in process-wide
 * registries, so the applier must be registered before a page is constructed, and a factory before
 * that page's start().
 */
#include "ui/page.h"

#include "ledger/ledger_json.h"
#include "ledger/persistence.h"

#include <map>

namespace chronar {

namespace {

std::map<std::string, ViewFactory>& viewFactories() {
    static std::map<std::string, ViewFactory> factories;
    return factories;
}

ThemeApplier& themeApplier() {
    static ThemeApplier applier;
    return applier;
}

// Loads the stored state and prepares the recovery notice the owner gives after publishing it.
QCoro::Task<LoadedLedger> loadFromStorage(LocalStore* store, CommandSurface* commands) {
    LoadedLedger loaded;
    if (!store) {
        co_return loaded;
    }
    const LoadOutcome outcome = co_await loadLedger(*store, commands);
    if (outcome.state) {
        loaded.state = ledgerStateFromJson(*outcome.state);
    }
    // The notice holds its own copy of the outcome, so it can run after this coroutine has ended;
    // the command surface is held by pointer and must still exist then.
    if (recoveryMessage(outcome)) {
        loaded.notice = [commands, outcome] { recoveryNotice(commands, outcome); };
    }
    co_return loaded;
}

} // namespace

Role roleForLabel(const std::optional<std::string>& win) {
    return !win || *win == "strip" ? Role::Owner : Role::Mirror;
}

std::string viewNameForLabel(const std::optional<std::string>& win) {
    static const std::map<std::string, std::string> registry = {
        {"strip", "strip"},   {"hotspot", "hotspot"}, {"panel", "panel"}, {"finish", "finish"},
        {"send", "send"},     {"settings", "settings"}, {"update", "update"}, {"add", "add"},
        {"alert", "alert"},   {"main", "main"},
    };
    if (win) {
        if (auto it = registry.find(*win); it != registry.end()) {
            return it->second;
        }
    }
    // No label and an unknown label share this view but not a role: without a label the page is an
    // owner, while an unknown one such as "foo" makes it a mirror.
    return "preview";
}

void registerThemeApplier(ThemeApplier applier) { themeApplier() = std::move(applier); }

void registerView(const std::string& viewName, ViewFactory factory) {
    // Registering a name again replaces its factory, which affects only pages started afterwards.
    viewFactories()[viewName] = std::move(factory);
}

Page::Page(std::optional<std::string> win, PageEnv env, QObject* parent)
    : QObject(parent), win_(std::move(win)), env_(std::move(env)), role_(roleForLabel(win_)),
      viewName_(viewNameForLabel(win_)) {
    if (!env_.applyTheme) {
        env_.applyTheme = themeApplier();
    }
    // From here on env_.scheduler is never null, which scheduler() relies on when it dereferences
    // it.
    if (!env_.scheduler) {
        ownScheduler_ = std::make_unique<QtScheduler>();
        env_.scheduler = ownScheduler_.get();
    }
    settings_ = std::make_unique<SettingsStore>(env_.store, env_.bus, [this](const std::string& theme) {
        if (env_.applyTheme) {
            env_.applyTheme(*this, theme);
        }
    });

    LedgerStoreEnv ledgerEnv;
    ledgerEnv.bus = env_.bus;
    ledgerEnv.scheduler = env_.scheduler;
    // Read at each call, so a changed setting counts without rebuilding the store.
    ledgerEnv.idleThresholdSeconds = [this] { return idleThresholdSeconds(settings_->current()); };
    // nameRefresh_ is looked up when called, so setNameRefresh() may come after construction;
    // until then requests are dropped.
    ledgerEnv.refreshNames = [this](const std::string& scope) {
        if (nameRefresh_) {
            nameRefresh_(scope);
        }
    };
    // A mirror gets neither callback, so only the owner reads or writes the stored ledger through
    // them.
    if (role_ == Role::Owner) {
        LocalStore* store = env_.store;
        CommandSurface* commands = env_.commands;
        ledgerEnv.load = [store, commands] { return loadFromStorage(store, commands); };
        ledgerEnv.save = [store, commands](const LedgerState& state) {
            if (store) {
                saveLedger(*store, commands, toJsonText(state));
            }
        };
    }
    ledger_ = std::make_unique<LedgerStore>(std::move(ledgerEnv));
    connect(ledger_.get(), &LedgerStore::startFinished, this, &Page::ledgerStarted);
}

Page::~Page() {
    // The view may read the stores while it goes; drop it first.
    view_.reset();
}

void Page::setNameRefresh(std::function<void(const std::string& scope)> refresh) {
    nameRefresh_ = std::move(refresh);
}

void Page::start() {
    settings_->load();
    settings_->start();
    // The start is asynchronous (the owner loads first); the view is drawn at once.
    ledger_->start(role_);
    auto& factories = viewFactories();
    if (auto it = factories.find(viewName_); it != factories.end()) {
        view_ = it->second(*this);
    }
    // Covers both a name without a factory and a factory that returned null, so view_ can be used
    // below.
    if (!view_) {
        view_ = std::make_unique<QWidget>();
    }
    view_->setObjectName(QString::fromStdString(viewName_));
    // The theme was applied before the view existed; now it has something to wear it.
    if (env_.applyTheme) {
        env_.applyTheme(*this, themeName(settings_->current()));
    }
}

void Page::unload() { ledger_->unload(); }

} // namespace chronar
