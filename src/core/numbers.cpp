/*
 * Checks a double's range before casting it, and builds the whole-number test on that conversion.
 */
#include "core/numbers.h"

#include <cmath>

namespace chronar {

std::optional<std::int64_t> truncateToInt64(double value) {
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    const double cut = std::trunc(value);
    // 2^63 is exact as a double; everything in [-2^63, 2^63) converts without overflow.
    constexpr double kLimit = 9223372036854775808.0;
    // The bounds differ because -2^63 fits an int64 and 2^63 does not.
    if (cut < -kLimit || cut >= kLimit) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(cut);
}

bool isWholeWithin(double value, std::int64_t low, std::int64_t high) {
    const auto whole = truncateToInt64(value);
    // 2.5 is cut to 2, which no longer equals 2.5.
    return whole && static_cast<double>(*whole) == value && *whole >= low && *whole <= high;
}

} // namespace chronar
