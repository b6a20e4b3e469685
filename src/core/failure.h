// Background work (placement, window operations, detached commands) swallows its failures: the
// next trigger repairs what one failed. They still go to the log, at debug level, under the name
// of the work that failed.
#pragma once

#include "core/log.h"

#include <exception>
#include <string>
#include <string_view>
#include <utility>

namespace chronar {

void logIgnoredFailure(std::string_view what, std::string_view reason);

// Runs `step`; a failure is logged at debug level and goes no further.
template <class Step> void ignoreFailure(std::string_view what, Step&& step) noexcept {
    try {
        std::forward<Step>(step)();
    } catch (const std::exception& e) {
        logIgnoredFailure(what, e.what());
    } catch (...) {
        logIgnoredFailure(what, "unknown failure");
    }
}

// Work that is retried on a timer (a save every few seconds) would fill the log if each failure
// were written. A streak logs a warning when the work starts failing and one line when it works
// again; the failures in between are not written.
class FailureStreak {
public:
    // `what` names the work in both lines ("saving the state file"), which go to `log`.
    explicit FailureStreak(std::string what, log::Log log = log::standard);

    void failed(std::string_view reason);
    void succeeded();
    bool failing() const { return failing_; }

private:
    std::string what_;
    log::Log log_;
    bool failing_ = false;
};

} // namespace chronar
