// Where the views put their windows: the chosen display, its work area, the overlays at a display
// edge, the hotspot band over the strip, dialogs centred on a display and the alert over the work
// area. The arithmetic is in physical pixels and is pure; the operations around it ask the window
// shell and ignore every failure (the next trigger tries again).
#pragma once

#include "shell/command_surface.h"
#include "shell/window_ops.h"

#include <QCoro/QCoroTask>

#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace chronar {

class Page;

// --- arithmetic --------------------------------------------------------------------------------

// Nearest integer, halves towards positive infinity.
std::int64_t roundHalfUp(double value);

// A window's place and size in physical pixels.
struct PhysicalPlacement {
    QPoint position;
    QSize size;
    bool operator==(const PhysicalPlacement&) const = default;
};

// The display named by `preferred` among `all`; else the primary display; nullopt when neither.
std::optional<DisplayInfo> chooseDisplay(const std::optional<std::string>& preferred,
                                         const std::vector<DisplayInfo>& all,
                                         const std::optional<DisplayInfo>& primary);

// The point the work area is asked for: x + floor(width / 2), y + floor(height / 2).
QPoint displayCentre(const DisplayInfo& display);

// The shell's work-area answer [x, y, width, height] when it has a width and a height above 0;
// otherwise the display's whole bounds.
QRect workAreaFromAnswer(const Json& answer, const DisplayInfo& display);

// Content measured in page pixels, in physical pixels: ceil(ceil(w) × s) by ceil(ceil(h) × s).
QSize physicalSize(QSizeF content, double scale);

// A strip or panel centred on the work area, at its top or bottom edge. It may reach past both
// sides of a narrow work area; it stays centred.
PhysicalPlacement edgePlacement(QSizeF content, double scale, const QRect& workArea, bool top);

struct HotspotInput {
    double scale = 1.0;   // the strip window's scale factor
    QPoint stripPosition; // outer position, physical
    QSize stripSize;      // outer size, physical
    QRectF timeGroup;     // within the strip's page, page pixels
    bool fullWidth = false;
    bool top = true; // the chosen display's anchor is "top", or no display can be chosen
};
// The band over the strip that catches the mouse: 3 page pixels high, over the time group (at least
// 40 page pixels wide) or over the whole strip.
PhysicalPlacement hotspotBand(const HotspotInput& input);

// A dialog centred on the display's whole bounds (not on its work area).
PhysicalPlacement centredOn(QSizeF content, const DisplayInfo& display);

// --- operations --------------------------------------------------------------------------------

// What a placement works with: the window shell, the commands, the settings of the moment and the
// label of the calling window. Outside the shell `windows` is null and every operation does nothing.
struct PlacementTarget {
    WindowOps* windows = nullptr;
    CommandSurface* commands = nullptr;
    Json settings = Json::object();
    std::string label;
};

PlacementTarget placementTarget(Page& page);

// The display named by the setting `preferredDisplay`, else the primary display.
std::optional<DisplayInfo> chosenDisplay(const PlacementTarget& target);
// The display the calling window is on, else the primary display.
std::optional<DisplayInfo> currentOrPrimaryDisplay(const PlacementTarget& target);
// The work area of a display as the shell reports it for the display's centre, else its bounds.
QCoro::Task<QRect> workAreaOf(PlacementTarget target, DisplayInfo display);

// Sizes the calling window to its content and puts it at the anchored edge of the chosen display's
// work area (strip, panel). Without a display it only takes the content's size in logical pixels.
QCoro::Task<void> placeAtEdge(PlacementTarget target, QSizeF content);
// Lays the hotspot window over the calling strip window, from the time group's box in the strip.
void placeHotspotBand(const PlacementTarget& target, QRectF timeGroup);
// Sizes the calling dialog window to its content and centres it on the chosen display.
void centreOnChosenDisplay(const PlacementTarget& target, QSizeF content);
// Makes the calling window ignore the mouse and cover the chosen display's work area (alert).
QCoro::Task<void> coverWorkArea(PlacementTarget target);

} // namespace chronar
