// The user's settings: one record shared by every window, loaded from the local store, changed by
// updates that are saved and broadcast as a whole.
#pragma once

#include "ledger/listeners.h"
#include "shell/event_bus.h"

#include <QObject>

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace chronar {

class LocalStore;

// The local store key; the same text as the settings event, but a key, not an event.
inline constexpr const char* kSettingsKey = "cs:settings";

// The record as JSON: known keys with their defaults first, unknown stored keys kept after them.
Json defaultSettings();
Json defaultFieldList();
// A stored field list made whole: known fields once each in their stored order, missing ones
// appended with their defaults; anything that is not a list gives the defaults.
Json normaliseFieldList(const Json& stored);
// The record from a stored text (nullopt or empty: defaults; unreadable: defaults).
Json settingsFromStoredText(const std::optional<std::string>& text);
// The record after a partial update; display anchors are merged, never removed.
Json mergeSettings(const Json& previous, const Json& patch);
// Whether the overlays have to be placed again after this change.
bool placementChanged(const Json& previous, const Json& next);

// Queries on a record (lenient: a value of the wrong type reads as its default).
std::string displayAnchor(const Json& settings, const std::optional<std::string>& displayName);
double idleThresholdSeconds(const Json& settings);
std::optional<std::string> preferredDisplay(const Json& settings);
std::string themeName(const Json& settings);
bool hotspotFullWidth(const Json& settings);
// The delays in milliseconds, limited to 0 to these (what the settings window accepts).
inline constexpr double kHotspotShowDelayMaxMs = 3000;
inline constexpr double kPanelHideDelayMaxMs = 10000;
double hotspotShowDelayMs(const Json& settings);
double panelHideDelayMs(const Json& settings);

class SettingsStore : public QObject {
    Q_OBJECT
public:
    using Listener = std::function<void(const Json&)>;

    // `bus` is null outside the native shell; `applyTheme` is called with the theme name.
    SettingsStore(LocalStore* store, EventBus* bus, std::function<void(const std::string&)> applyTheme = {},
                  QObject* parent = nullptr);

    // Reads the stored record (before anything is drawn).
    void load();
    // Applies the theme and, inside the shell, starts listening to "cs:settings".
    void start();

    const Json& current() const { return current_; }
    void update(const Json& patch);
    void requestOverlayReapply();

    // Listeners are told after every replacement of the record.
    [[nodiscard]] ScopedSubscription subscribe(Listener listener) {
        return listeners_.add(std::move(listener));
    }

private:
    void replace(Json next);

    LocalStore* store_;
    EventBus* bus_;
    std::function<void(const std::string&)> applyTheme_;
    Json current_;
    Listeners<Json> listeners_;
    EventBus::Subscription settingsEvents_;
};

} // namespace chronar
