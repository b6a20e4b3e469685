/*
 * Ignored failures go to the standard log at debug level; a streak writes only when failing_
 * flips.
 */
#include "core/failure.h"

namespace chronar {

void logIgnoredFailure(std::string_view what, std::string_view reason) {
    log::standard.debug("{} failed (ignored): {}", what, reason);
}

FailureStreak::FailureStreak(std::string what, log::Log log) : what_(std::move(what)), log_(log) {}

void FailureStreak::failed(std::string_view reason) {
    // Later reasons are dropped, even different ones, until succeeded() resets the flag.
    if (failing_) {
        return;
    }
    failing_ = true;
    log_.warn("{} fails: {}", what_, reason);
}

void FailureStreak::succeeded() {
    if (!failing_) {
        return;
    }
    failing_ = false;
    log_.info("{} works again", what_);
}

} // namespace chronar
