// Where windows lie in the X server's stacking order. Kept apart from everything else: Xlib's macros
// clash with Qt's names.
#pragma once

#include <vector>

namespace chronar {

// The root window of the display's default screen; `display` is an Xlib Display*.
unsigned x11DefaultRoot(void* display);

// True when `ours` (bottom to top) are children of `root` that lie above all of its other children
// except those in `passable` (windows known to be unmapped), in that order: raising each of them in
// turn would change nothing. False when any of them is not a child of the root (a window manager has
// put it into a frame of its own) or the server can't be asked. One round trip on `connection`, an
// xcb_connection_t*.
bool x11StackedOnTop(void* connection, unsigned root, const std::vector<unsigned>& ours,
                     const std::vector<unsigned>& passable);

} // namespace chronar
