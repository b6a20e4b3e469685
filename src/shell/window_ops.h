// The window operations the pages use directly, on their own window or on another one found by its
// label: show, hide, focus, always-on-top, click-through, size and position in logical or physical
// pixels, the displays, the pointer, dragging and the window's notifications.
#pragma once

#include <QMetaObject>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

class QImage;
class QObject;

namespace chronar {

// A connected display as the window system reports it: position and size in physical pixels.
struct DisplayInfo {
    std::string name;
    double scaleFactor = 1.0;
    QPoint position;
    QSize size;

    QRect bounds() const { return {position, size}; }
    bool operator==(const DisplayInfo&) const = default;
};

// A window operation that could not be carried out; a window that does not exist (not created,
// or already destroyed at quit) is the usual cause. Callers of background work swallow it.
class WindowOpFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class WindowEvent { Moved, Resized };

// A small animation's pictures kept by the window system for one window: handed over once, then
// each step shows one of them at a place in the window without a repaint of the window's content.
class NativeFrames {
public:
    virtual ~NativeFrames() = default;
    // `at`: physical pixels of the window.
    virtual void show(std::size_t index, QPoint at) = 0;
    // Has the window system show the pictures in turn by itself, one every `stepMs` on a display
    // refreshed `refreshHz` times a second, starting within a step: one cycle, whose length (ms)
    // it returns; 0 where it can't (then show each one). A later play or hold in the same window
    // takes the place of what is still to come of this one.
    virtual int play(QPoint at, int stepMs, double refreshHz) {
        (void)at;
        (void)stepMs;
        (void)refreshHz;
        return 0;
    }
    // As play, but showing picture `index` at every step: ends a cycle played before (whose
    // pictures, of another look or place, would otherwise go on being shown until its end).
    virtual bool hold(std::size_t index, QPoint at, int stepMs, double refreshHz) {
        (void)index;
        (void)at;
        (void)stepMs;
        (void)refreshHz;
        return false;
    }
};

// Makes a window's NativeFrames from the pictures; null where the window system can't keep them.
using NativeFramesMaker = std::function<std::unique_ptr<NativeFrames>(const std::vector<QImage>& frames)>;

class WindowOps {
public:
    virtual ~WindowOps() = default;

    // Whether the window of that label exists. Closing a window only hides it.
    virtual bool exists(const std::string& label) const = 0;

    // Everything below throws WindowOpFailure when the window doesn't exist.
    virtual void show(const std::string& label) = 0;
    virtual void hide(const std::string& label) = 0;
    virtual void setFocus(const std::string& label) = 0;
    virtual void unminimize(const std::string& label) = 0;
    virtual void close(const std::string& label) = 0;
    virtual bool isVisible(const std::string& label) const = 0;
    // Turning it off and on again brings the window to the front of the floating level.
    virtual void setAlwaysOnTop(const std::string& label, bool on) = 0;
    // Whether the visible windows among these lie above every other shown window, in this order
    // (the last on top), so that bringing each to the front in turn would change nothing; false
    // when the window system can't tell.
    virtual bool onTopInOrder(const std::vector<std::string>& labels) const {
        (void)labels;
        return false;
    }
    // Clicks and hovering pass through the window to whatever lies below.
    virtual void setIgnoreCursorEvents(const std::string& label, bool ignore) = 0;
    virtual void setTitle(const std::string& label, const std::string& title) = 0;
    // Only these rectangles (logical pixels of the window) are drawn and take part in the desktop;
    // none shows the whole window again.
    virtual void setMask(const std::string& label, const std::vector<QRect>& rects) = 0;
    // Only these rectangles (logical pixels of the window) take the pointer and clicks; elsewhere they
    // reach whatever lies below, while the whole window is still drawn. None: the whole window takes
    // them again. Nothing where the window system can't tell input from drawing apart.
    virtual void setInputRegion(const std::string& label, const std::vector<QRect>& rects) {
        (void)label;
        (void)rects;
    }
    // Has the window system itself paint the whole (masked) window in one opaque colour (0xAARRGGBB),
    // without a repaint of the window's content; false where it can't, and the content must be
    // painted. No colour ends it: the window shows only its content again.
    virtual bool fillNatively(const std::string& label, std::optional<std::uint32_t> argb) {
        (void)label;
        (void)argb;
        return false;
    }

    // Pictures of one size (physical pixels) for the window, kept by the window system; null where
    // it can't keep them, and the content must be painted instead.
    virtual std::unique_ptr<NativeFrames> nativeFrames(const std::string& label,
                                                       const std::vector<QImage>& frames) {
        (void)label;
        (void)frames;
        return nullptr;
    }

    virtual double scaleFactor(const std::string& label) const = 0;
    // Physical pixels. The windows have no frame, so outer and inner size agree.
    virtual QPoint outerPosition(const std::string& label) const = 0;
    virtual QSize outerSize(const std::string& label) const = 0;
    virtual QSize innerSize(const std::string& label) const = 0;
    virtual void setPhysicalSize(const std::string& label, QSize size) = 0;
    virtual void setPhysicalPosition(const std::string& label, QPoint position) = 0;
    virtual void setLogicalSize(const std::string& label, QSize size) = 0;
    virtual void setLogicalPosition(const std::string& label, QPointF position) = 0;
    // Moves the window with the pointer until the button is released (a header drag).
    virtual void startDragging(const std::string& label) = 0;

    // The display the window is on; nullopt when it can't be told.
    virtual std::optional<DisplayInfo> currentDisplay(const std::string& label) const = 0;
    virtual std::optional<DisplayInfo> primaryDisplay() const = 0;
    virtual std::vector<DisplayInfo> displays() const = 0;
    // Whether the window system blends translucent windows with what lies below. Without it
    // (a plain X11 window manager, many remote sessions) transparent pixels come out black.
    virtual bool compositing() const = 0;
    // Physical pixels.
    virtual QPoint cursorPosition() const = 0;

    // Calls `handler` after each move or resize of the window while `context` lives.
    virtual QMetaObject::Connection onWindowEvent(const std::string& label, WindowEvent event,
                                                  QObject* context, std::function<void()> handler) = 0;
    // While `context` lives, the window's close request goes to `handler` and the window stays as
    // it is; without one, the close request hides the window.
    virtual void interceptCloseRequest(const std::string& label, QObject* context,
                                       std::function<void()> handler) = 0;
};

// The overlays, in the order they are re-raised.
inline const std::vector<std::string>& overlayLabels() {
    static const std::vector<std::string> labels = {"strip", "hotspot", "panel", "alert"};
    return labels;
}

// Turns always-on-top off and on again for each overlay that exists, so each comes to the front of
// the floating level, unless they lie on top in that order already; failures are ignored.
void reassertTopmost(WindowOps& windows);

} // namespace chronar
