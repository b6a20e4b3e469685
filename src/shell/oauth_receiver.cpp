#include "shell/oauth_receiver.h"

#include "shell/command_surface.h"
#include "shell/form_encoding.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

namespace chronar {

namespace {

using Clock = std::chrono::steady_clock;

std::string systemError(int error) {
    return std::strerror(error);
}

bool setNonBlocking(int fd, bool on) {
    const int flags = ::fcntl(fd, F_GETFL, 0);
    if (flags < 0) {
        return false;
    }
    return ::fcntl(fd, F_SETFL, on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK)) == 0;
}

void closeOnExec(int fd) {
    const int flags = ::fcntl(fd, F_GETFD, 0);
    if (flags >= 0) {
        ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    }
}

// A peer that has gone must not kill the program with SIGPIPE.
ssize_t sendNoSignal(int fd, const char* data, std::size_t size) {
#ifdef MSG_NOSIGNAL
    return ::send(fd, data, size, MSG_NOSIGNAL);
#else
    return ::send(fd, data, size, 0);
#endif
}

class Connection {
public:
    explicit Connection(int fd) : fd_(fd) {
#ifdef SO_NOSIGPIPE
        int on = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
#endif
    }
    ~Connection() {
        ::close(fd_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    int fd() const {
        return fd_;
    }

private:
    int fd_;
};

int millisecondsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30));
}

// Reads up to and including the first line feed, or to the end of the stream.
WaitOutcome readRequestLine(int fd, Clock::time_point deadline, std::string& line) {
    std::vector<char> buffer(kRequestLineLimit);
    std::size_t have = 0;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, millisecondsLeft(deadline));
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            return {false, systemError(errno)};
        }
        if (ready == 0) {
            return {false, kRedirectTimedOut};
        }
        const ssize_t n = ::recv(fd, buffer.data() + have, buffer.size() - have, 0);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) {
                continue;
            }
            return {false, systemError(errno)};
        }
        if (n == 0) {
            line.assign(buffer.data(), have);
            return {true, {}};
        }
        const std::size_t before = have;
        have += static_cast<std::size_t>(n);
        for (std::size_t i = before; i < have; ++i) {
            if (buffer[i] == '\n') {
                line.assign(buffer.data(), i + 1);
                return {true, {}};
            }
        }
        if (have == buffer.size()) {
            return {false, kRequestLineTooLong};
        }
    }
}

// The second piece of the line split at runs of white space, or empty.
std::string requestTarget(const std::string& line) {
    auto space = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
    };
    std::size_t i = 0;
    int piece = 0;
    while (i < line.size()) {
        while (i < line.size() && space(line[i])) {
            ++i;
        }
        const std::size_t start = i;
        while (i < line.size() && !space(line[i])) {
            ++i;
        }
        if (i > start && ++piece == 2) {
            return line.substr(start, i - start);
        }
    }
    return {};
}

void writeAll(int fd, const std::string& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        const ssize_t n = sendNoSignal(fd, data.data() + sent, data.size() - sent);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return; // the browser went away; the target is still the result
        }
        sent += static_cast<std::size_t>(n);
    }
}

} // namespace

WaitOutcome answerRedirect(int acceptedFd, std::chrono::steady_clock::time_point deadline) {
    Connection connection(acceptedFd);
    closeOnExec(connection.fd());
    setNonBlocking(connection.fd(), false);
    std::string line;
    WaitOutcome read = readRequestLine(connection.fd(), deadline, line);
    if (!read.ok) {
        return read;
    }
    if (!isValidUtf8(line)) {
        return {false, kInvalidUtf8};
    }
    writeAll(connection.fd(), oauthAnswer());
    // Finish our side first, so the browser gets the page rather than a reset.
    ::shutdown(connection.fd(), SHUT_WR);
    return {true, requestTarget(line)};
}

std::string oauthAnswer() {
    const std::string page = kOauthAnswerPage;
    return "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
           std::to_string(page.size()) + "\r\nConnection: close\r\n\r\n" + page;
}

std::uint16_t oauthListen(OauthState& state) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        throw CommandFailure(systemError(errno));
    }
    auto socket = std::make_unique<ListeningSocket>(fd);
    closeOnExec(fd);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0) {
        throw CommandFailure(systemError(errno));
    }
    socklen_t length = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw CommandFailure(systemError(errno));
    }
    const std::uint16_t port = ntohs(address.sin_port);
    {
        std::lock_guard lock(state.listenersMutex);
        state.listeners[port] = std::move(socket); // a stale socket under that port is closed
    }
    {
        std::lock_guard lock(state.cancelFlagsMutex);
        state.cancelFlags[port] = std::make_shared<std::atomic<bool>>(false);
    }
    return port;
}

RedirectWait claimRedirectWait(OauthState& state, std::uint16_t port) {
    RedirectWait wait;
    {
        std::lock_guard lock(state.listenersMutex);
        auto it = state.listeners.find(port);
        if (it == state.listeners.end()) {
            throw CommandFailure(kNoPendingListener);
        }
        wait.socket = std::move(it->second);
        state.listeners.erase(it);
        wait.timeout = state.redirectTimeout;
        wait.poll = state.pollInterval;
    }
    {
        std::lock_guard lock(state.cancelFlagsMutex);
        auto it = state.cancelFlags.find(port);
        if (it == state.cancelFlags.end()) {
            wait.socket.reset();
            throw CommandFailure(kNoPendingFlag);
        }
        wait.cancel = it->second;
    }
    return wait;
}

WaitOutcome waitForRedirect(RedirectWait wait) {
    const int fd = wait.socket->fd();
    if (!setNonBlocking(fd, true)) {
        return {false, systemError(errno)};
    }
    const auto deadline = Clock::now() + wait.timeout;
    for (;;) {
        if (wait.cancel->load(std::memory_order_relaxed)) {
            return {false, kCanceled};
        }
        const int accepted = ::accept(fd, nullptr, nullptr);
        if (accepted >= 0) {
            return answerRedirect(accepted, deadline);
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
            if (Clock::now() >= deadline) {
                return {false, kRedirectTimedOut};
            }
            std::this_thread::sleep_for(wait.poll);
            continue;
        }
        return {false, systemError(errno)};
    }
}

void releaseCancelFlag(OauthState& state, std::uint16_t port,
                       const std::shared_ptr<std::atomic<bool>>& flag) {
    std::lock_guard lock(state.cancelFlagsMutex);
    auto it = state.cancelFlags.find(port);
    if (it != state.cancelFlags.end() && it->second == flag) {
        state.cancelFlags.erase(it);
    }
}

void oauthCancel(OauthState& state, std::uint16_t port) {
    {
        std::lock_guard lock(state.cancelFlagsMutex);
        if (auto it = state.cancelFlags.find(port); it != state.cancelFlags.end()) {
            it->second->store(true, std::memory_order_relaxed);
        }
    }
    std::unique_ptr<ListeningSocket> unclaimed;
    {
        std::lock_guard lock(state.listenersMutex);
        if (auto it = state.listeners.find(port); it != state.listeners.end()) {
            unclaimed = std::move(it->second);
            state.listeners.erase(it);
        }
    }
}

} // namespace chronar
