/*
 * Carries SIGTERM and SIGINT out of signal context into the event loop, where ordinary code may
 * run. The constructor sets up the pipe, then its listener, then the handlers. The state is
 * process-wide because a signal handler gets no object to work on.
 */
#include "shell/signal_quit.h"

#include "core/log.h"
#include "shell/services.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace chronar {

namespace {

int pipeFds[2] = {-1, -1};
struct sigaction previousTerm {};
struct sigaction previousInt {};

// Calls only write(), which is async-signal-safe. errno is put back because the interrupted code
// may be about to read it.
extern "C" void onQuitSignal(int signal) {
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] auto ignored = ::write(pipeFds[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

SignalQuit::SignalQuit(QObject* parent) : QObject(parent) {
    if (pipeFds[0] >= 0) {
        throw std::logic_error("SignalQuit is already installed");
    }
    // pipe and fcntl rather than pipe2, which macOS lacks.
    if (::pipe(pipeFds) != 0) {
        throw std::runtime_error("can't create the signal pipe");
    }
    // Non-blocking at both ends: a full pipe can't hang the handler, and the loop in onSignal()
    // stops once the pipe is empty.
    for (const int fd : pipeFds) {
        const int status = ::fcntl(fd, F_GETFL);
        if (status < 0 || ::fcntl(fd, F_SETFL, status | O_NONBLOCK) != 0 ||
            ::fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) {
            ::close(pipeFds[0]);
            ::close(pipeFds[1]);
            pipeFds[0] = pipeFds[1] = -1;
            throw std::runtime_error("can't set up the signal pipe");
        }
    }
    notifier_ = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SignalQuit::onSignal);

    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, &previousTerm);
    ::sigaction(SIGINT, &action, &previousInt);
}

// The handlers go back first, so that no signal writes into a closed pipe.
SignalQuit::~SignalQuit() {
    ::sigaction(SIGTERM, &previousTerm, nullptr);
    ::sigaction(SIGINT, &previousInt, nullptr);
    delete notifier_;
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    pipeFds[0] = pipeFds[1] = -1;
}

// Several waiting signals make one quit; after SIGINT (2) and then SIGTERM (15), the log names
// SIGTERM.
void SignalQuit::onSignal() {
    unsigned char byte = 0;
    int last = 0;
    while (::read(pipeFds[0], &byte, 1) == 1) {
        last = byte;
    }
    log::shell.info("received {}, quitting", last == SIGINT ? "SIGINT" : "SIGTERM");
    requestQuit();
}

} // namespace chronar
