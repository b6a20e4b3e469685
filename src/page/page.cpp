#include "page/page.h"

#include "core/memory.h"
#include "ledger/ledger_json.h"
#include "ledger/persistence.h"

#include <QTimer>

#include <map>

namespace chronar {

namespace {

constexpr int kSettledAfterStartMs = 1000;

// Loads the stored state and prepares the recovery notice the owner gives after publishing it.
QCoro::Task<LoadedLedger> loadFromStorage(LocalStore* store, CommandSurface* commands,
                                          std::shared_ptr<SaveMemory> memory) {
    LoadedLedger loaded;
    if (!store) {
        co_return loaded;
    }
    LoadOutcome outcome = co_await loadLedger(*store, commands, memory.get());
    if (outcome.state) {
        loaded.state = ledgerStateFromJson(*outcome.state);
        // The notice needs only where the state came from, not the state.
        outcome.state = Json::object();
    }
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
        {"strip", "strip"}, {"hotspot", "hotspot"},   {"panel", "panel"},   {"finish", "finish"},
        {"send", "send"},   {"settings", "settings"}, {"update", "update"}, {"add", "add"},
        {"alert", "alert"}, {"main", "main"},
    };
    if (win) {
        if (auto it = registry.find(*win); it != registry.end()) {
            return it->second;
        }
    }
    return "preview";
}

Page::Page(std::optional<std::string> win, PageEnv env, QObject* parent)
    : QObject(parent), win_(std::move(win)), env_(std::move(env)), role_(roleForLabel(win_)),
      viewName_(viewNameForLabel(win_)) {
    if (!env_.scheduler) {
        ownScheduler_ = std::make_unique<QtScheduler>();
        env_.scheduler = ownScheduler_.get();
    }
    settings_ = std::make_unique<SettingsStore>(env_.store, env_.bus, [this](const std::string& theme) {
        if (theme != themeName_) {
            themeName_ = theme;
            Q_EMIT themeChanged();
        }
    });

    LedgerStoreEnv ledgerEnv;
    ledgerEnv.bus = env_.bus;
    ledgerEnv.scheduler = env_.scheduler;
    ledgerEnv.idleThresholdSeconds = [this] { return idleThresholdSeconds(settings_->current()); };
    if (role_ == Role::Owner) {
        LocalStore* store = env_.store;
        CommandSurface* commands = env_.commands;
        // The load tells the first save that the main entry it found is a good state.
        auto memory = std::make_shared<SaveMemory>();
        ledgerEnv.load = [store, commands, memory] { return loadFromStorage(store, commands, memory); };
        ledgerEnv.save = [store, commands, memory](const LedgerState& state) {
            if (store) {
                saveLedger(*store, commands, toJsonText(state), *memory);
            }
        };
    }
    ledger_ = std::make_unique<LedgerStore>(std::move(ledgerEnv));
    connect(ledger_.get(), &LedgerStore::startFinished, this, &Page::ledgerStarted);
    if (role_ == Role::Owner) {
        // Once the start has settled: by then the load has parsed a long ledger's megabytes of JSON,
        // every window has adopted the first broadcast and the views made after the start are
        // built, each leaving its garbage once.
        connect(ledger_.get(), &LedgerStore::startFinished, this,
                [this] { QTimer::singleShot(kSettledAfterStartMs, this, [] { returnFreedMemory(); }); });
    }
}

Page::~Page() = default;

void Page::start() {
    settings_->load();
    settings_->start();
    // The start is asynchronous (the owner loads first).
    ledger_->start(role_);
}

void Page::unload() {
    ledger_->unload();
}

} // namespace chronar
