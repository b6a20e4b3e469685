#include "shell/platform/x11_compositor.h"

#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <string>

namespace chronar {

bool x11CompositorRunning(void* opaque) {
    auto* display = static_cast<Display*>(opaque);
    if (!display) {
        return false;
    }
    const std::string name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display));
    const Atom selection = XInternAtom(display, name.c_str(), False);
    return selection != None && XGetSelectionOwner(display, selection) != None;
}

void x11FillWindow(void* opaque, unsigned window, std::optional<std::uint32_t> argb) {
    auto* connection = static_cast<xcb_connection_t*>(opaque);
    if (!connection || window == 0) {
        return;
    }
    if (argb) {
        const uint32_t pixel = *argb;
        xcb_change_window_attributes(connection, window, XCB_CW_BACK_PIXEL, &pixel);
        xcb_clear_area(connection, 0, window, 0, 0, 0, 0);
    } else {
        const uint32_t none = XCB_BACK_PIXMAP_NONE;
        xcb_change_window_attributes(connection, window, XCB_CW_BACK_PIXMAP, &none);
    }
    xcb_flush(connection);
}

} // namespace chronar
