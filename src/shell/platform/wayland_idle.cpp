/*
 * Learns from a Wayland compositor when its seat goes idle and when input returns, and hands both
 * to a callback. open connects, collects the seat and the idle notifier through the registry
 * listener, and asks for the notification once the sync has been answered. From then on events are
 * handled only inside dispatch, so the callback runs on the calling thread, and pump still uses
 * the display afterwards: the callback must not destroy the notifier. The listeners hold a plain
 * pointer to Impl, whose heap address stays the same when open moves its ownership into the
 * notifier.
 */
#include "shell/platform/wayland_idle.h"

#include "ext-idle-notify-v1-client-protocol.h"

#include <wayland-client.h>

#include <cerrno>
#include <cstring>
#include <poll.h>

namespace chronar {

struct WaylandIdleNotifier::Impl {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_seat* seat = nullptr;
    ext_idle_notifier_v1* notifier = nullptr;
    ext_idle_notification_v1* notification = nullptr;
    wl_callback* sync = nullptr;
    std::function<void(bool)> changed;
    bool synced = false;
    bool broken = false;

    // open also relies on this when it gives up halfway, so each pointer may still be null. The
    // proxies go before the display, since destroying one still uses the connection.
    ~Impl() {
        if (sync) {
            wl_callback_destroy(sync);
        }
        if (notification) {
            ext_idle_notification_v1_destroy(notification);
        }
        if (notifier) {
            ext_idle_notifier_v1_destroy(notifier);
        }
        if (seat) {
            wl_seat_destroy(seat);
        }
        if (registry) {
            wl_registry_destroy(registry);
        }
        if (display) {
            // Sends nothing more: whatever was queued is dropped with the connection.
            wl_display_disconnect(display);
        }
    }

    // Reads what has arrived, waiting at most `timeoutMs` for it (0: not at all), and handles it.
    bool pump(int timeoutMs) {
        if (broken) {
            return false;
        }
        // A non-zero result means events are already queued; they have to be handled before this
        // thread may announce a read. Once it returns 0, each path below must end in a read or a
        // cancel, or other readers of the display would wait for it.
        while (wl_display_prepare_read(display) != 0) {
            if (wl_display_dispatch_pending(display) < 0) {
                return fail();
            }
        }
        // EAGAIN means the socket is full: the rest stays buffered for a later flush, and reading
        // can go on.
        if (wl_display_flush(display) < 0 && errno != EAGAIN) {
            wl_display_cancel_read(display);
            return fail();
        }
        pollfd p{wl_display_get_fd(display), POLLIN, 0};
        int ready = 0;
        do {
            ready = ::poll(&p, 1, timeoutMs);
        } while (ready < 0 && errno == EINTR);
        // Running out of time is no failure: the result is true and the connection stays usable.
        // Only a poll error breaks it.
        if (ready <= 0) {
            wl_display_cancel_read(display);
            return ready == 0 || fail();
        }
        if (wl_display_read_events(display) < 0) {
            return fail();
        }
        if (wl_display_dispatch_pending(display) < 0) {
            return fail();
        }
        return wl_display_get_error(display) == 0 || fail();
    }

    bool fail() {
        broken = true;
        return false;
    }
};

namespace {

// Keeps the first seat and the first notifier announced and ignores later ones. Version 1 is bound
// because a global supports it whatever higher version it offers.
void onGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
    auto* impl = static_cast<WaylandIdleNotifier::Impl*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !impl->seat) {
        impl->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (std::strcmp(interface, ext_idle_notifier_v1_interface.name) == 0 && !impl->notifier) {
        impl->notifier = static_cast<ext_idle_notifier_v1*>(
            wl_registry_bind(registry, name, &ext_idle_notifier_v1_interface, 1));
    }
}

// libwayland aborts on an event whose listener entry is null, so the slot is filled though
// removals change nothing here.
void onGlobalRemove(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener kRegistryListener{onGlobal, onGlobalRemove};

void onSynced(void* data, wl_callback* callback, std::uint32_t) {
    auto* impl = static_cast<WaylandIdleNotifier::Impl*>(data);
    impl->synced = true;
    // Cleared so that ~Impl doesn't destroy the callback a second time.
    impl->sync = nullptr;
    wl_callback_destroy(callback);
}

const wl_callback_listener kSyncListener{onSynced};

void onIdled(void* data, ext_idle_notification_v1*) {
    auto* impl = static_cast<WaylandIdleNotifier::Impl*>(data);
    if (impl->changed) {
        impl->changed(true);
    }
}

void onResumed(void* data, ext_idle_notification_v1*) {
    auto* impl = static_cast<WaylandIdleNotifier::Impl*>(data);
    if (impl->changed) {
        impl->changed(false);
    }
}

const ext_idle_notification_v1_listener kNotificationListener{onIdled, onResumed};

} // namespace

WaylandIdleNotifier::WaylandIdleNotifier(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

WaylandIdleNotifier::~WaylandIdleNotifier() = default;

std::unique_ptr<WaylandIdleNotifier> WaylandIdleNotifier::open(const std::string& displayName,
                                                               std::uint32_t timeoutMs,
                                                               std::chrono::milliseconds setupTimeout,
                                                               std::function<void(bool)> changed) {
    auto impl = std::make_unique<Impl>();
    impl->display = wl_display_connect(displayName.empty() ? nullptr : displayName.c_str());
    if (!impl->display) {
        return nullptr;
    }
    impl->registry = wl_display_get_registry(impl->display);
    wl_registry_add_listener(impl->registry, &kRegistryListener, impl.get());
    impl->sync = wl_display_sync(impl->display);
    wl_callback_add_listener(impl->sync, &kSyncListener, impl.get());

    // The registry's globals arrive before the answer to the sync; a compositor that doesn't
    // answer in time counts as not there.
    const auto deadline = std::chrono::steady_clock::now() + setupTimeout;
    while (!impl->synced) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !impl->pump(static_cast<int>(left.count()))) {
            // pump can fail after it has already handled the sync's answer; setup then goes on
            // with what the registry gave.
            if (!impl->synced) {
                return nullptr;
            }
        }
    }
    if (!impl->seat || !impl->notifier) {
        return nullptr;
    }
    impl->changed = std::move(changed);
    impl->notification = ext_idle_notifier_v1_get_idle_notification(impl->notifier, timeoutMs, impl->seat);
    ext_idle_notification_v1_add_listener(impl->notification, &kNotificationListener, impl.get());
    // Sent now, because otherwise the request could stay in the client's buffer until the next
    // dispatch, which a caller watching fd() makes only when something arrives.
    if (wl_display_flush(impl->display) < 0 && errno != EAGAIN) {
        return nullptr;
    }
    return std::unique_ptr<WaylandIdleNotifier>(new WaylandIdleNotifier(std::move(impl)));
}

int WaylandIdleNotifier::fd() const {
    return wl_display_get_fd(impl_->display);
}

bool WaylandIdleNotifier::dispatch() {
    return impl_->pump(0);
}

} // namespace chronar
