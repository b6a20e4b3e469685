// Background work (placement, window operations, detached commands) swallows its failures: the
// next trigger repairs what one failed. They still go to the log, at debug level, under the name
// of the work that failed.
#pragma once

#include <exception>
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

} // namespace chronar
