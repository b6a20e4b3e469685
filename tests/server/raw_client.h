// A bare TCP client on its own thread, for talking to the loop-back receiver byte by byte.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <future>
#include <optional>
#include <string>
#include <thread>

namespace chronar::test {

// Connects to 127.0.0.1:port; -1 when the connection is refused.
inline int connectLoopback(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

struct RawExchange {
    bool connected = false;
    std::string answer; // everything the server wrote before closing
};

enum class AfterSending {
    CloseWriting, // half-close: the server sees the end of the stream
    KeepOpen,     // stay silent with the connection open until the server closes it
};

// Sends the bytes and reads until the server closes the connection.
inline std::future<RawExchange> exchangeRaw(std::uint16_t port, std::string bytes,
                                            AfterSending after = AfterSending::KeepOpen) {
    return std::async(std::launch::async, [port, bytes, after] {
        RawExchange result;
        const int fd = connectLoopback(port);
        if (fd < 0) {
            return result;
        }
        result.connected = true;
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) {
                break;
            }
            sent += static_cast<std::size_t>(n);
        }
        if (after == AfterSending::CloseWriting) {
            ::shutdown(fd, SHUT_WR);
        }
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                break;
            }
            result.answer.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(fd);
        return result;
    });
}

} // namespace chronar::test
