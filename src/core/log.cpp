/*
 * Hands records to spdlog. Log::write looks the logger up by target for each record, so the
 * constant Log objects follow whatever loggers are registered later.
 */
#include "core/log_spdlog.h"

#include <spdlog/spdlog.h>

namespace chronar::log {

namespace {

spdlog::level::level_enum levelOf(Level level) {
    switch (level) {
    case Level::Debug:
        return spdlog::level::debug;
    case Level::Info:
        return spdlog::level::info;
    case Level::Warn:
        return spdlog::level::warn;
    // Error shares the return below, which also gives a level to values outside the enum.
    case Level::Error:
        break;
    }
    return spdlog::level::err;
}

} // namespace

std::shared_ptr<spdlog::logger> loggerOf(Target target) {
    // A log that isn't there (before setupLogging; spdlog::drop_all leaves no default log either)
    // takes records to nowhere.
    static const auto silent = std::make_shared<spdlog::logger>("silent");
    std::shared_ptr<spdlog::logger> logger;
    switch (target) {
    case Target::Shell:
        logger = spdlog::get(kShellTarget);
        break;
    case Target::Ui:
        logger = spdlog::get(kUiTarget);
        break;
    case Target::Standard:
        logger = spdlog::default_logger();
        break;
    }
    return logger ? logger : silent;
}

void Log::write(Level level, fmt::string_view format, fmt::format_args args) const {
    const auto logger = loggerOf(target_);
    const auto spdlogLevel = levelOf(level);
    if (logger->should_log(spdlogLevel)) {
        // The text is formatted here and passed on as a finished string, so braces inside it are
        // not read as placeholders again.
        logger->log(spdlogLevel, fmt::vformat(format, args));
    }
}

} // namespace chronar::log
