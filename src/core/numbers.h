// Conversions of unchecked doubles to integers. A plain cast is undefined for NaN, infinity and
// values out of range; these say "no" instead.
#pragma once

#include <cstdint>
#include <optional>

namespace chronar {

// The value cut towards zero, when it is finite and the result fits an int64.
std::optional<std::int64_t> truncateToInt64(double value);

// Whether the value is a whole number within [low, high].
bool isWholeWithin(double value, std::int64_t low, std::int64_t high);

} // namespace chronar
