// Whether an X11 compositing manager runs. Kept apart from everything else: Xlib's macros clash
// with Qt's names.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QRect>

#include <cstdint>
#include <optional>
#include <vector>

namespace chronar {

// True when someone owns the selection _NET_WM_CM_S<screen> of the display's default screen, the
// way a compositing manager announces itself. `display` is an Xlib Display*. A round trip.
bool x11CompositorRunning(void* display);

// Whether a compositing manager runs, kept up to date without asking: the X server is asked once,
// then its XFixes notices of the selection changing hands come through the application's native
// event filter. Without XFixes each question is a round trip, as with x11CompositorRunning. Made
// on the application's own X connection (`display`: Display*, `connection`: its xcb_connection_t*).
class X11CompositorWatch final : public QAbstractNativeEventFilter {
public:
    X11CompositorWatch(void* display, void* connection);
    ~X11CompositorWatch() override;
    X11CompositorWatch(const X11CompositorWatch&) = delete;
    X11CompositorWatch& operator=(const X11CompositorWatch&) = delete;

    bool running() const;
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    void* display_;
    std::uint32_t selection_ = 0;
    int notifyEvent_ = -1; // the XFixes selection notice's event code; -1 without XFixes
    bool running_ = false;
};

// Has the X server paint the whole window in one colour (0xAARRGGBB; its background, shaped by the
// window's mask) without an image from the program: a few bytes instead of the window's pixels.
// `connection` is an xcb_connection_t*. Without a colour the window goes back to no background, so
// that nothing but its content is ever shown in it.
void x11FillWindow(void* connection, unsigned window, std::optional<std::uint32_t> argb);

// Only these rectangles (device pixels of the window) take the pointer (the X Shape extension's input
// shape, set through XFixes); none: the whole window again. Drawing is not affected.
void x11SetInputRegion(void* connection, unsigned window, const std::optional<std::vector<QRect>>& rects);

} // namespace chronar
