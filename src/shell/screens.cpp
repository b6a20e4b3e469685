#include "shell/screens.h"

#include <QGuiApplication>
#include <QScreen>

namespace chronar {

ScreenGeometry geometryOf(const QScreen* screen) {
    if constexpr (kPlatformScreenOrigins == ScreenOrigins::Physical) {
        // The origin is physical already: nothing to lay out (placements ask for it often).
        return {screen->geometry(), screen->devicePixelRatio(), std::nullopt};
    }
    // A screen's physical origin may depend on its neighbours: laid out with all of them.
    const QList<QScreen*> all = QGuiApplication::screens();
    std::vector<ScreenGeometry> geometries;
    geometries.reserve(all.size());
    for (const QScreen* s : all) {
        geometries.push_back({s->geometry(), s->devicePixelRatio(), std::nullopt});
    }
    const auto laid = physicalLayout(std::move(geometries), kPlatformScreenOrigins);
    for (std::size_t i = 0; i < laid.size(); ++i) {
        if (all[static_cast<qsizetype>(i)] == screen) {
            return laid[i];
        }
    }
    return {screen->geometry(), screen->devicePixelRatio(), std::nullopt};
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
