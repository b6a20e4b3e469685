// The one home of the program's look: the colour tokens of the dark and light themes, the sizes
// they share, the fonts and the request palette. Nothing here needs a display. What the views show
// of the ledger lives beside the ledger (ledger/display.h) and names its colours by role.
#pragma once

#include "core/color_role.h"

#include <QColor>
#include <QFont>
#include <QPointF>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace chronar {

inline constexpr const char* kThemeDark = "dark";
inline constexpr const char* kThemeLight = "light";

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

} // namespace chronar
