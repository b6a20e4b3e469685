// A scheduler on virtual time: timers fire only when the test advances the clock, which also
// moves the ledger's clock, so debounces and periodic saves can be checked exactly.
#pragma once

#include "ledger/clock.h"
#include "ledger/scheduler.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>

namespace chronar::test {

class FakeScheduler final : public Scheduler {
public:
    explicit FakeScheduler(std::int64_t startMs) : clock_(startMs), now_(startMs) {}

    Id after(int ms, std::function<void()> fn) override { return add(ms, 0, std::move(fn)); }
    Id every(int ms, std::function<void()> fn) override { return add(ms, ms, std::move(fn)); }
    void cancel(Id id) override { timers_.erase(id); }

    std::int64_t now() const { return now_; }
    std::size_t pending() const { return timers_.size(); }

    // Moves time forward, firing every timer that falls due, in due order.
    void advance(std::int64_t ms) {
        const std::int64_t target = now_ + ms;
        for (;;) {
            auto next = std::min_element(timers_.begin(), timers_.end(), [](const auto& a, const auto& b) {
                return a.second.due < b.second.due;
            });
            if (next == timers_.end() || next->second.due > target) {
                break;
            }
            now_ = next->second.due;
            clock_.setNow(now_);
            auto fn = next->second.fn;
            if (next->second.period > 0) {
                next->second.due += next->second.period;
            } else {
                timers_.erase(next);
            }
            fn();
        }
        now_ = target;
        clock_.setNow(now_);
    }

private:
    struct Timer {
        std::int64_t due;
        std::int64_t period;
        std::function<void()> fn;
    };
    Id add(int ms, std::int64_t period, std::function<void()> fn) {
        const Id id = next_++;
        timers_[id] = {now_ + ms, period, std::move(fn)};
        return id;
    }

    ScopedFakeClock clock_;
    std::int64_t now_;
    Id next_ = 1;
    std::map<Id, Timer> timers_;
};

} // namespace chronar::test
