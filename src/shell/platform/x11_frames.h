// Pictures kept by the X server for one window, shown at a place in it on request. Kept apart from
// everything else: Xlib's macros clash with Qt's names.
#pragma once

#include "shell/window_ops.h"

#include <QImage>
#include <QPoint>

#include <cstdint>
#include <memory>
#include <vector>

namespace chronar {

class X11Frames final : public NativeFrames {
public:
    // Hands `frames` (all of one size, physical pixels) to the server for `window` once. Null
    // where the window's pixels can't take them as they are (a depth other than 24 or 32 bits, a
    // server of the other byte order, pictures too large for one request). `connection` is an
    // xcb_connection_t*; asking the window's depth is a round trip.
    static std::unique_ptr<X11Frames> make(void* connection, unsigned window,
                                           const std::vector<QImage>& frames);
    ~X11Frames() override;
    X11Frames(const X11Frames&) = delete;
    X11Frames& operator=(const X11Frames&) = delete;

    // A copy on the server: one small request and no reply.
    void show(std::size_t index, QPoint at) override;

private:
    X11Frames(void* connection, unsigned window, std::uint32_t pixmap, std::uint32_t gc, QSize size,
              std::size_t count);

    void* connection_;
    unsigned window_;
    std::uint32_t pixmap_;
    std::uint32_t gc_;
    QSize size_;
    std::size_t count_;
};

} // namespace chronar
