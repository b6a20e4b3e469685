/*
 * Works from the primary display alone: its width divided by the scale factor gives the logical
 * width in which each overlay is centred. When the display can't be read or its scale is not
 * positive, the positioning is skipped, but the strip is still made click-through at the end.
 */
#include "shell/startup_placement.h"

#include "core/failure.h"
#include "core/log.h"
#include "shell/window_config.h"

#include <algorithm>

namespace chronar {

// On a 1440 wide display a 400 wide window gets (1440 - 400) * 0.5 = 520; one wider than the
// display gets 0.
double startupX(double displayWidth, int width) {
    return std::max(0.0, (displayWidth - width) * 0.5);
}

void startupPlacement(WindowOps& windows) {
    if (!windows.exists("strip")) {
        throw FatalConfigError("strip window");
    }
    std::optional<DisplayInfo> primary;
    try {
        primary = windows.primaryDisplay();
    } catch (const std::exception& e) {
        log::shell.info("start-up placement: no primary display: {}", e.what());
    }
    if (primary && primary->scaleFactor > 0) {
        const double logicalWidth = primary->size.width() / primary->scaleFactor;
        // Each at its configured width: nothing has measured its content yet.
        for (const char* label : {"strip", "hotspot", "panel"}) {
            const WindowConfig* config = findWindow(windowSet(), label);
            ignoreFailure("start-up placement", [&] {
                if (config && windows.exists(label)) {
                    windows.setLogicalPosition(label, QPointF(startupX(logicalWidth, config->size.width), 0));
                }
            });
        }
    }
    // The strip never takes the mouse; the hotspot over it does.
    ignoreFailure("start-up placement", [&] { windows.setIgnoreCursorEvents("strip", true); });
}

} // namespace chronar
