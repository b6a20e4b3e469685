#include "shell/pixels.h"

#include <QtGlobal>

namespace chronar {

QRect physicalBounds(const ScreenGeometry& screen) {
    const QRect& g = screen.logical;
    return {g.topLeft(), QSize(qRound(g.width() * screen.scale), qRound(g.height() * screen.scale))};
}

QPoint toPhysical(QPoint logical, const ScreenGeometry& screen) {
    const QPoint origin = screen.logical.topLeft();
    const double s = screen.scale;
    return origin + QPoint(qRound((logical.x() - origin.x()) * s), qRound((logical.y() - origin.y()) * s));
}

QPoint toLogical(QPoint physical, const ScreenGeometry& screen) {
    const QPoint origin = screen.logical.topLeft();
    const double s = screen.scale;
    return origin + QPoint(qRound((physical.x() - origin.x()) / s), qRound((physical.y() - origin.y()) / s));
}

QRect toPhysical(const QRect& logical, const ScreenGeometry& screen) {
    const double s = screen.scale;
    return {toPhysical(logical.topLeft(), screen),
            QSize(qRound(logical.width() * s), qRound(logical.height() * s))};
}

} // namespace chronar
