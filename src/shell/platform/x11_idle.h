// Idle time from the X11 screen-saver extension, on a connection of its own. The probe reads it once
// a second and must not wait for the X server: each reading takes the answer to the request sent
// at the reading before (a second old by then) and sends the next request.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace chronar {

class X11IdleReader {
public:
    // nullptr when the display can't be opened or has no screen-saver extension.
    static std::unique_ptr<X11IdleReader> open(const std::string& displayName);
    ~X11IdleReader();
    X11IdleReader(const X11IdleReader&) = delete;
    X11IdleReader& operator=(const X11IdleReader&) = delete;

    // Milliseconds since the last keyboard or mouse input, as of the previous call (the first call
    // waits for its answer); nullopt when the server doesn't answer.
    std::optional<std::uint64_t> idleMs();

private:
    struct Impl;
    explicit X11IdleReader(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace chronar
