// The one home of the program's look: the colour tokens of the dark and light themes, the sizes
// they share, the fonts, the request palette and the values every view derives from the ledger
// for display (status summary, snooze countdown, unlogged total, display fields). Nothing here
// needs a display.
#pragma once

#include "ledger/records.h"

#include <QColor>
#include <QFont>
#include <QPointF>

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace chronar {

inline constexpr const char* kThemeDark = "dark";
inline constexpr const char* kThemeLight = "light";

// The colour tokens by name, for widgets that take "which colour" as an input.
enum class ColorRole {
    Surface,
    Surface2,
    Surface3,
    SurfaceSolid,
    Text,
    Text2,
    Text3,
    Border,
    Border2,
    Accent,
    AccentFg,
    AccentDim,
    Danger,
    Idle,
};

struct Shadow {
    double offsetY = 0;
    double blur = 0;
    QColor color;
};

// A radial gradient at (50 %, -20 %) of its area with radii of 150 % x 110 %.
struct DeskGradient {
    QPointF centreFraction{0.5, -0.2};
    QPointF radiusFraction{1.5, 1.1};
    QColor inner;
    QColor outer;
};

struct ThemeTokens {
    std::string name;
    QColor surface;
    QColor surface2;
    QColor surface3;
    QColor surfaceSolid;
    QColor text;
    QColor text2;
    QColor text3;
    QColor border;
    QColor border2;
    QColor accent;
    QColor accentFg;
    QColor accentDim;
    QColor danger;
    QColor idle;
    Shadow shadow;
    DeskGradient desk;

    QColor color(ColorRole role) const;
};

const ThemeTokens& darkTheme();
const ThemeTokens& lightTheme();
// "light" gives the light theme; anything else the dark one, the default.
const ThemeTokens& themeTokens(std::string_view name);

// Sizes shared by both themes.
namespace metrics {
inline constexpr int radius = 14;   // windows, panel, dialogs
inline constexpr int radiusSm = 10; // buttons, rows, cards, menus
inline constexpr int bw = 1;        // border width of floating surfaces
inline constexpr int headH = 34;    // main and settings window headers
inline constexpr double bodyPx = 13;
} // namespace metrics

// Colours outside the token set that the shared elements and views use as they are.
namespace fixed {
QColor white();
QColor pausedTint();    // status pill of the paused state
QColor pausedRing();    // ring of the paused status dot
QColor snoozeBoxFill(); // red box of the snooze row
QColor snoozeBoxBorder();
QColor dangerMenuHover(); // hover of destructive menu entries
QColor amberFill();       // attention card
QColor amberBorder();
QColor backdrop(); // behind an in-view dialog
} // namespace fixed

// Fonts. Sizes are CSS pixels (fractions allowed); weights are on the CSS scale (400, 600, 700, 800).
// The families are asked for by name with fall-backs; the program carries no font files.
QFont bodyFont(double px = metrics::bodyPx, int weight = 400);
// For every duration: the digits of a monospaced face all have the same width.
QFont monoFont(double px, int weight = 400);
// Spacing between letters in em of the font's size (CSS letter-spacing).
void setLetterSpacingEm(QFont& font, double em);

// Request colours follow positions in the ledger's request list (all statuses counted).
inline constexpr std::array<const char*, 6> kRequestPalette = {"#3ddc84", "#4d7cff", "#ff7a3c",
                                                               "#c46bff", "#ffd23c", "#34d3c0"};
// Away time is always drawn in the palette's blue.
QColor awayColor();
QColor requestColor(long long index);

struct StatusSummary {
    bool noActive = true;
    bool paused = true;
    bool pauseDisabled = true;
    std::string label;
    QColor color;
};
StatusSummary statusSummary(const LedgerState& state, const ThemeTokens& tokens);

struct SnoozeChoice {
    int minutes;
    std::string label;
};
const std::vector<SnoozeChoice>& snoozeChoices();
// "2:05" while a snooze runs; nothing when there is none or it has ended.
std::optional<std::string> snoozeCountdown(std::optional<std::int64_t> snoozeUntil, std::int64_t nowMs);

// The time still waiting to be logged: every request's held time except the archived ones.
double unloggedTotal(const LedgerState& state);

// What a field list can show of a request or an archived entry.
struct DisplaySource {
    std::string tno;
    std::string project;
    std::string desc;
    std::optional<std::string> task;
};
DisplaySource displaySource(const Request& request);
DisplaySource displaySource(const HistoryEntry& entry);
// The shown fields of a settings field list (`stripFields`, `appFields`) in its order, trimmed,
// empty ones dropped.
std::vector<std::string> displayFields(const DisplaySource& source, const nlohmann::ordered_json& fieldList);

} // namespace chronar
