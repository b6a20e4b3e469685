// The spdlog loggers behind the log targets of core/log.h, for the code that sets the log up, flushes
// it or hands a logger on.
#pragma once

#include "core/log.h"

#include <spdlog/logger.h>

#include <memory>

namespace chronar::log {

// The logger a target writes to now; a silent one while there is none.
std::shared_ptr<spdlog::logger> loggerOf(Target target);

} // namespace chronar::log
