/*
 * Turns the stored settings and the list of displays into the plain values the settings window
 * shows, and works out the edits made there without storing them. Typed text goes through
 * readNumberEntry to entryValue, which yields a whole number within the limits, while steppedValue
 * moves a number along its steps. Field lists pass through normaliseFieldList before they are
 * shown, moved or toggled, so a row's index means the same element in each of these.
 * settingsContent gathers the whole window's state from fieldRows, displayOptions and the settings
 * readers. The functions keep no state between calls.
 */
#include "ui/settings/settings_content.h"

#include "core/text.h"
#include "ledger/settings.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <utility>

namespace chronar {

std::string fieldLabel(const std::string& field) {
    static const std::array<std::pair<const char*, const char*>, 4> labels = {{
        {"project", "Projekt"},
        {"requirement", "Požadavek"},
        {"task", "Úkol"},
        {"tno", "ID úkolu (T)"},
    }};
    for (const auto& [name, label] : labels) {
        if (field == name) {
            return label;
        }
    }
    // A field without a label here is shown under its stored name.
    return field;
}

// --- number fields ---------------------------------------------------------------------------

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Digits with one optional decimal separator, at least one digit; returns where it stopped.
std::size_t scanMantissa(const std::string& text, std::size_t at, bool& sawDigit) {
    // A second point stops the scan, so "1.2.3" ends before its last point and the caller refuses
    // what is left. sawDigit is only ever set here, so the caller must pass it in as false.
    bool sawPoint = false;
    while (at < text.size()) {
        const char c = text[at];
        if (isDigit(c)) {
            sawDigit = true;
        } else if (c == '.' && !sawPoint) {
            sawPoint = true;
        } else {
            break;
        }
        ++at;
    }
    return at;
}

// The power of ten of a well-formed entry's first significant digit (0 for 1..9.99, 1 for 10..99
// and so on); only its sign matters to the caller, for numbers out of a double's range.
long long decimalOrder(const std::string& text) {
    const std::size_t exponentAt = text.find_first_of("eE");
    const std::string mantissa = text.substr(0, exponentAt);
    long long exponent = 0;
    if (exponentAt != std::string::npos) {
        const std::string digits = text.substr(exponentAt + 1);
        for (const char c : digits) {
            if (isDigit(c)) {
                // The cap keeps a very long exponent from overflowing; its size no longer matters
                // by then, only its sign.
                exponent = std::min<long long>(exponent * 10 + (c - '0'), 1'000'000'000);
            }
        }
        if (digits.find('-') != std::string::npos) {
            exponent = -exponent;
        }
    }
    bool significant = false;
    bool afterPoint = false;
    long long integerDigits = 0;
    long long leadingZeros = 0;
    for (const char c : mantissa) {
        if (c == '.') {
            afterPoint = true;
        } else if (isDigit(c)) {
            if (c != '0') {
                significant = true;
            }
            if (!afterPoint && significant) {
                ++integerDigits;
            } else if (afterPoint && !significant) {
                ++leadingZeros;
            }
        }
        // The first significant digit and the length of the integer part are both known by now, so
        // later digits change nothing.
        if (significant && afterPoint) {
            break;
        }
    }
    // "250" has three integer digits and gives 2; "0.005" has two zeros after the point before its
    // first significant digit and gives -3. The exponent then shifts that: "12.5e400" gives 401.
    const long long order = integerDigits > 0 ? integerDigits - 1 : -(leadingZeros + 1);
    return order + exponent;
}

} // namespace

// Accepts an entry only if the whole trimmed text is one number. The scan comes before from_chars
// because that would also take words such as "inf" and "nan". With commas turned into points,
// "1,5" reads as 1.5, while "1,234.5" holds two points and is refused.
std::optional<double> readNumberEntry(std::string_view entry) {
    std::string text = trimmed(entry);
    // A Czech keyboard types a decimal comma.
    std::replace(text.begin(), text.end(), ',', '.');
    std::size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        ++at;
    }
    bool sawDigit = false;
    at = scanMantissa(text, at, sawDigit);
    // This also turns away an empty entry, a lone sign and a lone point. Past it the text has at
    // least one character, which the uses of text[0] below rely on.
    if (!sawDigit) {
        return std::nullopt;
    }
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
            ++at;
        }
        const std::size_t digits = at;
        while (at < text.size() && isDigit(text[at])) {
            ++at;
        }
        // An exponent mark needs a digit after it: "2e" and "2e+" are refused.
        if (at == digits) {
            return std::nullopt;
        }
    }
    if (at != text.size()) {
        return std::nullopt;
    }
    // from_chars reads no leading '+' and is independent of the process's locale.
    const char* first = text.data() + (text[0] == '+' ? 1 : 0);
    double value = 0;
    const auto [end, error] = std::from_chars(first, text.data() + text.size(), value);
    // from_chars reports too large and too small with the same error and leaves value untouched,
    // so the text itself has to tell which it was: "1e999" has order 999 and becomes infinity,
    // "1e-999" becomes 0.
    if (error == std::errc::result_out_of_range) {
        // Beyond a double: as good as infinitely large, or as good as zero.
        return decimalOrder(text) > 0 ? (text[0] == '-' ? -HUGE_VAL : HUGE_VAL) : 0.0;
    }
    if (error != std::errc() || end != text.data() + text.size() || std::isnan(value)) {
        return std::nullopt;
    }
    return value;
}

// Unreadable text gives the fallback, itself brought within the limits; limits.min must not exceed
// limits.max. With limits 1 to 60, "2,5" gives 3 and "90" gives 60.
std::int64_t entryValue(std::string_view entry, const NumberLimits& limits) {
    const std::optional<double> read = readNumberEntry(entry);
    if (!read) {
        return std::clamp(limits.fallback, limits.min, limits.max);
    }
    // Halves round upward; the limits are applied before the conversion, so no value overflows.
    const double rounded = std::floor(*read + 0.5);
    // An infinite entry ends at one of these two comparisons and never reaches the cast, which
    // would be undefined for it.
    if (rounded <= static_cast<double>(limits.min)) {
        return limits.min;
    }
    if (rounded >= static_cast<double>(limits.max)) {
        return limits.max;
    }
    return static_cast<std::int64_t>(rounded);
}

// Steps are counted from limits.min, not from zero. With a minimum of 5 and a step of 10, 17 lies
// at position 1.2: one step up gives 25, one step down gives 15.
std::int64_t steppedValue(double current, int steps, const NumberLimits& limits) {
    const double step = static_cast<double>(std::max<std::int64_t>(1, limits.step));
    const double base = static_cast<double>(limits.min);
    // Without a usable current value the stepping starts from the minimum.
    if (!std::isfinite(current)) {
        current = base;
    }
    const double position = (current - base) / step;
    // A value between two steps goes to the next one in the direction of the step.
    const double target = steps > 0 ? std::floor(position) + steps : std::ceil(position) + steps;
    const double value = base + target * step;
    if (value <= base) {
        return limits.min;
    }
    // The maximum need not lie on a step: with steps 5, 15, 25 and so on and a maximum of 60,
    // going up from 55 gives 60, and going down from there gives 55 again.
    if (value >= static_cast<double>(limits.max)) {
        return limits.max;
    }
    return static_cast<std::int64_t>(value);
}

std::string numberText(double value) {
    if (!std::isfinite(value)) {
        return std::string();
    }
    std::array<char, 400> buffer{};
    // Fixed format without a precision writes the fewest digits that read back as the same double,
    // never with an exponent: 20 gives "20", 2.5 gives "2.5". Even the longest such text fits in
    // 400 characters.
    const auto [end, error] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
    if (error != std::errc()) {
        return std::string();
    }
    return std::string(buffer.data(), end);
}

// --- field lists ------------------------------------------------------------------------------

Json movedField(const Json& list, int index, int delta) {
    Json fields = normaliseFieldList(list);
    const int count = static_cast<int>(fields.size());
    const int other = index + delta;
    // A move past either end returns the normalised list in its order, so the caller needs no
    // check of its own.
    if (index < 0 || index >= count || other < 0 || other >= count || delta == 0) {
        return fields;
    }
    // The two elements trade places; with a delta beyond one, those between them stay where they
    // are.
    std::swap(fields[static_cast<std::size_t>(index)], fields[static_cast<std::size_t>(other)]);
    return fields;
}

Json toggledField(const Json& list, int index) {
    Json fields = normaliseFieldList(list);
    if (index < 0 || index >= static_cast<int>(fields.size())) {
        return fields;
    }
    Json& element = fields[static_cast<std::size_t>(index)];
    // A missing "show" counts as shown, as in fieldRows, so the first toggle hides the field.
    element["show"] = !element.value("show", true);
    return fields;
}

std::vector<FieldRow> fieldRows(const Json& storedList, bool withBadge) {
    const Json fields = normaliseFieldList(storedList);
    std::vector<FieldRow> rows;
    bool badgeGiven = false;
    const int count = static_cast<int>(fields.size());
    for (int i = 0; i < count; ++i) {
        const Json& element = fields[static_cast<std::size_t>(i)];
        FieldRow row;
        row.field = element.value("field", std::string());
        row.label = fieldLabel(row.field);
        row.show = element.value("show", true);
        // The badge goes to the first shown row, not the first row: with the first field hidden,
        // the second gets it if shown.
        row.mainBadge = withBadge && row.show && !badgeGiven;
        badgeGiven = badgeGiven || row.mainBadge;
        // These two flags match the moves by one that movedField carries out.
        row.canMoveUp = i > 0;
        row.canMoveDown = i < count - 1;
        rows.push_back(std::move(row));
    }
    return rows;
}

// --- displays ---------------------------------------------------------------------------------

std::vector<DisplayOption> displayOptions(const std::vector<DisplayInfo>& displays,
                                          const std::optional<DisplayInfo>& primary, const Json& settings) {
    const std::optional<std::string> preferred = preferredDisplay(settings);
    std::vector<DisplayOption> options;
    bool selectionGiven = false;
    for (std::size_t i = 0; i < displays.size(); ++i) {
        const DisplayInfo& display = displays[i];
        // Names decide which display is the primary one; only when the primary has no name are the
        // whole records compared.
        const bool isPrimary =
            primary && (primary->name.empty() ? display == *primary : display.name == primary->name);
        DisplayOption option;
        option.name = display.name;
        option.title = std::string(settings_text::kDisplayPrefix) + std::to_string(i + 1) +
                       settings_text::kDot + std::to_string(display.size.width()) + settings_text::kTimes +
                       std::to_string(display.size.height()) + (isPrimary ? settings_text::kPrimaryMark : "");
        option.subtitle = display.name.empty() ? settings_text::kUnknownName : display.name;
        // At most one option is selected, even if two displays share a name, and a nameless
        // display never is.
        option.selected = !selectionGiven && !display.name.empty() && preferred && *preferred == display.name;
        selectionGiven = selectionGiven || option.selected;
        // As the placement reads it: anything but "top" is the bottom edge.
        option.anchor =
            display.name.empty() || displayAnchor(settings, display.name) == "top" ? "top" : "bottom";
        options.push_back(std::move(option));
    }
    return options;
}

// --- the whole window -------------------------------------------------------------------------

SettingsContent settingsContent(const Json& settings, const std::vector<DisplayInfo>& displays,
                                const std::optional<DisplayInfo>& primary, bool autostart,
                                const std::optional<std::string>& autostartError) {
    SettingsContent content;
    const std::optional<std::string> preferred = preferredDisplay(settings);
    // An empty stored name counts as no preference. If the preferred display isn't in the list,
    // neither the automatic choice nor any display is selected.
    content.automaticSelected = !preferred || preferred->empty();
    content.displays = displayOptions(displays, primary, settings);
    content.idleThresholdMin = numberOr(settings, "idleThresholdMin", 20);
    content.autostart = autostart;
    content.autostartError = autostartError;
    content.hotspotFullWidth = hotspotFullWidth(settings);
    content.hotspotShowDelayMs = hotspotShowDelayMs(settings);
    content.panelHideDelayMs = panelHideDelayMs(settings);
    content.theme = themeName(settings);
    const Json* strip = jsonMember(settings, "stripFields");
    const Json* app = jsonMember(settings, "appFields");
    // A missing list is passed on as a null Json, leaving normaliseFieldList to decide what it
    // becomes. Only the appFields rows can carry the main badge.
    content.stripFields = fieldRows(strip ? *strip : Json(), false);
    content.appFields = fieldRows(app ? *app : Json(), true);
    return content;
}

} // namespace chronar
