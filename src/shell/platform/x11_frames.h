// Pictures kept by the X server for one window, shown at a place in it on request, or played in
// turn by the server itself (the Present extension) without the program waking for each. Kept apart
// from everything else: Xlib's macros clash with Qt's names.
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
    // One request a picture, each for its own place in the cycle of the display's refreshes; the
    // first one asked also finds out whether the server takes them (a round trip).
    int play(QPoint at, int stepMs, double refreshHz) override;
    bool hold(std::size_t index, QPoint at, int stepMs, double refreshHz) override;

private:
    X11Frames(void* connection, unsigned window, std::vector<std::uint32_t> pixmaps, std::uint32_t gc,
              QSize size);
    // Queues picture `pick(slot)` for each slot of the cycle; false where the server can't.
    template <typename Pick> bool queue(QPoint at, int stepMs, double refreshHz, Pick pick);

    void* connection_;
    unsigned window_;
    std::vector<std::uint32_t> pixmaps_;
    std::uint32_t gc_;
    QSize size_;
};

} // namespace chronar
