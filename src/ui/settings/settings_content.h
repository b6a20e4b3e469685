// What the settings window shows, derived from the settings record, the displays as the shell
// reports them and the start-at-login state: a plain value compared with the last one, so that the
// window changes only what differs. Also what each control writes: the number entries corrected to
// their limits and the field lists after a move or a switch.
#pragma once

#include "core/json.h"
#include "shell/window_ops.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace chronar {

namespace settings_text {
inline constexpr const char* kTitle = "Nastavení";
inline constexpr const char* kCloseTip = "Zavřít";

inline constexpr const char* kDisplaySection = "Displej překryvu (strip / panel)";
inline constexpr const char* kAutomatic = "Hlavní displej (automaticky)";
inline constexpr const char* kAutomaticHint =
    "Vždy na primárním — bezpečné při připojení z notebooku či přes RDP.";
inline constexpr const char* kDisplayPrefix = "Displej ";
inline constexpr const char* kDot = " · ";
inline constexpr const char* kTimes = "×";
inline constexpr const char* kPrimaryMark = " · hlavní";
inline constexpr const char* kUnknownName = "neznámý název";
inline constexpr const char* kTop = "Nahoře";
inline constexpr const char* kBottom = "Dole";
inline constexpr const char* kRefreshDisplays = "Obnovit seznam displejů a opravit pozici";

inline constexpr const char* kBehaviourSection = "Chování";
inline constexpr const char* kIdleTitle = "Práh nečinnosti";
inline constexpr const char* kIdleHint = "Po jaké době bez myši a klávesnice nabídnout odečtení času.";
inline constexpr const char* kMinutes = "min";
inline constexpr const char* kAutostartTitle = "Spouštět po startu Windows";
inline constexpr const char* kAutostartHint = "Chronar se přihlásí do lišty automaticky po přihlášení.";
inline constexpr const char* kFullWidthTitle = "Panel otevřít i najetím na celý strip";
inline constexpr const char* kFullWidthHint =
    "Zapnuto: panel se otevře najetím kamkoli na horní hranu stripu. Vypnuto: jen nad časem.";
inline constexpr const char* kShowDelayTitle = "Zpoždění zobrazení panelu";
inline constexpr const char* kShowDelayHint =
    "Jak dlouho podržet myš na horní hraně, než se panel otevře. Brání "
    "otevření při náhodném přejetí. 0 = ihned.";
inline constexpr const char* kHideDelayTitle = "Zpoždění skrytí panelu";
inline constexpr const char* kHideDelayHint =
    "Jak dlouho zůstane panel otevřený po sjetí myší. Návrat na panel skrytí zruší.";
inline constexpr const char* kMilliseconds = "ms";

inline constexpr const char* kLookSection = "Vzhled";
inline constexpr const char* kTheme = "Motiv";
inline constexpr const char* kDark = "Tmavý";
inline constexpr const char* kLight = "Světlý";

inline constexpr const char* kStripSection = "Co zobrazit ve stripu (miniaturní okno)";
inline constexpr const char* kAppSection = "Co zobrazit v aplikaci (panel, hlavní okno, přidávání)";
inline constexpr const char* kMainBadge = "hlavní";
inline constexpr const char* kAppNote = "První zapnutá vlastnost je zvýrazněná (tučně, bílá).";
inline constexpr const char* kMoveUpTip = "Posunout nahoru";
inline constexpr const char* kMoveDownTip = "Posunout dolů";
inline constexpr const char* kHideTip = "Skrýt";
inline constexpr const char* kShowTip = "Zobrazit";
} // namespace settings_text

// The label of a request field ("project" → "Projekt"); the field itself when it is not known.
std::string fieldLabel(const std::string& field);

// --- number fields ---------------------------------------------------------------------------

// What a number field accepts and what an empty or unreadable entry counts as.
struct NumberLimits {
    std::int64_t min = 0;
    std::int64_t max = 0;
    std::int64_t step = 1;
    std::int64_t fallback = 0;
};

inline constexpr NumberLimits kIdleLimits{1, 240, 1, 1};
inline constexpr NumberLimits kShowDelayLimits{0, 3000, 50, 0};
inline constexpr NumberLimits kHideDelayLimits{0, 10000, 100, 0};

// A typed number: digits with an optional decimal point (or comma) and exponent, blanks around it
// ignored. Nothing when it is empty or not a finite number.
std::optional<double> readNumberEntry(std::string_view entry);
// The value a typed entry stores: rounded to a whole number (halves upward), an empty or
// unreadable entry counting as the fall-back, then held within the limits.
std::int64_t entryValue(std::string_view entry, const NumberLimits& limits);
// One arrow-key step from `current`, onto the step grid as a number field steps, within the limits.
std::int64_t steppedValue(double current, int steps, const NumberLimits& limits);
// A stored number as the field shows it: no trailing zeros, no exponent for ordinary values.
std::string numberText(double value);

// --- field lists ------------------------------------------------------------------------------

// The list with the field at `index` swapped with its neighbour `delta` (-1 up, +1 down); the list
// as it is when there is no such neighbour.
Json movedField(const Json& list, int index, int delta);
// The list with the field at `index` shown or hidden the other way.
Json toggledField(const Json& list, int index);

// One row of a field list editor.
struct FieldRow {
    std::string field;
    std::string label;
    bool show = true;
    bool mainBadge = false; // app list only: the first field that is shown
    bool canMoveUp = false;
    bool canMoveDown = false;
    bool operator==(const FieldRow&) const = default;
};

// The rows of a stored field list (made whole first, as the settings load it).
std::vector<FieldRow> fieldRows(const Json& storedList, bool withBadge);

// --- displays ---------------------------------------------------------------------------------

// One option of the display section, in the order the shell lists the displays.
struct DisplayOption {
    std::string name;     // empty: the display has none and can't be chosen
    std::string title;    // "Displej 2 · 1280×1024 · hlavní"
    std::string subtitle; // the name, or "neznámý název"
    bool selected = false;
    std::string anchor; // "top" or "bottom"; only named displays offer the choice
    bool operator==(const DisplayOption&) const = default;
};

// `primary`: the primary display as the shell reports it. A display is marked primary when its name
// is the primary's name, or, when the primary has no name, when it is that very display. Only the
// first display of the preferred name is selected: that is the one the overlay goes to.
std::vector<DisplayOption> displayOptions(const std::vector<DisplayInfo>& displays,
                                          const std::optional<DisplayInfo>& primary, const Json& settings);

// --- the whole window -------------------------------------------------------------------------

struct SettingsContent {
    bool automaticSelected = true;
    std::vector<DisplayOption> displays;
    double idleThresholdMin = 20;
    bool autostart = false;
    std::optional<std::string> autostartError;
    bool hotspotFullWidth = false;
    double hotspotShowDelayMs = 0;
    double panelHideDelayMs = 50;
    std::string theme = "dark";
    std::vector<FieldRow> stripFields;
    std::vector<FieldRow> appFields;
    bool operator==(const SettingsContent&) const = default;
};

SettingsContent settingsContent(const Json& settings, const std::vector<DisplayInfo>& displays,
                                const std::optional<DisplayInfo>& primary, bool autostart,
                                const std::optional<std::string>& autostartError);

} // namespace chronar
