/*
 * Takes a sign-in from listening to the request target. oauthListen files a socket and a flag
 * under a port, claimRedirectWait hands them to waitForRedirect, answerRedirect reads and answers
 * the connection, and releaseCancelFlag clears up; oauthCancel may come in between. The waits are
 * loops that test their conditions and then sleep on a Wake, so a wake-up only means "look again".
 * One deadline, set when the wait starts, covers both accepting and reading.
 */
#include "shell/oauth_receiver.h"

#include "shell/command_surface.h"
#include "shell/form_encoding.h"

#include <QCoro/QCoroTimer>
#include <QHostAddress>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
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

// Keeps programs started while the connection is open from inheriting its descriptor.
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
    // Without the flag, the SO_NOSIGPIPE option set in Connection does this job where the platform
    // has it.
    return ::send(fd, data, size, 0);
#endif
}

// Owns an accepted descriptor and closes it on every way out of the coroutine. Not copyable, since
// a second owner would close the same number twice.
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

// The result is rounded down to whole milliseconds and never negative. The cap of 1 << 30, about
// 12 days, keeps the cast to int in range.
int millisecondsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30));
}

// The end of a wait: a single-shot timer at the deadline that fires at once when one of the signals
// it is put on comes first.
class Wake {
public:
    explicit Wake(Clock::time_point deadline) {
        timer_.setSingleShot(true);
        timer_.start(millisecondsLeft(deadline));
    }
    template <class Sender, class Signal> void on(const Sender* sender, Signal signal) {
        // Restarting with 0 makes the timer fire from the event loop, not inside the signal. The
        // timer is also the connection's context, so the connection ends with the Wake.
        QObject::connect(sender, signal, &timer_, [this] { timer_.start(0); });
    }
    QTimer& timer() { return timer_; }

private:
    QTimer timer_;
};

// Reads up to and including the first line feed, or to the end of the stream; gives the line.
QCoro::Task<WaitOutcome> readRequestLine(int fd, Clock::time_point deadline) {
    std::vector<char> buffer(kRequestLineLimit);
    std::size_t have = 0;
    QSocketNotifier readable(fd, QSocketNotifier::Read);
    for (;;) {
        // The descriptor itself is blocking; MSG_DONTWAIT makes just this read return at once, so
        // the GUI thread doesn't stall.
        const ssize_t n = ::recv(fd, buffer.data() + have, buffer.size() - have, MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                co_return WaitOutcome{false, systemError(errno)};
            }
            // Tested only when no bytes are waiting, so data that has already arrived is still
            // read.
            if (Clock::now() >= deadline) {
                co_return WaitOutcome{false, kRedirectTimedOut};
            }
            Wake wake(deadline);
            wake.on(&readable, &QSocketNotifier::activated);
            co_await wake.timer();
            continue;
        }
        // Means the end of the stream: a full buffer returns below, so the size asked for is never
        // 0. What came so far counts as the line, even if empty.
        if (n == 0) {
            co_return WaitOutcome{true, std::string(buffer.data(), have)};
        }
        const std::size_t before = have;
        have += static_cast<std::size_t>(n);
        // Only the new bytes are searched, as the earlier ones held no line feed.
        for (std::size_t i = before; i < have; ++i) {
            if (buffer[i] == '\n') {
                co_return WaitOutcome{true, std::string(buffer.data(), i + 1)};
            }
        }
        // Checked after the search, so a line whose line feed is the very last byte of the buffer
        // is still accepted.
        if (have == buffer.size()) {
            co_return WaitOutcome{false, kRequestLineTooLong};
        }
    }
}

// The second piece of the line split at runs of white space, or empty.
std::string requestTarget(const std::string& line) {
    // "GET /cb?code=7 HTTP/1.1\r\n" gives "/cb?code=7"; a line with a single piece, such as
    // "GET\r\n", gives an empty text.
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
        // send may take only part of the data, so the loop goes on from what was sent.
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

// Takes over the descriptor at once, so it is closed on failure as well. A failed read or invalid
// UTF-8 ends without an answer being sent.
QCoro::Task<WaitOutcome> answerRedirect(int acceptedFd, std::chrono::steady_clock::time_point deadline) {
    Connection connection(acceptedFd);
    closeOnExec(connection.fd());
    // writeAll takes any error but EINTR as a browser that has gone; on a non-blocking descriptor
    // a full send buffer would look the same.
    setNonBlocking(connection.fd(), false);
    const WaitOutcome read = co_await readRequestLine(connection.fd(), deadline);
    if (!read.ok) {
        co_return read;
    }
    if (!isValidUtf8(read.text)) {
        co_return WaitOutcome{false, kInvalidUtf8};
    }
    writeAll(connection.fd(), oauthAnswer());
    // Finish our side first, so the browser gets the page rather than a reset.
    ::shutdown(connection.fd(), SHUT_WR);
    co_return WaitOutcome{true, requestTarget(read.text)};
}

std::string oauthAnswer() {
    const std::string page = kOauthAnswerPage;
    // size() counts bytes, as Content-Length requires; the page has characters of more than one
    // byte in UTF-8.
    return "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
           std::to_string(page.size()) + "\r\nConnection: close\r\n\r\n" + page;
}

std::uint16_t oauthListen(OauthState& state) {
    auto socket = std::make_unique<ListeningSocket>();
    if (!socket->listen(QHostAddress::LocalHost, 0)) {
        throw CommandFailure(socket->errorString().toStdString());
    }
    const std::uint16_t port = socket->serverPort();
    {
        std::lock_guard lock(state.listenersMutex);
        state.listeners[port] = std::move(socket); // a stale socket under that port is closed
    }
    {
        std::lock_guard lock(state.cancelFlagsMutex);
        // A new flag rather than a lowered old one: a wait still running under the same port
        // number keeps its own.
        state.cancelFlags[port] = std::make_shared<CancelFlag>();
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
        // Taking the socket out lets only one wait have it; a second claim for the port fails
        // above.
        wait.socket = std::move(it->second);
        state.listeners.erase(it);
        wait.timeout = state.redirectTimeout;
    }
    {
        std::lock_guard lock(state.cancelFlagsMutex);
        auto it = state.cancelFlags.find(port);
        if (it == state.cancelFlags.end()) {
            wait.socket.reset();
            throw CommandFailure(kNoPendingFlag);
        }
        // Shared, not removed, so that oauthCancel still finds the flag while the wait runs.
        wait.cancel = it->second;
    }
    return wait;
}

QCoro::Task<WaitOutcome> waitForRedirect(RedirectWait wait) {
    const auto deadline = Clock::now() + wait.timeout;
    std::string acceptFailure;
    QObject::connect(wait.socket.get(), &QTcpServer::acceptError, wait.socket.get(),
                     [&] { acceptFailure = wait.socket->errorString().toStdString(); });
    for (;;) {
        // The order decides ties: a cancel wins over a waiting connection, and a connection wins
        // over an accept error or a deadline that has just passed.
        if (wait.cancel->load()) {
            co_return WaitOutcome{false, kCanceled};
        }
        if (const int accepted = wait.socket->takeConnection(); accepted >= 0) {
            co_return co_await answerRedirect(accepted, deadline);
        }
        if (!acceptFailure.empty()) {
            co_return WaitOutcome{false, acceptFailure};
        }
        if (Clock::now() >= deadline) {
            co_return WaitOutcome{false, kRedirectTimedOut};
        }
        // Made anew each round, with the time still left; its connections to the socket and the
        // flag go with it at the end of the round.
        Wake wake(deadline);
        wake.on(wait.socket.get(), &ListeningSocket::connectionWaiting);
        wake.on(wait.socket.get(), &QTcpServer::acceptError);
        wake.on(wait.cancel.get(), &CancelFlag::raised);
        co_await wake.timer();
    }
}

void releaseCancelFlag(OauthState& state, std::uint16_t port, const std::shared_ptr<CancelFlag>& flag) {
    std::lock_guard lock(state.cancelFlagsMutex);
    auto it = state.cancelFlags.find(port);
    // Compares the pointers, not the state of the flags.
    if (it != state.cancelFlags.end() && it->second == flag) {
        state.cancelFlags.erase(it);
    }
}

void oauthCancel(OauthState& state, std::uint16_t port) {
    {
        std::lock_guard lock(state.cancelFlagsMutex);
        if (auto it = state.cancelFlags.find(port); it != state.cancelFlags.end()) {
            // Raised under the lock, which works because the wait resumes later from its timer.
            // Resuming it right here would reach releaseCancelFlag, which locks the same mutex.
            it->second->raise();
        }
    }
    // Declared outside the locked block, so the socket is closed after the mutex is released.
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
