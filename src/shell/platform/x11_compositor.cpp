/*
 * Tells whether an X11 compositing manager runs, by asking who owns the selection it claims, and
 * sends two kinds of window request: a background fill and an input shape. X11CompositorWatch asks
 * in its constructor and then follows XFixes notices in nativeEventFilter, which updates running_.
 * notifyEvent_ decides how running answers: from running_ once it is set, by a fresh round trip
 * while it is -1.
 */
#include "shell/platform/x11_compositor.h"

#include <QCoreApplication>

#include <X11/Xlib.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <cstdlib>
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

X11CompositorWatch::X11CompositorWatch(void* display, void* connection) : display_(display) {
    auto* xlib = static_cast<Display*>(display);
    auto* xcb = static_cast<xcb_connection_t*>(connection);
    // Each early return leaves notifyEvent_ at -1: running then asks the server, and the
    // destructor has no filter to remove.
    if (!xlib || !xcb) {
        return;
    }
    const int screen = DefaultScreen(xlib);
    const std::string name = "_NET_WM_CM_S" + std::to_string(screen);
    // False creates the atom if nobody has used the name yet, so a compositor that starts later
    // can still be watched.
    selection_ = XInternAtom(xlib, name.c_str(), False);
    running_ = selection_ != None && XGetSelectionOwner(xlib, selection_) != None;
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(xcb, &xcb_xfixes_id);
    if (selection_ == None || !xfixes || !xfixes->present) {
        return;
    }
    // The version has to be agreed before any other XFixes request of this client.
    std::free(xcb_xfixes_query_version_reply(
        xcb, xcb_xfixes_query_version(xcb, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION), nullptr));
    xcb_xfixes_select_selection_input(xcb, static_cast<xcb_window_t>(RootWindow(xlib, screen)), selection_,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    xcb_flush(xcb);
    // The owner may have changed between the question and the selection of its notices.
    running_ = XGetSelectionOwner(xlib, selection_) != None;
    // The server assigns first_event at run time, so the code has to be computed: with a
    // first_event of 87 and the notice's offset of 0 it is 87.
    notifyEvent_ = xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY;
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11CompositorWatch::~X11CompositorWatch() {
    if (notifyEvent_ >= 0 && QCoreApplication::instance()) {
        QCoreApplication::instance()->removeNativeEventFilter(this);
    }
}

bool X11CompositorWatch::running() const {
    if (notifyEvent_ < 0) {
        return x11CompositorRunning(display_);
    }
    return running_;
}

bool X11CompositorWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks events sent by a client and is masked off: 215 (128 + 87) becomes 87.
    // Notices of other selections share the code, hence the check of the atom.
    if ((event->response_type & 0x7f) == notifyEvent_) {
        const auto* notice = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
        if (notice->selection == selection_) {
            running_ = notice->owner != XCB_NONE;
        }
    }
    return false;
}

void x11FillWindow(void* opaque, unsigned window, std::optional<std::uint32_t> argb) {
    auto* connection = static_cast<xcb_connection_t*>(opaque);
    if (!connection || window == 0) {
        return;
    }
    if (argb) {
        const uint32_t pixel = *argb;
        // The clear paints with the background in force at that moment, so the attribute goes
        // first. A width and height of 0 reach to the window's edges.
        xcb_change_window_attributes(connection, window, XCB_CW_BACK_PIXEL, &pixel);
        xcb_clear_area(connection, 0, window, 0, 0, 0, 0);
    } else {
        const uint32_t none = XCB_BACK_PIXMAP_NONE;
        xcb_change_window_attributes(connection, window, XCB_CW_BACK_PIXMAP, &none);
    }
    xcb_flush(connection);
}

void x11SetInputRegion(void* opaque, unsigned window, const std::optional<std::vector<QRect>>& rects) {
    auto* connection = static_cast<xcb_connection_t*>(opaque);
    if (!connection || window == 0) {
        return;
    }
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(connection, &xcb_xfixes_id);
    if (!xfixes || !xfixes->present) {
        return;
    }
    // The Shape extension's input kind (ShapeInput), which XFixes sets from a region.
    constexpr std::uint8_t kShapeInput = 2;
    if (!rects) {
        xcb_xfixes_set_window_shape_region(connection, window, kShapeInput, 0, 0, XCB_NONE);
        xcb_flush(connection);
        return;
    }
    // An empty list isn't the same as none: it makes an empty region, and the window then takes no
    // pointer input at all.
    std::vector<xcb_rectangle_t> list;
    list.reserve(rects->size());
    for (const QRect& r : *rects) {
        // A width of -5 would wrap to 65531 in 16 bits, so negative sizes are cut to 0.
        list.push_back({static_cast<std::int16_t>(r.x()), static_cast<std::int16_t>(r.y()),
                        static_cast<std::uint16_t>(std::max(0, r.width())),
                        static_cast<std::uint16_t>(std::max(0, r.height()))});
    }
    const xcb_xfixes_region_t region = xcb_generate_id(connection);
    xcb_xfixes_create_region(connection, region, static_cast<std::uint32_t>(list.size()), list.data());
    xcb_xfixes_set_window_shape_region(connection, window, kShapeInput, 0, 0, region);
    // The window keeps its own copy of the shape, so the region can go at once; otherwise each
    // call would leave one behind in the server.
    xcb_xfixes_destroy_region(connection, region);
    xcb_flush(connection);
}

} // namespace chronar
