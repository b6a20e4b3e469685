// A Wayland compositor stand-in that offers a seat and ext_idle_notifier_v1 and nothing else, so a
// test says when the user is idle. It runs on the thread that creates it, driven by that thread's
// Qt event loop, and listens on a socket in a directory of its own.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <string>

namespace chronar::test {

class FakeCompositor {
public:
    FakeCompositor();
    ~FakeCompositor();
    FakeCompositor(const FakeCompositor&) = delete;
    FakeCompositor& operator=(const FakeCompositor&) = delete;

    bool ok() const;
    const std::string& error() const;
    // An absolute path: what a client passes as the display's name.
    QString socketPath() const;

    // Idle notifications the clients asked for, and the timeout of the last one.
    int notifications() const;
    std::uint32_t lastTimeoutMs() const;

    // Sends "idled" (true) or "resumed" (false) to every notification.
    void setIdle(bool idle);
    // Goes away: every client's connection ends.
    void stop();

    struct State;

private:
    std::unique_ptr<State> state_;
};

} // namespace chronar::test
