// Where the overlays go before any view has measured itself.
#pragma once

#include "shell/window_ops.h"

namespace chronar {

// The shell's placement of the overlays before any view has measured itself: strip, hotspot and
// panel centred at the top of the primary display, then the strip made click-through. Throws
// FatalConfigError when the strip window is missing; every other failure is ignored.
void startupPlacement(WindowOps& windows);

// The logical x of a window of `width` logical pixels centred on a display `displayWidth` logical
// pixels wide, never left of the display's origin.
double startupX(double displayWidth, int width);

} // namespace chronar
