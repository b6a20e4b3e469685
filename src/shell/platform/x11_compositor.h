// Whether an X11 compositing manager runs. Kept apart from everything else: Xlib's macros clash
// with Qt's names.
#pragma once

namespace chronar {

// True when someone owns the selection _NET_WM_CM_S<screen> of the display's default screen, the
// way a compositing manager announces itself. `display` is an Xlib Display*.
bool x11CompositorRunning(void* display);

} // namespace chronar
