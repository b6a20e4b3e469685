#include "core/failure.h"

#include <spdlog/spdlog.h>

namespace chronar {

namespace {

// spdlog's default logger, or a silent one when it has been dropped (spdlog::drop_all leaves none).
std::shared_ptr<spdlog::logger> defaultLog() {
    if (auto log = spdlog::default_logger()) {
        return log;
    }
    static const auto silent = std::make_shared<spdlog::logger>("silent");
    return silent;
}

} // namespace

void logIgnoredFailure(std::string_view what, std::string_view reason) {
    defaultLog()->debug("{} failed (ignored): {}", what, reason);
}

FailureStreak::FailureStreak(std::string what, LoggerFn logger) : what_(std::move(what)), logger_(logger) {}

void FailureStreak::failed(std::string_view reason) {
    if (failing_) {
        return;
    }
    failing_ = true;
    const auto log = logger_ ? logger_() : defaultLog();
    log->warn("{} fails: {}", what_, reason);
}

void FailureStreak::succeeded() {
    if (!failing_) {
        return;
    }
    failing_ = false;
    const auto log = logger_ ? logger_() : defaultLog();
    log->info("{} works again", what_);
}

} // namespace chronar
