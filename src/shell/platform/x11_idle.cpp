/*
 * Reads the X server's idle time by keeping one screen-saver request outstanding between calls.
 * open sets up the connection and finds the root window; idleMs sends a request if none is
 * pending, takes its reply and sends the next. The pending cookie is the state that links one call
 * to the next, and ~Impl discards its reply.
 */
#include "shell/platform/x11_idle.h"

#include <xcb/screensaver.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace chronar {

struct X11IdleReader::Impl {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    std::optional<xcb_screensaver_query_info_cookie_t> pending;

    ~Impl() {
        if (connection) {
            if (pending) {
                xcb_discard_reply(connection, pending->sequence);
            }
            xcb_disconnect(connection);
        }
    }

    void ask() {
        // Overwrites the cookie, so the earlier reply must have been taken first. Without the
        // flush the request could sit in the client's buffer until the next reading.
        pending = xcb_screensaver_query_info(connection, root);
        xcb_flush(connection);
    }
};

X11IdleReader::X11IdleReader(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

X11IdleReader::~X11IdleReader() = default;

std::unique_ptr<X11IdleReader> X11IdleReader::open(const std::string& displayName) {
    if (displayName.empty()) {
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    int screenNumber = 0;
    impl->connection = xcb_connect(displayName.c_str(), &screenNumber);
    // A failed xcb_connect still returns an object that has to be disconnected, which ~Impl does
    // on this return.
    if (!impl->connection || xcb_connection_has_error(impl->connection)) {
        return nullptr;
    }
    const xcb_query_extension_reply_t* extension =
        xcb_get_extension_data(impl->connection, &xcb_screensaver_id);
    if (!extension || !extension->present) {
        return nullptr;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(impl->connection));
    for (int i = 0; i < screenNumber && screens.rem; ++i) {
        xcb_screen_next(&screens);
    }
    if (!screens.rem) {
        return nullptr;
    }
    impl->root = screens.data->root;
    return std::unique_ptr<X11IdleReader>(new X11IdleReader(std::move(impl)));
}

std::optional<std::uint64_t> X11IdleReader::idleMs() {
    if (!impl_->pending) {
        impl_->ask();
    }
    // Answered long ago, except on the first call: reading it doesn't wait.
    xcb_screensaver_query_info_reply_t* reply =
        xcb_screensaver_query_info_reply(impl_->connection, *impl_->pending, nullptr);
    // Asked before the reply is checked, so the next call finds a request pending after a failure
    // too.
    impl_->ask();
    if (!reply) {
        return std::nullopt;
    }
    const std::uint64_t idle = reply->ms_since_user_input;
    std::free(reply);
    return idle;
}

} // namespace chronar
