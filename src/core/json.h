// The JSON value every layer passes around, and forgiving readers of its fields: each gives the
// field when it is there with the right type, and nothing (or the fall-back) otherwise.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace chronar {

// Ordered: the key order of stored records is part of their format.
using Json = nlohmann::ordered_json;

// The member `key` of an object; null when `object` is not an object or has no such member.
const Json* jsonMember(const Json& object, std::string_view key);

std::optional<std::string> textField(const Json& object, std::string_view key);
// Any JSON number (whole or not). A number too large for a double reads as infinity.
std::optional<double> numberField(const Json& object, std::string_view key);
std::optional<bool> boolField(const Json& object, std::string_view key);
// A whole number that fits: integers as they are, fractions cut towards zero; nothing for
// infinity, NaN and anything out of range.
std::optional<std::int64_t> integerField(const Json& object, std::string_view key);

std::string textOr(const Json& object, std::string_view key, std::string fallback = {});
double numberOr(const Json& object, std::string_view key, double fallback);
bool boolOr(const Json& object, std::string_view key, bool fallback = false);

// A JSON number as a whole number, the same way as integerField.
std::optional<std::int64_t> jsonInteger(const Json& value);

} // namespace chronar
