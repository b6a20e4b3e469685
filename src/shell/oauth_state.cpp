/*
 * Queues accepted descriptors in order of arrival and announces changes by signal. Both signals
 * are sent after the state has changed, so a woken wait finds it.
 */
#include "shell/oauth_state.h"

#include <unistd.h>

namespace chronar {

ListeningSocket::~ListeningSocket() {
    for (const int fd : accepted_) {
        ::close(fd);
    }
}

int ListeningSocket::takeConnection() {
    if (accepted_.empty()) {
        return -1;
    }
    const int fd = accepted_.front();
    accepted_.pop_front();
    return fd;
}

void ListeningSocket::incomingConnection(qintptr descriptor) {
    // The base class isn't called, so no QTcpSocket is made for the descriptor.
    accepted_.push_back(static_cast<int>(descriptor));
    Q_EMIT connectionWaiting();
}

void CancelFlag::raise() {
    up_ = true;
    Q_EMIT raised();
}

} // namespace chronar
