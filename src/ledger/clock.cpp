/*
 * Serves the current time through one atomic override: nowMs returns the stored fake value when
 * one is set and the system clock otherwise, while msSinceStart measures from a steady time point
 * taken at static initialisation. ScopedFakeClock swaps the override in and out, so nested fakes
 * must end in reverse order of creation.
 */
#include "ledger/clock.h"

#include <atomic>
#include <chrono>
#include <limits>

namespace chronar {

namespace {

// A sentinel instead of a pointer keeps the fake readable from any thread without locks.
constexpr std::int64_t kRealClock = std::numeric_limits<std::int64_t>::min();
std::atomic<std::int64_t> gFakeNow{kRealClock};

const std::chrono::steady_clock::time_point gProcessStart = std::chrono::steady_clock::now();

} // namespace

std::int64_t nowMs() {
    const std::int64_t fake = gFakeNow.load(std::memory_order_relaxed);
    if (fake != kRealClock)
        return fake;
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::int64_t msSinceStart() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now() - gProcessStart).count();
}

// The outermost fake receives the sentinel as its previous value, so storing that value back
// returns nowMs to the system clock.
ScopedFakeClock::ScopedFakeClock(std::int64_t startMs) : previous_(gFakeNow.exchange(startMs)) {}

ScopedFakeClock::~ScopedFakeClock() {
    gFakeNow.store(previous_);
}

void ScopedFakeClock::setNow(std::int64_t ms) {
    gFakeNow.store(ms);
}

void ScopedFakeClock::advance(std::int64_t ms) {
    gFakeNow.fetch_add(ms);
}

std::int64_t ScopedFakeClock::now() const {
    return gFakeNow.load();
}

} // namespace chronar
