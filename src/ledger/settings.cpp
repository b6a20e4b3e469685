/*
 * Builds, repairs, merges and queries the settings record, and keeps the current one in
 * SettingsStore. Stored text is laid over the defaults, so a reader finds the known keys even in
 * an old or partial record. An update merges a patch, saves the whole record, replaces the current
 * one and then broadcasts it. Records arriving over the bus go through the same replacement, but
 * are neither saved nor sent again. Load before start, so that the first theme applied is the
 * stored one.
 */
#include "ledger/settings.h"

#include "core/json.h"
#include "ledger/ledger_json.h"
#include "shell/local_store.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>

namespace chronar {

namespace {

// This order is both the default order and the order in which missing fields are appended to a
// stored list.
constexpr std::array<const char*, 4> kFields = {"project", "requirement", "task", "tno"};

bool defaultShow(const std::string& field) {
    return field != "tno";
}

bool knownField(const std::string& field) {
    return std::find(kFields.begin(), kFields.end(), field) != kFields.end();
}

} // namespace

Json defaultFieldList() {
    Json list = Json::array();
    for (const char* field : kFields) {
        list.push_back({{"field", field}, {"show", defaultShow(field)}});
    }
    return list;
}

Json defaultSettings() {
    return Json{
        {"preferredDisplay", nullptr},
        {"anchorByDisplay", Json::object()},
        {"idleThresholdMin", 20},
        {"hotspotFullWidth", false},
        {"hotspotShowDelayMs", 0},
        {"panelHideDelayMs", 50},
        {"theme", "dark"},
        {"stripFields", defaultFieldList()},
        {"appFields", defaultFieldList()},
    };
}

Json normaliseFieldList(const Json& stored) {
    if (!stored.is_array()) {
        return defaultFieldList();
    }
    Json list = Json::array();
    std::set<std::string> kept;
    for (const auto& element : stored) {
        const auto found = textField(element, "field");
        if (!found) {
            continue;
        }
        const std::string& field = *found;
        // Unknown names are dropped, and of a repeated field the first entry wins. A stored list
        // of tno, tno and an unknown name becomes tno, project, requirement, task.
        if (!knownField(field) || kept.contains(field)) {
            continue;
        }
        kept.insert(field);
        // A kept entry without its own "show" counts as shown, even tno, which is hidden when it
        // is appended as a missing field.
        list.push_back({{"field", field}, {"show", boolOr(element, "show", true)}});
    }
    for (const char* field : kFields) {
        if (!kept.contains(field)) {
            list.push_back({{"field", field}, {"show", defaultShow(field)}});
        }
    }
    return list;
}

Json settingsFromStoredText(const std::optional<std::string>& text) {
    Json record = defaultSettings();
    if (!text || text->empty()) {
        return record;
    }
    // With exceptions turned off, a syntax error yields a discarded value instead of throwing, so
    // unreadable text ends in the defaults below.
    Json stored = Json::parse(*text, nullptr, false);
    if (stored.is_discarded() || !stored.is_object()) {
        return record;
    }
    for (const auto& item : stored.items()) {
        record[item.key()] = item.value();
    }
    // The loop above copied the stored values unchecked, so the three structured keys are now
    // replaced by checked ones. An absent field list is read as null, which normaliseFieldList
    // turns into the defaults. The simple values keep whatever type was stored.
    const auto anchors = stored.find("anchorByDisplay");
    record["anchorByDisplay"] = anchors != stored.end() && anchors->is_object() ? *anchors : Json::object();
    record["stripFields"] = normaliseFieldList(stored.value("stripFields", Json()));
    record["appFields"] = normaliseFieldList(stored.value("appFields", Json()));
    return record;
}

Json mergeSettings(const Json& previous, const Json& patch) {
    Json next = previous;
    if (!patch.is_object()) {
        return next;
    }
    for (const auto& item : patch.items()) {
        // Anchors are merged display by display: a patch naming only display B leaves the anchor
        // of display A in place. A patch value that is not an object changes no anchor. Other
        // keys, the field lists included, are replaced whole.
        if (item.key() == "anchorByDisplay") {
            Json anchors = previous.contains("anchorByDisplay") && previous["anchorByDisplay"].is_object()
                               ? previous["anchorByDisplay"]
                               : Json::object();
            if (item.value().is_object()) {
                for (const auto& anchor : item.value().items()) {
                    anchors[anchor.key()] = anchor.value();
                }
            }
            next["anchorByDisplay"] = anchors;
        } else {
            next[item.key()] = item.value();
        }
    }
    return next;
}

bool placementChanged(const Json& previous, const Json& next) {
    // A missing key is read as null, so a record without "preferredDisplay" equals one where it is
    // null.
    const auto value = [](const Json& record, const char* key) {
        auto it = record.find(key);
        return it == record.end() ? Json() : *it;
    };
    return value(previous, "preferredDisplay") != value(next, "preferredDisplay") ||
           value(previous, "hotspotFullWidth") != value(next, "hotspotFullWidth") ||
           value(previous, "anchorByDisplay").dump() != value(next, "anchorByDisplay").dump();
}

std::string displayAnchor(const Json& settings, const std::optional<std::string>& displayName) {
    if (!displayName) {
        return "top";
    }
    const Json* anchors = jsonMember(settings, "anchorByDisplay");
    return anchors ? textOr(*anchors, *displayName, "top") : "top";
}

double idleThresholdSeconds(const Json& settings) {
    const double minutes = numberOr(settings, "idleThresholdMin", 20);
    // Halves round upward, as everywhere in the program.
    return std::max(1.0, std::floor(minutes * 60 + 0.5));
}

std::optional<std::string> preferredDisplay(const Json& settings) {
    return textField(settings, "preferredDisplay");
}

std::string themeName(const Json& settings) {
    // Only the exact text "light" selects the light theme; any other text means dark.
    return textOr(settings, "theme") == "light" ? "light" : "dark";
}

bool hotspotFullWidth(const Json& settings) {
    return boolOr(settings, "hotspotFullWidth");
}

// The delays are limited to the settings window's ranges, whatever a hand-edited record holds.
double hotspotShowDelayMs(const Json& settings) {
    // A stored 5000 is read as 3000 and a negative delay as 0; the record itself is not changed.
    return std::clamp(numberOr(settings, "hotspotShowDelayMs", 0), 0.0, kHotspotShowDelayMaxMs);
}

double panelHideDelayMs(const Json& settings) {
    return std::clamp(numberOr(settings, "panelHideDelayMs", 50), 0.0, kPanelHideDelayMaxMs);
}

SettingsStore::SettingsStore(LocalStore* store, EventBus* bus,
                             std::function<void(const std::string&)> applyTheme, QObject* parent)
    : QObject(parent), store_(store), bus_(bus), applyTheme_(std::move(applyTheme)),
      current_(defaultSettings()) {}

void SettingsStore::load() {
    if (!store_) {
        current_ = defaultSettings();
        return;
    }
    const StoreRead read = store_->get(kSettingsKey);
    // A failed read is treated like an absent text and gives the defaults.
    current_ = settingsFromStoredText(read.ok() ? std::optional<std::string>(read.value) : std::nullopt);
}

void SettingsStore::start() {
    if (applyTheme_) {
        applyTheme_(themeName(current_));
    }
    // The subscription is made once, so calling start again applies the theme but does not add a
    // second handler.
    if (bus_ && !settingsEvents_) {
        settingsEvents_ = bus_->listen(events::kSettings, [this](const Payload& payload) {
            // Our own broadcast comes back too; it carries what we already hold.
            if (payload->json().is_object() && payload->json() != current_) {
                replace(payload->json());
            }
        });
    }
}

void SettingsStore::replace(Json next) {
    // The record changes before the theme and the listeners are told, so code that calls current()
    // from there already sees the new one.
    current_ = std::move(next);
    if (applyTheme_) {
        applyTheme_(themeName(current_));
    }
    listeners_.notify(current_);
}

void SettingsStore::update(const Json& patch) {
    // The old record is copied because replace overwrites current_, and placementChanged still
    // needs it afterwards.
    const Json previous = current_;
    Json next = mergeSettings(previous, patch);
    if (store_) {
        store_->set(kSettingsKey, dumpJson(next));
    }
    // Replacing comes before the broadcast, so when the record comes back to this store it equals
    // current_ and is ignored.
    replace(next);
    if (bus_) {
        bus_->emit(events::kSettings, next);
        if (placementChanged(previous, next)) {
            bus_->emit(events::kOverlayReapply);
        }
    }
}

void SettingsStore::requestOverlayReapply() {
    if (bus_) {
        bus_->emit(events::kOverlayReapply);
    }
}

} // namespace chronar
