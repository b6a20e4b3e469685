// The compositor's idle notifications (ext-idle-notify-v1) over a Wayland connection of our own.
// Kept apart from everything else: the generated protocol headers are C with macros.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace chronar {

class WaylandIdleNotifier {
public:
    // `changed(true)` when the seat has had no input for `timeoutMs`, `changed(false)` at the next
    // input. nullptr when the compositor can't be reached within `setupTimeout` or offers no
    // ext_idle_notifier_v1 or no seat. An empty name is libwayland's default display.
    static std::unique_ptr<WaylandIdleNotifier> open(const std::string& displayName, std::uint32_t timeoutMs,
                                                     std::chrono::milliseconds setupTimeout,
                                                     std::function<void(bool idle)> changed);
    ~WaylandIdleNotifier();
    WaylandIdleNotifier(const WaylandIdleNotifier&) = delete;
    WaylandIdleNotifier& operator=(const WaylandIdleNotifier&) = delete;

    // The connection's file descriptor, to watch for reading.
    int fd() const;
    // Reads and handles whatever the compositor has sent, without waiting. False once the
    // connection is broken (the compositor went away); it stays broken.
    bool dispatch();

    // The connection's state, in the source file (its listeners reach it too).
    struct Impl;

private:
    explicit WaylandIdleNotifier(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace chronar
