#include "ui/main/main_window_place.h"

#include "core/failure.h"
#include "page/page.h"
#include "shell/events.h"
#include "shell/local_store.h"
#include "ui/main/main_content.h"

#include <cmath>
#include <vector>

namespace chronar {

namespace {

// Owns the subscription, so the listening lasts as long as this object.
struct MainStandIn : QObject {
    EventBus::Subscription reset;
};

// Takes only the position from resetGeometry(), leaving the size to the caller. If the window's
// display is unknown, the window stays where it is.
void centre(ViewWindow& window) {
    if (const auto display = window.displayOfWindow()) {
        const WindowGeometry centred =
            resetGeometry(display->size.width(), display->size.height(), display->scaleFactor);
        window.setLogicalPosition(QPointF(centred.x, centred.y));
    }
}

} // namespace

void restoreWindowPlace(ViewWindow& window, LocalStore* store) {
    if (!store) {
        return;
    }
    const StoreRead read = store->get(kMainGeometryKey);
    if (!read.ok() || read.value.empty()) {
        return;
    }
    // Parsing with exceptions off turns malformed text into a discarded value instead of throwing;
    // without a usable geometry the window keeps its current place.
    const auto geometry = restoredGeometry(Json::parse(read.value, nullptr, false));
    if (!geometry) {
        return;
    }
    window.setLogicalSize(QSize(geometry->w, geometry->h));
    // A position on a display that is gone would put the window out of reach: it is centred instead.
    std::vector<DisplayArea> areas;
    if (WindowOps* windows = window.ops()) {
        ignoreFailure("displays", [&] {
            for (const DisplayInfo& d : windows->displays()) {
                areas.push_back(
                    {d.position.x(), d.position.y(), d.size.width(), d.size.height(), d.scaleFactor});
            }
        });
    }
    if (onSomeDisplay(*geometry, areas)) {
        window.setLogicalPosition(QPointF(geometry->x, geometry->y));
    } else {
        centre(window);
    }
}

void keepWindowPlace(ViewWindow& window, LocalStore* store) {
    const auto position = window.outerPosition();
    const auto size = window.innerSize();
    if (!store || !position || !size) {
        return;
    }
    // Position and size come in physical pixels. At a scale of 1.5, x = 300 is stored as 200 and a
    // width of 1200 as 800; a scale of zero or less counts as 1.
    const double scale = window.scaleFactor() > 0 ? window.scaleFactor() : 1.0;
    const WindowGeometry geometry{static_cast<int>(std::lround(position->x() / scale)),
                                  static_cast<int>(std::lround(position->y() / scale)),
                                  static_cast<int>(std::lround(size->width() / scale)),
                                  static_cast<int>(std::lround(size->height() / scale))};
    store->set(kMainGeometryKey, geometryJson(geometry).dump());
}

void resetWindowPlace(ViewWindow& window, LocalStore* store) {
    if (store) {
        // The entry goes first, so the old place is forgotten even if nothing stores the new one.
        store->remove(kMainGeometryKey);
    }
    window.setLogicalSize(QSize(kMainDefaultWidth, kMainDefaultHeight));
    centre(window);
    window.show();
    window.focus();
}

std::unique_ptr<QObject> makeMainStandIn(ViewContext& context) {
    auto standIn = std::make_unique<MainStandIn>();
    if (EventBus* bus = context.page.bus()) {
        standIn->reset =
            bus->listen(events::kResetPositions,
                        [window = context.window, store = context.page.store()](const Payload&) mutable {
                            // Showing the window makes its view, which takes over from here on.
                            resetWindowPlace(window, store);
                        });
    }
    return standIn;
}

} // namespace chronar
