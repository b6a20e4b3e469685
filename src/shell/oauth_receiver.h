// The loop-back receiver of the sign-in: a listening socket on 127.0.0.1 per sign-in, a wait for the
// one request the browser sends after the sign-in at the identity provider, and a cancel. All of it
// runs on the GUI thread: a wait sleeps until a connection, the bytes of the request, the cancel or
// the deadline wakes it.
#pragma once

#include "shell/oauth_state.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace chronar {

// The page the browser shows after the redirect.
inline constexpr const char* kOauthAnswerPage =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>Chronar</title></head>"
    "<body style=\"font-family:sans-serif;padding:2rem;text-align:center\">"
    "<h3>Přihlášení dokončeno ✅</h3><p>Tuto kartu můžete zavřít a vrátit se do Chronar.</p></body></html>";

inline constexpr const char* kNoPendingListener = "no pending oauth listener";
inline constexpr const char* kNoPendingFlag = "no pending oauth flag";
inline constexpr const char* kCanceled = "canceled";
inline constexpr const char* kRedirectTimedOut = "Přihlášení vypršelo (nepřišlo přesměrování).";
inline constexpr const char* kInvalidUtf8 = "stream did not contain valid UTF-8";
inline constexpr const char* kRequestLineTooLong = "request line too long";

// The longest request line we read; a browser's redirect is far shorter.
inline constexpr std::size_t kRequestLineLimit = 8192;

// The complete HTTP answer: status line, headers and the page.
std::string oauthAnswer();

// Opens a listening socket on 127.0.0.1 with a port the system picks, records it with a cleared
// cancel flag and gives the port. Throws CommandFailure with the socket's error text.
std::uint16_t oauthListen(OauthState& state);

// A wait taken over from the state: the listening socket, the port's cancel flag and the timing.
struct RedirectWait {
    std::unique_ptr<ListeningSocket> socket;
    std::shared_ptr<CancelFlag> cancel;
    std::chrono::milliseconds timeout{0};
};

// Takes the port's listener out of the state and shares its flag. Throws CommandFailure with
// kNoPendingListener or kNoPendingFlag (closing the listener).
RedirectWait claimRedirectWait(OauthState& state, std::uint16_t port);

struct WaitOutcome {
    bool ok = false;
    std::string text; // the request target, or the failure text
};

// Waits for a connection until the deadline or the cancel; answers the first connection with the page
// and gives its request target. Reading the request line is bounded by the time left and by
// kRequestLineLimit bytes. The listening socket is closed when it ends.
QCoro::Task<WaitOutcome> waitForRedirect(RedirectWait wait);

// Reads the request line from an accepted connection (bounded by the deadline and by
// kRequestLineLimit bytes), answers it with the page unless it is not UTF-8, and closes the
// connection; gives the request target. The part of waitForRedirect that reads what the browser
// sent.
QCoro::Task<WaitOutcome> answerRedirect(int acceptedFd, std::chrono::steady_clock::time_point deadline);

// Drops the port's cancel flag once its wait has ended, unless a newer listen replaced it.
void releaseCancelFlag(OauthState& state, std::uint16_t port, const std::shared_ptr<CancelFlag>& flag);

// Raises the port's cancel flag and closes a listener that no wait has claimed. Never fails.
void oauthCancel(OauthState& state, std::uint16_t port);

} // namespace chronar
