#include "shell/platform/x11_frames.h"

#include <QCoreApplication>
#include <QSysInfo>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace chronar {

namespace {

// Bits per pixel of the server's images of that depth; 0 when it has none.
int bitsPerPixel(const xcb_setup_t* setup, std::uint8_t depth) {
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem > 0; xcb_format_next(&it)) {
        if (it.data->depth == depth) {
            return it.data->bits_per_pixel;
        }
    }
    return 0;
}

} // namespace

std::unique_ptr<X11Frames> X11Frames::make(void* opaque, unsigned window, const std::vector<QImage>& frames) {
    auto* connection = static_cast<xcb_connection_t*>(opaque);
    if (!connection || window == 0 || frames.empty() || frames.front().isNull()) {
        return nullptr;
    }
    const QSize size = frames.front().size();
    for (const QImage& frame : frames) {
        if (frame.size() != size) {
            return nullptr;
        }
    }
    const std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr), &std::free);
    if (!geometry || (geometry->depth != 24 && geometry->depth != 32)) {
        return nullptr;
    }
    const std::uint8_t depth = geometry->depth;
    const xcb_setup_t* setup = xcb_get_setup(connection);
    // 32-bit pixels in the server's byte order are QImage's own words only when both agree.
    const bool sameOrder = (setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) ==
                           (QSysInfo::ByteOrder == QSysInfo::LittleEndian);
    const std::size_t bytes = static_cast<std::size_t>(size.width()) * size.height() * 4;
    // The request's length counts 4-byte words, its header included.
    const std::size_t maxBytes =
        static_cast<std::size_t>(xcb_get_maximum_request_length(connection)) * 4 - 64;
    if (!sameOrder || bitsPerPixel(setup, depth) != 32 || bytes > maxBytes) {
        return nullptr;
    }
    // Depth 32 is premultiplied ARGB, as the window's own pictures; depth 24 takes no alpha.
    const QImage::Format format = depth == 32 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;

    const std::uint32_t pixmap = xcb_generate_id(connection);
    xcb_create_pixmap(connection, depth, pixmap, window,
                      static_cast<std::uint16_t>(size.width() * frames.size()),
                      static_cast<std::uint16_t>(size.height()));
    const std::uint32_t gc = xcb_generate_id(connection);
    // No exposure notices for the copies: each would wake the program for nothing.
    const std::uint32_t noExposures = 0;
    xcb_create_gc(connection, gc, pixmap, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // Rows of 32-bit pixels need no padding.
        const QImage frame = frames[i].convertToFormat(format);
        xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc,
                      static_cast<std::uint16_t>(size.width()), static_cast<std::uint16_t>(size.height()),
                      static_cast<std::int16_t>(i * size.width()), 0, 0, depth,
                      static_cast<std::uint32_t>(bytes), frame.constBits());
    }
    xcb_flush(connection);
    return std::unique_ptr<X11Frames>(new X11Frames(opaque, window, pixmap, gc, size, frames.size()));
}

X11Frames::X11Frames(void* connection, unsigned window, std::uint32_t pixmap, std::uint32_t gc, QSize size,
                     std::size_t count)
    : connection_(connection), window_(window), pixmap_(pixmap), gc_(gc), size_(size), count_(count) {}

X11Frames::~X11Frames() {
    if (!QCoreApplication::instance()) {
        return; // the connection went with the application
    }
    auto* connection = static_cast<xcb_connection_t*>(connection_);
    xcb_free_gc(connection, gc_);
    xcb_free_pixmap(connection, pixmap_);
    xcb_flush(connection);
}

void X11Frames::show(std::size_t index, QPoint at) {
    if (index >= count_) {
        return;
    }
    auto* connection = static_cast<xcb_connection_t*>(connection_);
    xcb_copy_area(connection, pixmap_, window_, gc_, static_cast<std::int16_t>(index * size_.width()), 0,
                  static_cast<std::int16_t>(at.x()), static_cast<std::int16_t>(at.y()),
                  static_cast<std::uint16_t>(size_.width()), static_cast<std::uint16_t>(size_.height()));
    xcb_flush(connection);
}

} // namespace chronar
