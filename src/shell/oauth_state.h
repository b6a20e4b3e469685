// The shared state of the sign-in's loop-back receiver: one record for the whole program, created
// empty at start-up. Each map has its own lock and no operation holds both at once.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace chronar {

// A listening socket on the loop-back interface, kept as its native descriptor so that a wait on a
// worker thread can take it over; closed when the last owner lets it go.
class ListeningSocket {
public:
    explicit ListeningSocket(int fd) : fd_(fd) {}
    ~ListeningSocket();
    ListeningSocket(const ListeningSocket&) = delete;
    ListeningSocket& operator=(const ListeningSocket&) = delete;

    int fd() const { return fd_; }
    // Hands the descriptor over; the socket no longer closes it.
    int release();

private:
    int fd_;
};

struct OauthState {
    // port → listening socket, from "oauth_listen" until a wait takes it or a cancel closes it.
    std::mutex listenersMutex;
    std::map<std::uint16_t, std::unique_ptr<ListeningSocket>> listeners;

    // port → cancel flag shared with the running wait; only the flag itself crosses threads, so
    // relaxed atomics suffice.
    std::mutex cancelFlagsMutex;
    std::map<std::uint16_t, std::shared_ptr<std::atomic<bool>>> cancelFlags;

    // How long a wait gives the browser, and how often it looks for a connection and the cancel
    // flag. Fixed for the program; tests shorten them before the first wait.
    std::chrono::milliseconds redirectTimeout{120000};
    std::chrono::milliseconds pollInterval{150};
};

} // namespace chronar
