// Splits the screen of an X server into monitors (RandR 1.5 "set monitor"), which Qt reports as
// displays of their own: several displays on one Xvfb screen, windows free to move between them.
// The server must run with -noreset, or the monitors go with this client. Speaks the RandR
// requests itself through libxcb, so that no X utility beyond the test's own is needed.
#pragma once

#include <QRect>
#include <QString>

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <sys/uio.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace chronar::test {

struct Monitor {
    std::string name;
    QRect geometry; // pixels of the screen
    bool primary = false;
};

namespace detail {

inline xcb_extension_t& randrExtension() {
    static xcb_extension_t randr = {"RANDR", 0};
    return randr;
}

// Sends one RandR request whose bytes (the 4-byte header included, which xcb fills) are `body`;
// waits for its reply (null for a request without one) or its error.
inline std::unique_ptr<std::uint8_t, decltype(&std::free)> randrRequest(xcb_connection_t* c,
                                                                        std::uint8_t minor,
                                                                        std::vector<std::uint8_t> body,
                                                                        bool hasReply, std::string& error) {
    std::unique_ptr<std::uint8_t, decltype(&std::free)> reply(nullptr, &std::free);
    static const std::uint8_t padding[4] = {};
    iovec parts[4] = {};
    parts[2].iov_base = body.data();
    parts[2].iov_len = body.size();
    parts[3].iov_base = const_cast<std::uint8_t*>(padding);
    parts[3].iov_len = (4 - body.size() % 4) % 4;
    xcb_protocol_request_t request = {2, &randrExtension(), minor, static_cast<std::uint8_t>(!hasReply)};
    const unsigned sequence = xcb_send_request(c, hasReply ? 0 : XCB_REQUEST_CHECKED, parts + 2, &request);
    xcb_generic_error_t* failure = nullptr;
    if (hasReply) {
        reply.reset(static_cast<std::uint8_t*>(xcb_wait_for_reply(c, sequence, &failure)));
    } else {
        failure = xcb_request_check(c, xcb_void_cookie_t{sequence});
    }
    if (failure) {
        error = "RandR request " + std::to_string(minor) + " failed with X error " +
                std::to_string(failure->error_code);
        std::free(failure);
    } else if (hasReply && !reply) {
        error = "RandR request " + std::to_string(minor) + " got no reply";
    }
    return reply;
}

template <class T> void put(std::vector<std::uint8_t>& bytes, std::size_t at, T value) {
    std::memcpy(bytes.data() + at, &value, sizeof value);
}

template <class T> T get(const std::uint8_t* bytes, std::size_t at) {
    T value;
    std::memcpy(&value, bytes + at, sizeof value);
    return value;
}

} // namespace detail

// Replaces the screen's automatic monitor by `monitors`; the first takes over the screen's output.
// An empty answer means done, otherwise it says what failed.
inline std::string setMonitors(const QString& display, const std::vector<Monitor>& monitors) {
    using detail::put;
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(display.toLocal8Bit().constData(), &screenNumber);
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(c, &xcb_disconnect);
    if (xcb_connection_has_error(c)) {
        return "can't connect to " + display.toStdString();
    }
    if (!xcb_get_extension_data(c, &detail::randrExtension())->present) {
        return "the server has no RandR";
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && screens.rem; ++i) {
        xcb_screen_next(&screens);
    }
    const xcb_window_t root = screens.data->root;
    std::string error;

    // Monitors came with RandR 1.5.
    std::vector<std::uint8_t> version(12);
    put<std::uint32_t>(version, 4, 1);
    put<std::uint32_t>(version, 8, 5);
    auto versionReply = detail::randrRequest(c, 0, version, true, error);
    if (!error.empty()) {
        return error;
    }
    const auto major = detail::get<std::uint32_t>(versionReply.get(), 8);
    const auto minor = detail::get<std::uint32_t>(versionReply.get(), 12);
    if (major < 1 || (major == 1 && minor < 5)) {
        return "the server speaks RandR " + std::to_string(major) + "." + std::to_string(minor);
    }

    // The screen's output, from its automatic monitor.
    std::vector<std::uint8_t> query(12);
    put<std::uint32_t>(query, 4, root);
    put<std::uint8_t>(query, 8, 1);
    auto current = detail::randrRequest(c, 42, query, true, error);
    if (!error.empty()) {
        return error;
    }
    std::uint32_t output = 0;
    if (detail::get<std::uint32_t>(current.get(), 12) > 0 &&
        detail::get<std::uint16_t>(current.get(), 32 + 6) > 0) {
        output = detail::get<std::uint32_t>(current.get(), 32 + 24);
    }

    bool first = true;
    for (const Monitor& monitor : monitors) {
        const xcb_intern_atom_cookie_t cookie =
            xcb_intern_atom(c, 0, static_cast<std::uint16_t>(monitor.name.size()), monitor.name.c_str());
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
            xcb_intern_atom_reply(c, cookie, nullptr), &std::free);
        if (!atom) {
            return "can't name the monitor " + monitor.name;
        }
        const bool withOutput = first && output != 0;
        std::vector<std::uint8_t> body(8 + 24 + (withOutput ? 4 : 0));
        put<std::uint32_t>(body, 4, root);
        put<std::uint32_t>(body, 8, atom->atom);
        put<std::uint8_t>(body, 12, monitor.primary ? 1 : 0);
        put<std::uint8_t>(body, 13, 0);
        put<std::uint16_t>(body, 14, withOutput ? 1 : 0);
        put<std::int16_t>(body, 16, static_cast<std::int16_t>(monitor.geometry.x()));
        put<std::int16_t>(body, 18, static_cast<std::int16_t>(monitor.geometry.y()));
        put<std::uint16_t>(body, 20, static_cast<std::uint16_t>(monitor.geometry.width()));
        put<std::uint16_t>(body, 22, static_cast<std::uint16_t>(monitor.geometry.height()));
        // Millimetres at 96 dots per inch.
        put<std::uint32_t>(body, 24, static_cast<std::uint32_t>(monitor.geometry.width() * 254 / 960));
        put<std::uint32_t>(body, 28, static_cast<std::uint32_t>(monitor.geometry.height() * 254 / 960));
        if (withOutput) {
            put<std::uint32_t>(body, 32, output);
        }
        detail::randrRequest(c, 43, body, false, error);
        if (!error.empty()) {
            return error;
        }
        first = false;
    }
    return std::string();
}

} // namespace chronar::test
