#include "shell/platform/x11_compositor.h"

#include <X11/Xlib.h>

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

} // namespace chronar
