#include "core/failure.h"

#include <spdlog/spdlog.h>

namespace chronar {

void logIgnoredFailure(std::string_view what, std::string_view reason) {
    spdlog::debug("{} failed (ignored): {}", what, reason);
}

} // namespace chronar
