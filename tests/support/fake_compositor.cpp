/*
 * Runs a real libwayland server inside the test's own process. The constructor binds a Unix
 * socket, gives it to a wl_display and watches that display's event loop descriptor with a
 * QSocketNotifier, so client requests are served while the Qt event loop turns. A client that
 * binds the idle notifier and asks for a notification ends up in getIdleNotification, which
 * records the resource in the shared State; setIdle later sends its events to the recorded
 * resources. A constructor that gives up early leaves its reason in the error text, which is what
 * ok() looks at.
 */
#include "support/fake_compositor.h"

#include "ext-idle-notify-v1-server-protocol.h"

#include <QSocketNotifier>
#include <QTemporaryDir>

#include <wayland-server.h>

#include <algorithm>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace chronar::test {

struct FakeCompositor::State {
    QTemporaryDir dir;
    std::string error;
    QString path;
    wl_display* display = nullptr;
    std::unique_ptr<QSocketNotifier> watch;
    // Holds live resources only: added by getIdleNotification, removed by notificationGone.
    std::vector<wl_resource*> notifications;
    // Counts creations and never goes down, so it can exceed the size of the list above.
    int created = 0;
    std::uint32_t lastTimeout = 0;

    // Events wait in libwayland's per-client buffers until flushed; after stop() the display is
    // null and this does nothing.
    void flush() const {
        if (display) {
            wl_display_flush_clients(display);
        }
    }
};

namespace {

using State = FakeCompositor::State;

void destroyResource(wl_client*, wl_resource* resource) {
    wl_resource_destroy(resource);
}

const struct ext_idle_notification_v1_interface kNotificationImpl { destroyResource };

// libwayland calls this however the resource ends, by the client's destroy request or its
// disconnect, so setIdle never sends to a freed resource.
void notificationGone(wl_resource* resource) {
    auto* state = static_cast<State*>(wl_resource_get_user_data(resource));
    std::erase(state->notifications, resource);
}

void getIdleNotification(wl_client* client, wl_resource* notifier, std::uint32_t id, std::uint32_t timeout,
                         wl_resource*) {
    auto* state = static_cast<State*>(wl_resource_get_user_data(notifier));
    wl_resource* notification = wl_resource_create(client, &ext_idle_notification_v1_interface,
                                                   wl_resource_get_version(notifier), id);
    // The State pointer given to wl_global_create travels as user data from the notifier to each
    // notification, which is how notificationGone finds the list.
    wl_resource_set_implementation(notification, &kNotificationImpl, state, notificationGone);
    state->notifications.push_back(notification);
    ++state->created;
    state->lastTimeout = timeout;
}

const struct ext_idle_notifier_v1_interface kNotifierImpl { destroyResource, getIdleNotification };

void bindNotifier(wl_client* client, void* data, std::uint32_t version, std::uint32_t id) {
    wl_resource* resource = wl_resource_create(client, &ext_idle_notifier_v1_interface, version, id);
    wl_resource_set_implementation(resource, &kNotifierImpl, data, nullptr);
}

void noRequest(wl_client*, wl_resource*, std::uint32_t) {}

// A seat without devices; its requests are never used by the clients under test.
const struct wl_seat_interface kSeatImpl { noRequest, noRequest, noRequest, destroyResource };

void bindSeat(wl_client* client, void*, std::uint32_t version, std::uint32_t id) {
    wl_resource* resource = wl_resource_create(client, &wl_seat_interface, version, id);
    wl_resource_set_implementation(resource, &kSeatImpl, nullptr, nullptr);
    // Zero capabilities announce no pointer, keyboard or touch.
    wl_seat_send_capabilities(resource, 0);
}

} // namespace

FakeCompositor::FakeCompositor() : state_(std::make_unique<State>()) {
    State& s = *state_;
    if (!s.dir.isValid()) {
        s.error = "no temporary directory";
        return;
    }
    s.path = s.dir.filePath(QStringLiteral("wayland-test"));
    const QByteArray path = s.path.toLocal8Bit();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Equality is refused too, to keep room for the terminating zero: with the 108 bytes Linux
    // has, a path of 107 fits and one of 108 does not. The zeroed address supplies the terminator.
    if (static_cast<std::size_t>(path.size()) >= sizeof(address.sun_path)) {
        s.error = "socket path too long";
        return;
    }
    std::copy(path.begin(), path.end(), address.sun_path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(fd, 8) != 0) {
        if (fd >= 0) {
            ::close(fd);
        }
        s.error = "the socket could not listen";
        return;
    }
    s.display = wl_display_create();
    // On success the display owns the descriptor and closes it when destroyed; on failure it is
    // still ours to close.
    if (wl_display_add_socket_fd(s.display, fd) != 0) {
        ::close(fd);
        s.error = "wl_display_add_socket_fd failed";
        return;
    }
    wl_global_create(s.display, &wl_seat_interface, 1, &s, bindSeat);
    wl_global_create(s.display, &ext_idle_notifier_v1_interface, 1, &s, bindNotifier);
    wl_event_loop* loop = wl_display_get_event_loop(s.display);
    s.watch = std::make_unique<QSocketNotifier>(wl_event_loop_get_fd(loop), QSocketNotifier::Read);
    QObject::connect(s.watch.get(), &QSocketNotifier::activated, [&s, loop] {
        // A zero timeout handles what is ready and returns at once, so the Qt thread never blocks
        // here.
        wl_event_loop_dispatch(loop, 0);
        s.flush();
    });
}

FakeCompositor::~FakeCompositor() {
    stop();
}

bool FakeCompositor::ok() const {
    return state_->error.empty();
}

const std::string& FakeCompositor::error() const {
    return state_->error;
}

QString FakeCompositor::socketPath() const {
    return state_->path;
}

int FakeCompositor::notifications() const {
    return state_->created;
}

std::uint32_t FakeCompositor::lastTimeoutMs() const {
    return state_->lastTimeout;
}

void FakeCompositor::setIdle(bool idle) {
    for (wl_resource* notification : state_->notifications) {
        if (idle) {
            ext_idle_notification_v1_send_idled(notification);
        } else {
            ext_idle_notification_v1_send_resumed(notification);
        }
    }
    state_->flush();
}

void FakeCompositor::stop() {
    State& s = *state_;
    // The notifier goes first, because destroying the display closes the descriptor it watches.
    // Resetting the pointer to null below lets the destructor call stop() again after a test
    // already did.
    s.watch.reset();
    if (s.display) {
        wl_display_destroy_clients(s.display);
        wl_display_destroy(s.display);
        s.display = nullptr;
    }
    s.notifications.clear();
}

} // namespace chronar::test
