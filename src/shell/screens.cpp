#include "shell/screens.h"

#include <QGuiApplication>
#include <QScreen>

namespace chronar {

ScreenGeometry geometryOf(const QScreen* screen) {
    return {screen->geometry(), screen->devicePixelRatio()};
}

DisplayInfo displayOf(const QScreen* screen) {
    const QRect b = physicalBounds(geometryOf(screen));
    return {screen->name().toStdString(), screen->devicePixelRatio(), b.topLeft(), b.size()};
}

QScreen* screenAtPhysical(QPoint point) {
    for (QScreen* screen : QGuiApplication::screens()) {
        if (physicalBounds(geometryOf(screen)).contains(point)) {
            return screen;
        }
    }
    return nullptr;
}

QRect physicalWorkArea(const QScreen* screen) {
    return toPhysical(screen->availableGeometry(), geometryOf(screen));
}

} // namespace chronar
