#include "shell/platform/x11_frames.h"

#include <QCoreApplication>
#include <QSysInfo>

#include <xcb/present.h>
#include <xcb/xcb.h>

#include <cmath>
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

// Whether the server takes queued pictures: the extension is asked for once, and the first picture
// queued is checked (a server that refuses one refuses them all).
enum class Present { Unknown, Untried, Yes, No };
Present presentWorks = Present::Unknown;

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

    std::vector<std::uint32_t> pixmaps;
    std::uint32_t gc = 0;
    for (const QImage& picture : frames) {
        const std::uint32_t pixmap = xcb_generate_id(connection);
        xcb_create_pixmap(connection, depth, pixmap, window, static_cast<std::uint16_t>(size.width()),
                          static_cast<std::uint16_t>(size.height()));
        if (gc == 0) {
            gc = xcb_generate_id(connection);
            // No exposure notices for the copies: each would wake the program for nothing.
            const std::uint32_t noExposures = 0;
            xcb_create_gc(connection, gc, pixmap, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
        }
        // Rows of 32-bit pixels need no padding.
        const QImage frame = picture.convertToFormat(format);
        xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc,
                      static_cast<std::uint16_t>(size.width()), static_cast<std::uint16_t>(size.height()), 0,
                      0, 0, depth, static_cast<std::uint32_t>(bytes), frame.constBits());
        pixmaps.push_back(pixmap);
    }
    xcb_flush(connection);
    return std::unique_ptr<X11Frames>(new X11Frames(opaque, window, std::move(pixmaps), gc, size));
}

X11Frames::X11Frames(void* connection, unsigned window, std::vector<std::uint32_t> pixmaps, std::uint32_t gc,
                     QSize size)
    : connection_(connection), window_(window), pixmaps_(std::move(pixmaps)), gc_(gc), size_(size) {}

X11Frames::~X11Frames() {
    if (!QCoreApplication::instance()) {
        return; // the connection went with the application
    }
    // Pictures still queued stay with the server until shown.
    auto* connection = static_cast<xcb_connection_t*>(connection_);
    xcb_free_gc(connection, gc_);
    for (const std::uint32_t pixmap : pixmaps_) {
        xcb_free_pixmap(connection, pixmap);
    }
    xcb_flush(connection);
}

void X11Frames::show(std::size_t index, QPoint at) {
    if (index >= pixmaps_.size()) {
        return;
    }
    auto* connection = static_cast<xcb_connection_t*>(connection_);
    xcb_copy_area(connection, pixmaps_[index], window_, gc_, 0, 0, static_cast<std::int16_t>(at.x()),
                  static_cast<std::int16_t>(at.y()), static_cast<std::uint16_t>(size_.width()),
                  static_cast<std::uint16_t>(size_.height()));
    xcb_flush(connection);
}

template <typename Pick> bool X11Frames::queue(QPoint at, int stepMs, double refreshHz, Pick pick) {
    auto* connection = static_cast<xcb_connection_t*>(connection_);
    const std::size_t steps = pixmaps_.size();
    // The cycle in refreshes of the display; each step has a place of its own in it, and the
    // server shows its picture at the next refresh that falls on that place.
    const double refreshes = static_cast<double>(steps) * stepMs * refreshHz / 1000;
    if (presentWorks == Present::No || !std::isfinite(refreshes) || refreshes < static_cast<double>(steps)) {
        return false;
    }
    const auto cycle = static_cast<std::uint64_t>(std::llround(refreshes));
    if (presentWorks == Present::Unknown) {
        const xcb_query_extension_reply_t* present = xcb_get_extension_data(connection, &xcb_present_id);
        presentWorks = present && present->present ? Present::Untried : Present::No;
        if (presentWorks == Present::Untried) {
            std::free(xcb_present_query_version_reply(
                connection,
                xcb_present_query_version(connection, XCB_PRESENT_MAJOR_VERSION, XCB_PRESENT_MINOR_VERSION),
                nullptr));
        }
    }
    for (std::size_t slot = 0; slot < steps && presentWorks != Present::No; ++slot) {
        const std::uint64_t place = slot * cycle / steps;
        const auto request =
            presentWorks == Present::Untried ? &xcb_present_pixmap_checked : &xcb_present_pixmap;
        const xcb_void_cookie_t cookie =
            request(connection, window_, pixmaps_[pick(slot)], 0, XCB_NONE, XCB_NONE,
                    static_cast<std::int16_t>(at.x()), static_cast<std::int16_t>(at.y()), XCB_NONE, XCB_NONE,
                    XCB_NONE, XCB_PRESENT_OPTION_COPY, 0, cycle, place, 0, nullptr);
        if (presentWorks == Present::Untried) {
            xcb_generic_error_t* error = xcb_request_check(connection, cookie);
            presentWorks = error ? Present::No : Present::Yes;
            std::free(error);
        }
    }
    xcb_flush(connection);
    return presentWorks == Present::Yes;
}

int X11Frames::play(QPoint at, int stepMs, double refreshHz) {
    if (!queue(at, stepMs, refreshHz, [](std::size_t slot) { return slot; })) {
        return 0;
    }
    return static_cast<int>(pixmaps_.size()) * stepMs;
}

bool X11Frames::hold(std::size_t index, QPoint at, int stepMs, double refreshHz) {
    return index < pixmaps_.size() && queue(at, stepMs, refreshHz, [index](std::size_t) { return index; });
}

} // namespace chronar
