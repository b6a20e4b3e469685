/*
 * Lays screens out in physical pixels and converts points and rectangles between the two
 * coordinate systems. When origins are points, physicalLayout has to run first: it fills in
 * physicalOrigin, which the conversions read through physicalTopLeft(). The conversions scale the
 * offset from the given screen's own corner, so a point has to be paired with the screen it lies
 * on.
 */
#include "shell/pixels.h"

#include <QtGlobal>

#include <algorithm>
#include <limits>

namespace chronar {

namespace {

QSize physicalSize(const ScreenGeometry& screen) {
    return {qRound(screen.logical.width() * screen.scale), qRound(screen.logical.height() * screen.scale)};
}

// How far apart two logical spans [a, a + aLength) and [b, b + bLength) lie; 0 when they touch or
// overlap.
int gap(int a, int aLength, int b, int bLength) {
    // For spans [0, 100) and [150, 200) the second term is 150 - 100 = 50; when the spans overlap
    // both differences are negative and the 0 wins.
    return std::max({0, b - (a + aLength), a - (b + bLength)});
}

// Where, along one axis, `screen` starts in physical pixels, laid against `placed`: past its far
// edge, before its near edge, or (when their spans overlap) at the same offset scaled as `placed`.
// Space between the two is kept as it is.
int physicalStart(int start, int length, double scale, int placedStart, int placedLength, int placedPhysical,
                  int placedPhysicalLength, double placedScale) {
    // A screen starting at 1440 beside a 2x screen that spans 0 to 1440 and is placed at 0 starts
    // at 0 + 2880 + 0 = 2880.
    if (start >= placedStart + placedLength) {
        return placedPhysical + placedPhysicalLength + (start - (placedStart + placedLength));
    }
    if (start + length <= placedStart) {
        // The screen's own scaled length is subtracted so that its far edge meets the placed one:
        // a 2x screen 1000 long that ends at 0, where the placed one starts at physical 0, starts
        // at -2000.
        return placedPhysical - (placedStart - (start + length)) - qRound(length * scale);
    }
    return placedPhysical + qRound((start - placedStart) * placedScale);
}

} // namespace

std::vector<ScreenGeometry> physicalLayout(std::vector<ScreenGeometry> screens, ScreenOrigins origins) {
    // Dropping an origin left from an earlier layout makes physicalTopLeft() fall back to the
    // logical corner. The empty list has to leave here too, since screens[first] is read below.
    if (origins == ScreenOrigins::Physical || screens.empty()) {
        for (auto& screen : screens) {
            screen.physicalOrigin.reset();
        }
        return screens;
    }
    std::vector<bool> placed(screens.size(), false);
    std::size_t first = 0;
    for (std::size_t i = 0; i < screens.size(); ++i) {
        if (screens[i].logical.contains(QPoint(0, 0))) {
            first = i;
            break;
        }
    }
    screens[first].physicalOrigin = screens[first].logical.topLeft();
    placed[first] = true;
    // One screen is placed per round, so the rounds after the first screen cover the rest.
    for (std::size_t laid = 1; laid < screens.size(); ++laid) {
        // The unplaced screen nearest to a placed one, laid against that one.
        std::size_t next = 0;
        std::size_t against = 0;
        long best = std::numeric_limits<long>::max();
        for (std::size_t i = 0; i < screens.size(); ++i) {
            for (std::size_t j = 0; j < screens.size(); ++j) {
                if (placed[i] || !placed[j]) {
                    continue;
                }
                const QRect& a = screens[i].logical;
                const QRect& b = screens[j].logical;
                // The gaps of both axes are added, so a screen lying off diagonally counts as
                // farther than one with the same gap on a single axis.
                const long distance =
                    long(gap(a.x(), a.width(), b.x(), b.width())) + gap(a.y(), a.height(), b.y(), b.height());
                // On a tie the pair found first stays, so the order of the list can decide which
                // neighbour a screen is laid against.
                if (distance < best) {
                    best = distance;
                    next = i;
                    against = j;
                }
            }
        }
        ScreenGeometry& screen = screens[next];
        const ScreenGeometry& neighbour = screens[against];
        const QPoint neighbourOrigin = neighbour.physicalTopLeft();
        const QSize neighbourSize = physicalSize(neighbour);
        const QRect& g = screen.logical;
        const QRect& n = neighbour.logical;
        screen.physicalOrigin =
            QPoint(physicalStart(g.x(), g.width(), screen.scale, n.x(), n.width(), neighbourOrigin.x(),
                                 neighbourSize.width(), neighbour.scale),
                   physicalStart(g.y(), g.height(), screen.scale, n.y(), n.height(), neighbourOrigin.y(),
                                 neighbourSize.height(), neighbour.scale));
        placed[next] = true;
    }
    return screens;
}

QRect physicalBounds(const ScreenGeometry& screen) {
    return {screen.physicalTopLeft(), physicalSize(screen)};
}

QPoint toPhysical(QPoint logical, const ScreenGeometry& screen) {
    const QPoint origin = screen.logical.topLeft();
    const double s = screen.scale;
    return screen.physicalTopLeft() +
           QPoint(qRound((logical.x() - origin.x()) * s), qRound((logical.y() - origin.y()) * s));
}

// Rounding means a round trip may not return the same pixel: at scale 2 a physical offset of 3
// becomes logical 2, which converts back to 4.
QPoint toLogical(QPoint physical, const ScreenGeometry& screen) {
    const QPoint origin = screen.physicalTopLeft();
    const double s = screen.scale;
    return screen.logical.topLeft() +
           QPoint(qRound((physical.x() - origin.x()) / s), qRound((physical.y() - origin.y()) / s));
}

// The size is scaled by itself rather than taken from two converted corners, so it doesn't vary
// with the rectangle's position: a width of 3 at scale 1.5 is 5 anywhere.
QRect toPhysical(const QRect& logical, const ScreenGeometry& screen) {
    const double s = screen.scale;
    return {toPhysical(logical.topLeft(), screen),
            QSize(qRound(logical.width() * s), qRound(logical.height() * s))};
}

} // namespace chronar
