// The one clock the ledger core reads "now" from, and a fake of it for tests.
#pragma once

#include <cstdint>

namespace chronar {

// Current time in epoch milliseconds: the system clock, unless a ScopedFakeClock is alive.
std::int64_t nowMs();

// Milliseconds since this process started (monotonic; not affected by the fake clock).
std::int64_t msSinceStart();

// Replaces the clock for its lifetime, so tests can move time and cross midnight.
// Nested fakes restore the previous one when they end.
class ScopedFakeClock {
public:
    explicit ScopedFakeClock(std::int64_t startMs);
    ~ScopedFakeClock();
    ScopedFakeClock(const ScopedFakeClock&) = delete;
    ScopedFakeClock& operator=(const ScopedFakeClock&) = delete;

    void setNow(std::int64_t ms);
    void advance(std::int64_t ms);
    std::int64_t now() const;

private:
    std::int64_t previous_;
};

} // namespace chronar
