/*
 * Turns content sizes in page pixels into window geometry and applies it through the window shell.
 * An operation starts from a PlacementTarget, picks a display, may await that display's work area,
 * runs the arithmetic and passes the result to the shell's setters. No state is kept between
 * calls: a placement is worked out afresh from the target. The hotspot band is the one result that
 * depends on an earlier placement, because it reads back where the strip window lies.
 */
#include "page/placement.h"

#include "core/failure.h"
#include "ledger/settings.h"
#include "page/page.h"

#include <algorithm>
#include <cmath>

namespace chronar {

namespace {

int ceilInt(double v) {
    return static_cast<int>(std::ceil(v));
}
int roundInt(double v) {
    return static_cast<int>(roundHalfUp(v));
}

QSize ceilSize(QSizeF content) {
    return {ceilInt(content.width()), ceilInt(content.height())};
}

// An anchor other than exactly "top" means the bottom edge. With no display to look up, the top is
// assumed.
bool anchoredTop(const Json& settings, const std::optional<DisplayInfo>& display) {
    return !display || displayAnchor(settings, display->name) == "top";
}

void placementFailed(const char* what, const std::exception& e) {
    logIgnoredFailure(std::string("placement: ") + what, e.what());
}

} // namespace

// --- arithmetic --------------------------------------------------------------------------------

std::int64_t roundHalfUp(double value) {
    // Unlike std::round, this moves halves up on the negative side too: -2.5 gives floor(-2.0) =
    // -2, not -3. Displays left of or above the primary have negative coordinates, so a half pixel
    // moves the same way there as elsewhere.
    return static_cast<std::int64_t>(std::floor(value + 0.5));
}

std::optional<DisplayInfo> chooseDisplay(const std::optional<std::string>& preferred,
                                         const std::vector<DisplayInfo>& all,
                                         const std::optional<DisplayInfo>& primary) {
    if (preferred && !preferred->empty()) {
        // Names are compared exactly and the first match wins. A preferred display that is not
        // connected falls through to the primary one.
        auto it =
            std::find_if(all.begin(), all.end(), [&](const DisplayInfo& d) { return d.name == *preferred; });
        if (it != all.end()) {
            return *it;
        }
    }
    return primary;
}

QPoint displayCentre(const DisplayInfo& display) {
    // Integer halves: floor, as the widths are never negative.
    return {display.position.x() + display.size.width() / 2,
            display.position.y() + display.size.height() / 2};
}

QRect workAreaFromAnswer(const Json& answer, const DisplayInfo& display) {
    // The types are checked before get<int>(), which would throw on a string or null. A null
    // answer, left by a failed or skipped command, fails the array test and ends at the display's
    // bounds.
    if (answer.is_array() && answer.size() == 4 &&
        std::all_of(answer.begin(), answer.end(), [](const Json& v) { return v.is_number(); })) {
        const int w = answer[2].get<int>();
        const int h = answer[3].get<int>();
        if (w > 0 && h > 0) {
            return {answer[0].get<int>(), answer[1].get<int>(), w, h};
        }
    }
    return display.bounds();
}

QSize physicalSize(QSizeF content, double scale) {
    // Rounding up to whole page pixels comes before scaling. A width of 200.3 at scale 1.25
    // becomes 201, then 251.25, then 252; scaling the raw width would give 251, too little for 201
    // page pixels.
    const QSize page = ceilSize(content);
    return {ceilInt(page.width() * scale), ceilInt(page.height() * scale)};
}

PhysicalPlacement edgePlacement(QSizeF content, double scale, const QRect& workArea, bool top) {
    const QSize size = physicalSize(content, scale);
    // Dividing by 2.0 keeps the half pixel for roundInt: a 301 wide window in a 1920 wide area at
    // x 0 gets 809.5, so 810. Content wider than the area makes the term negative and sticks out
    // on both sides.
    const int x = roundInt(workArea.x() + (workArea.width() - size.width()) / 2.0);
    // The bottom edge is y plus height, as QRect::bottom() would be one pixel less. An area at y
    // 40, 1040 high, puts a 60 high window at 1020.
    const double y = top ? workArea.y() : workArea.y() + workArea.height() - size.height();
    return {{x, roundInt(y)}, size};
}

PhysicalPlacement hotspotBand(const HotspotInput& in) {
    const double s = in.scale;
    // The band never gets thinner than 3 physical pixels: scale 1.5 gives 4.5, so 5, while scale
    // 0.75 gives 2 and is raised to 3.
    const int band = std::max(3, roundInt(3 * s));
    int width = 0;
    int x = 0;
    if (in.fullWidth) {
        width = in.stripSize.width();
        x = in.stripPosition.x();
    } else {
        // Four page pixels are added on each side of the time group. At scale 1.5 a group 30 wide
        // needs 57 and gets the minimum of 60; one 50 wide gets 87.
        width = std::max(roundInt(40 * s), ceilInt((in.timeGroup.width() + 8) * s));
        x = roundInt(in.stripPosition.x() + (in.timeGroup.left() - 4) * s);
    }
    // At the bottom the band lies flush with the strip's lower edge: a strip at y 1000, 60 high,
    // with a band of 5 gives 1055.
    const double y = in.top ? in.stripPosition.y() : in.stripPosition.y() + in.stripSize.height() - band;
    return {{x, roundInt(y)}, {width, band}};
}

PhysicalPlacement centredOn(QSizeF content, const DisplayInfo& display) {
    const QSize size = physicalSize(content, display.scaleFactor);
    return {{roundInt(display.position.x() + (display.size.width() - size.width()) / 2.0),
             roundInt(display.position.y() + (display.size.height() - size.height()) / 2.0)},
            size};
}

// --- operations --------------------------------------------------------------------------------

PlacementTarget placementTarget(Page& page) {
    PlacementTarget target;
    if (page.insideShell()) {
        target.windows = page.windows();
        target.commands = page.commands();
    }
    // The settings are copied, so an operation that suspends finishes with the values it started
    // with, even if the page's settings change meanwhile.
    target.settings = page.settings().current();
    target.label = page.win().value_or("");
    return target;
}

std::optional<DisplayInfo> chosenDisplay(const PlacementTarget& target) {
    if (!target.windows) {
        return std::nullopt;
    }
    std::vector<DisplayInfo> all;
    // The two queries fail separately: without the list, the primary display can still be used,
    // and without a primary, a preferred display can still be found.
    try {
        all = target.windows->displays();
    } catch (const std::exception& e) {
        placementFailed("displays", e);
    }
    std::optional<DisplayInfo> primary;
    try {
        primary = target.windows->primaryDisplay();
    } catch (const std::exception& e) {
        placementFailed("primary display", e);
    }
    return chooseDisplay(preferredDisplay(target.settings), all, primary);
}

std::optional<DisplayInfo> currentOrPrimaryDisplay(const PlacementTarget& target) {
    if (!target.windows) {
        return std::nullopt;
    }
    try {
        // Both an empty answer and an exception lead on to the primary display.
        if (auto current = target.windows->currentDisplay(target.label)) {
            return current;
        }
    } catch (const std::exception& e) {
        placementFailed("current display", e);
    }
    try {
        return target.windows->primaryDisplay();
    } catch (const std::exception& e) {
        placementFailed("primary display", e);
    }
    return std::nullopt;
}

QCoro::Task<QRect> workAreaOf(PlacementTarget target, DisplayInfo display) {
    // Target and display are taken by value, because references could dangle while the coroutine
    // waits for the command.
    Json answer;
    if (target.commands) {
        const QPoint centre = displayCentre(display);
        // Built outside the co_await: GCC 12 can't keep a braced initializer in a coroutine frame.
        Json args = Json::object();
        args["x"] = centre.x();
        args["y"] = centre.y();
        try {
            answer = co_await target.commands->invoke("monitor_work_area", std::move(args));
        } catch (const std::exception& e) {
            placementFailed("monitor_work_area", e);
        }
    }
    co_return workAreaFromAnswer(answer, display);
}

QCoro::Task<void> placeAtEdge(PlacementTarget target, QSizeF content) {
    if (!target.windows) {
        co_return;
    }
    try {
        const auto display = chosenDisplay(target);
        if (!display) {
            // Without a display there is no scale factor to compute with, so the size is given in
            // logical pixels and the position is left alone.
            target.windows->setLogicalSize(target.label, ceilSize(content));
            co_return;
        }
        // The size needs only the scale, so it is set before the wait for the work area. The
        // position follows from the computed size, not from one read back from the window.
        target.windows->setPhysicalSize(target.label, physicalSize(content, display->scaleFactor));
        const QRect area = co_await workAreaOf(target, *display);
        const auto placed =
            edgePlacement(content, display->scaleFactor, area, anchoredTop(target.settings, display));
        target.windows->setPhysicalPosition(target.label, placed.position);
    } catch (const std::exception& e) {
        placementFailed("edge", e);
    }
}

void placeHotspotBand(const PlacementTarget& target, QRectF timeGroup) {
    if (!target.windows) {
        return;
    }
    try {
        HotspotInput in;
        // These are the strip's actual geometry at this moment, so the strip must already be sized
        // and placed; run this after placeAtEdge has finished.
        in.scale = target.windows->scaleFactor(target.label);
        in.stripPosition = target.windows->outerPosition(target.label);
        in.stripSize = target.windows->outerSize(target.label);
        in.timeGroup = timeGroup;
        if (!target.windows->exists("hotspot")) {
            return;
        }
        in.fullWidth = hotspotFullWidth(target.settings);
        in.top = anchoredTop(target.settings, chosenDisplay(target));
        const auto band = hotspotBand(in);
        target.windows->setPhysicalSize("hotspot", band.size);
        target.windows->setPhysicalPosition("hotspot", band.position);
    } catch (const std::exception& e) {
        placementFailed("hotspot", e);
    }
}

void centreOnChosenDisplay(const PlacementTarget& target, QSizeF content) {
    if (!target.windows) {
        return;
    }
    try {
        const auto display = chosenDisplay(target);
        if (!display) {
            target.windows->setLogicalSize(target.label, ceilSize(content));
            return;
        }
        const auto placed = centredOn(content, *display);
        target.windows->setPhysicalSize(target.label, placed.size);
        target.windows->setPhysicalPosition(target.label, placed.position);
    } catch (const std::exception& e) {
        placementFailed("centre", e);
    }
}

QCoro::Task<void> coverWorkArea(PlacementTarget target) {
    if (!target.windows) {
        co_return;
    }
    try {
        // This comes before the display is looked up, so the window lets the mouse through even
        // when no display is found and it keeps its place and size.
        target.windows->setIgnoreCursorEvents(target.label, true);
        const auto display = chosenDisplay(target);
        if (!display) {
            co_return;
        }
        const QRect area = co_await workAreaOf(target, *display);
        target.windows->setPhysicalPosition(target.label, area.topLeft());
        target.windows->setPhysicalSize(target.label, area.size());
    } catch (const std::exception& e) {
        placementFailed("cover", e);
    }
}

} // namespace chronar
