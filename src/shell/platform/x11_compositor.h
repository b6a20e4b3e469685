// Whether an X11 compositing manager runs. Kept apart from everything else: Xlib's macros clash
// with Qt's names.
#pragma once

#include <cstdint>
#include <optional>

namespace chronar {

// True when someone owns the selection _NET_WM_CM_S<screen> of the display's default screen, the
// way a compositing manager announces itself. `display` is an Xlib Display*.
bool x11CompositorRunning(void* display);

// Has the X server paint the whole window in one colour (0xAARRGGBB; its background, shaped by the
// window's mask) without an image from the program: a few bytes instead of the window's pixels.
// `connection` is an xcb_connection_t*. Without a colour the window goes back to no background, so
// that nothing but its content is ever shown in it.
void x11FillWindow(void* connection, unsigned window, std::optional<std::uint32_t> argb);

} // namespace chronar
