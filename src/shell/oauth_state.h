// The shared state of the sign-in's loop-back receiver: one record for the whole program, created
// empty at start-up and used on the GUI thread. Each map has its own lock and no operation holds
// both at once.
#pragma once

#include <QObject>
#include <QTcpServer>

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

namespace chronar {

// A listening socket on the loop-back interface. The connections it accepts are kept as native
// descriptors until a wait takes them: a browser may end its side of the connection before it reads
// the answer, and a QTcpSocket can't answer then (it closes altogether at the end of what it reads).
// Closes what nobody took when it goes.
class ListeningSocket : public QTcpServer {
    Q_OBJECT
public:
    using QTcpServer::QTcpServer;
    ~ListeningSocket() override;

    int fd() const { return static_cast<int>(socketDescriptor()); }
    // The oldest connection not taken yet, or -1; the taker closes it.
    int takeConnection();

Q_SIGNALS:
    // A connection came and waits to be taken.
    void connectionWaiting();

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    std::deque<int> accepted_;
};

// The cancel flag of a port, shared by "oauth_cancel" and the wait on that port, which it wakes.
class CancelFlag : public QObject {
    Q_OBJECT
public:
    bool load() const { return up_; }
    void raise();

Q_SIGNALS:
    void raised();

private:
    bool up_ = false;
};

struct OauthState {
    // port → listening socket, from "oauth_listen" until a wait takes it or a cancel closes it.
    std::mutex listenersMutex;
    std::map<std::uint16_t, std::unique_ptr<ListeningSocket>> listeners;

    // port → cancel flag shared with the running wait.
    std::mutex cancelFlagsMutex;
    std::map<std::uint16_t, std::shared_ptr<CancelFlag>> cancelFlags;

    // How long a wait gives the browser. Fixed for the program; tests shorten it before the first
    // wait.
    std::chrono::milliseconds redirectTimeout{120000};
    // Not read: a wait wakes when something happens instead of looking every so often. Callers
    // that still set it change nothing.
    std::chrono::milliseconds pollInterval{150};
};

} // namespace chronar
