// Conversions between the logical pixels Qt places windows in and the physical pixels the placement
// arithmetic works in. Qt keeps a screen's origin the same in both and scales everything else about
// that origin. Pure functions of a screen's geometry, tested without a display.
#pragma once

#include <QPoint>
#include <QRect>

namespace chronar {

// A screen as Qt reports it: its geometry in logical pixels and its scale factor.
struct ScreenGeometry {
    QRect logical;
    double scale = 1.0;
};

QRect physicalBounds(const ScreenGeometry& screen);
QPoint toPhysical(QPoint logical, const ScreenGeometry& screen);
QPoint toLogical(QPoint physical, const ScreenGeometry& screen);
// A logical rectangle on the screen (its work area) in physical pixels.
QRect toPhysical(const QRect& logical, const ScreenGeometry& screen);

} // namespace chronar
