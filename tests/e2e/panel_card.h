// The panel's card as the program's window tells the X server where it is.
#pragma once

#include "desktop_steps.h"
#include "support/qt_wait.h"
#include "support/virtual_display.h"

#include <QRect>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <optional>

namespace chronar::test {

// The card inside the panel window, as the window tells the X server: the part of it that is drawn
// (its bounding shape, cut to the card without a compositor) and takes the pointer (its input
// shape, the card with one), in screen coordinates.
inline std::optional<QRect> cardOf(const VirtualDisplay& display, const QRect& panel) {
    const QString id = windowId(display, "^panel$");
    if (id.isEmpty()) {
        return std::nullopt;
    }
    int screenNumber = 0;
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(
        xcb_connect(display.name().toLocal8Bit().constData(), &screenNumber), &xcb_disconnect);
    if (xcb_connection_has_error(connection.get())) {
        return std::nullopt;
    }
    const auto extents = [&](xcb_shape_kind_t kind) {
        QRect area;
        const std::unique_ptr<xcb_shape_get_rectangles_reply_t, decltype(&std::free)> reply(
            xcb_shape_get_rectangles_reply(
                connection.get(), xcb_shape_get_rectangles(connection.get(), id.toUInt(), kind), nullptr),
            &std::free);
        if (reply) {
            const xcb_rectangle_t* r = xcb_shape_get_rectangles_rectangles(reply.get());
            for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(reply.get()); ++i) {
                area |= QRect(r[i].x, r[i].y, r[i].width, r[i].height);
            }
        }
        return area;
    };
    const QRect card = extents(XCB_SHAPE_SK_BOUNDING) & extents(XCB_SHAPE_SK_INPUT);
    if (card.isEmpty()) {
        return std::nullopt;
    }
    return card.translated(panel.topLeft());
}

// The card, once the panel window has given the X server its shapes.
inline std::optional<QRect> waitForCard(const VirtualDisplay& display, const QRect& panel) {
    std::optional<QRect> card;
    waitUntil([&] { return (card = cardOf(display, panel)).has_value(); }, 5000);
    return card;
}

} // namespace chronar::test
