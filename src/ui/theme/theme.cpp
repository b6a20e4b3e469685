/*
 * Builds the two colour token sets on first use and lends them out by reference, makes fonts from
 * sizes in CSS pixels, and picks request colours from the palette. The light set starts as a copy
 * of the dark one, so a token given a value in makeDark alone has that value in both. Both font
 * functions go through makeFont, which turns pixels into points using the primary screen's DPI.
 * Without a GUI application they still work, at 96 DPI and without the system's own font family.
 */
#include "ui/theme/theme.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <QString>

#include <cmath>

namespace chronar {

namespace {

QColor rgba(int r, int g, int b, double alpha) {
    // Alpha comes in as 0..1 and is rounded, not cut: .5 gives 127.5 and so 128.
    return QColor(r, g, b, static_cast<int>(std::lround(alpha * 255)));
}

ThemeTokens makeDark() {
    ThemeTokens t;
    t.name = kThemeDark;
    t.surface = rgba(22, 26, 32, .6);
    t.surface2 = rgba(32, 37, 45, .55);
    t.surface3 = rgba(44, 50, 58, .6);
    t.surfaceSolid = QColor("#15181d");
    t.text = QColor("#eef1f4");
    t.text2 = QColor("#aab2bd");
    t.text3 = QColor("#6b7682");
    t.border = rgba(255, 255, 255, .08);
    t.border2 = rgba(255, 255, 255, .16);
    t.accent = QColor("#ffd23c");
    t.accentFg = QColor("#1a1400");
    t.accentDim = rgba(255, 210, 60, .18);
    t.danger = QColor("#ff5d5d");
    t.idle = QColor("#ff9d3c");
    t.shadow = {18, 50, rgba(0, 0, 0, .55)};
    t.desk.inner = QColor("#12151b");
    t.desk.outer = QColor("#090b0e");
    return t;
}

// The light theme changes only colours, the shadow and the desk.
ThemeTokens makeLight() {
    ThemeTokens t = makeDark();
    t.name = kThemeLight;
    t.surface = rgba(255, 255, 255, .62);
    t.surface2 = rgba(255, 255, 255, .5);
    t.surface3 = rgba(15, 23, 42, .06);
    t.surfaceSolid = QColor("#ffffff");
    t.text = QColor("#16202b");
    t.text2 = QColor("#4a5663");
    t.text3 = QColor("#8a96a4");
    t.border = rgba(15, 23, 42, .1);
    t.border2 = rgba(15, 23, 42, .18);
    t.accent = QColor("#e6a700");
    t.accentFg = QColor("#1a1400");
    t.accentDim = rgba(230, 167, 0, .18);
    t.danger = QColor("#d83b3b");
    t.idle = QColor("#cf7400");
    t.shadow = {18, 50, rgba(15, 23, 42, .18)};
    t.desk.inner = QColor("#f6f8fc");
    t.desk.outer = QColor("#dde3ec");
    return t;
}

// CSS pixels are logical pixels; Qt sizes fractional fonts in points.
double pointsForPixels(double px) {
    double dpi = 96;
    // The cast gives null both when no application exists and when it is a plain QCoreApplication;
    // 96 then stands, at which 13 px is 9.75 pt.
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (QScreen* screen = gui->primaryScreen()) {
            dpi = screen->logicalDotsPerInchY();
        }
    }
    return px * 72.0 / dpi;
}

QFont makeFont(const QStringList& families, QFont::StyleHint hint, double px, int weight) {
    QFont font;
    font.setFamilies(families);
    font.setStyleHint(hint);
    font.setPointSizeF(pointsForPixels(px));
    // QFont's weights use the CSS scale, so 600 is DemiBold and needs no conversion table.
    font.setWeight(static_cast<QFont::Weight>(weight));
    // Grey-scale antialiasing everywhere.
    font.setStyleStrategy(
        static_cast<QFont::StyleStrategy>(QFont::PreferAntialias | QFont::NoSubpixelAntialias));
    return font;
}

QString systemFamily(QFontDatabase::SystemFont which) {
    // The font database needs a GUI application. The empty name returned without one tells the
    // callers to leave the system family out of their list.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        return {};
    }
    return QFontDatabase::systemFont(which).family();
}

} // namespace

QColor ThemeTokens::color(ColorRole role) const {
    switch (role) {
    case ColorRole::Surface:
        return surface;
    case ColorRole::Surface2:
        return surface2;
    case ColorRole::Surface3:
        return surface3;
    case ColorRole::SurfaceSolid:
        return surfaceSolid;
    case ColorRole::Text:
        return text;
    case ColorRole::Text2:
        return text2;
    case ColorRole::Text3:
        return text3;
    case ColorRole::Border:
        return border;
    case ColorRole::Border2:
        return border2;
    case ColorRole::Accent:
        return accent;
    case ColorRole::AccentFg:
        return accentFg;
    case ColorRole::AccentDim:
        return accentDim;
    case ColorRole::Danger:
        return danger;
    case ColorRole::Idle:
        return idle;
    }
    // Reached only by a value outside the cases above. Leaving out a default case lets the
    // compiler warn when a new role is not handled.
    return text;
}

// The set is made on the first call and lives until the program ends, so a reference may be kept.
// It never changes: switching themes means taking the other reference.
const ThemeTokens& darkTheme() {
    static const ThemeTokens tokens = makeDark();
    return tokens;
}

const ThemeTokens& lightTheme() {
    static const ThemeTokens tokens = makeLight();
    return tokens;
}

const ThemeTokens& themeTokens(std::string_view name) {
    return name == kThemeLight ? lightTheme() : darkTheme();
}

namespace fixed {
QColor white() {
    return QColor(255, 255, 255);
}
QColor pausedTint() {
    return rgba(255, 93, 93, .16);
}
QColor pausedRing() {
    return rgba(255, 93, 93, .2);
}
QColor snoozeBoxFill() {
    return rgba(255, 60, 60, .1);
}
QColor snoozeBoxBorder() {
    return rgba(255, 60, 60, .3);
}
QColor dangerMenuHover() {
    return rgba(255, 93, 93, .14);
}
QColor amberFill() {
    return rgba(255, 176, 32, .12);
}
QColor amberBorder() {
    return rgba(255, 176, 32, .5);
}
QColor backdrop() {
    return rgba(0, 0, 0, .55);
}
} // namespace fixed

QFont bodyFont(double px, int weight) {
    QStringList families{"Inter"};
    // The list is in order of preference: the named family, the system's general font, then the
    // generic name.
    if (const QString system = systemFamily(QFontDatabase::GeneralFont); !system.isEmpty()) {
        families << system;
    }
    families << "sans-serif";
    return makeFont(families, QFont::SansSerif, px, weight);
}

QFont monoFont(double px, int weight) {
    QStringList families{"JetBrains Mono"};
    if (const QString system = systemFamily(QFontDatabase::FixedFont); !system.isEmpty()) {
        families << system;
    }
    families << "monospace";
    QFont font = makeFont(families, QFont::Monospace, px, weight);
    // Together with the style hint this steers Qt towards another fixed-pitch face when the named
    // families are missing.
    font.setFixedPitch(true);
    return font;
}

void setLetterSpacingEm(QFont& font, double em) {
    // pixelSize() is -1 for a font sized in points, as makeFont's are, so the size is converted
    // back: at 96 DPI, 9.75 pt / 0.75 is 13 px, and 0.1 em becomes 1.3 px. The spacing is
    // absolute, so set the font's size first; a later change of size does not rescale it.
    const double px = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() / pointsForPixels(1);
    font.setLetterSpacing(QFont::AbsoluteSpacing, em * px);
}

QColor awayColor() {
    // This is also the colour of request index 1, so reordering the palette changes both.
    return QColor(kRequestPalette[1]);
}

QColor requestColor(long long index) {
    // Kept signed: mixed with an unsigned size, a negative index would turn into a huge number and
    // land on the wrong entry.
    const long long n = static_cast<long long>(kRequestPalette.size());
    // The remainder takes the sign of the index, so n is added and the remainder taken again. With
    // six colours, -1 stays -1, then becomes 5, the last entry; 7 gives 1.
    return QColor(kRequestPalette[static_cast<std::size_t>(((index % n) + n) % n)]);
}

} // namespace chronar
