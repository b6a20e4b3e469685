#include "shell/oauth_state.h"

#include <unistd.h>
#include <utility>

namespace chronar {

ListeningSocket::~ListeningSocket() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

int ListeningSocket::release() {
    return std::exchange(fd_, -1);
}

} // namespace chronar
