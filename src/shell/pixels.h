// Conversions between the logical pixels Qt places windows in and the physical pixels the placement
// arithmetic works in. Pure functions of the screens' geometry, tested without a display.
#pragma once

#include <QPoint>
#include <QRect>

#include <optional>
#include <vector>

namespace chronar {

// A screen as Qt reports it: its geometry in logical pixels and its scale factor, and where its
// top-left pixel lies in physical pixels when that is not its logical origin.
struct ScreenGeometry {
    QRect logical;
    double scale = 1.0;
    std::optional<QPoint> physicalOrigin;

    QPoint physicalTopLeft() const { return physicalOrigin.value_or(logical.topLeft()); }
};

// What the origins of the screens' logical geometry are. X11 (Qt scaling each screen itself): the
// screens' native origins, so logical and physical origins agree. macOS: points of one desktop-wide
// space, so a 2x screen covers twice its logical extent and pushes its neighbours aside.
enum class ScreenOrigins { Physical, Points };

#ifdef Q_OS_MACOS
inline constexpr ScreenOrigins kPlatformScreenOrigins = ScreenOrigins::Points;
#else
inline constexpr ScreenOrigins kPlatformScreenOrigins = ScreenOrigins::Physical;
#endif

// `screens` with their physical origins. With point origins the screen at the desktop's origin (else
// the first) stays where it is and every other one is laid beside the nearest screen already laid:
// touching screens keep touching and none overlaps its neighbour.
std::vector<ScreenGeometry> physicalLayout(std::vector<ScreenGeometry> screens, ScreenOrigins origins);

QRect physicalBounds(const ScreenGeometry& screen);
QPoint toPhysical(QPoint logical, const ScreenGeometry& screen);
QPoint toLogical(QPoint physical, const ScreenGeometry& screen);
// A logical rectangle on the screen (its work area) in physical pixels.
QRect toPhysical(const QRect& logical, const ScreenGeometry& screen);

} // namespace chronar
