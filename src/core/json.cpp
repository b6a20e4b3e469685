/*
 * Reads fields out of JSON values without throwing when the shape is wrong. The typed readers find
 * the member through jsonMember and check its type before calling get; the fallback forms replace
 * their nullopt with a given value. A member that is null counts as one of the wrong type.
 */
#include "core/json.h"

#include "core/numbers.h"

#include <limits>

namespace chronar {

const Json* jsonMember(const Json& object, std::string_view key) {
    if (!object.is_object()) {
        return nullptr;
    }
    const auto it = object.find(key);
    // Points into object, so it holds only while object lives and stays unchanged.
    return it == object.end() ? nullptr : &*it;
}

std::optional<std::string> textField(const Json& object, std::string_view key) {
    const Json* v = jsonMember(object, key);
    if (v && v->is_string()) {
        return v->get<std::string>();
    }
    return std::nullopt;
}

std::optional<double> numberField(const Json& object, std::string_view key) {
    const Json* v = jsonMember(object, key);
    if (v && v->is_number()) {
        return v->get<double>();
    }
    return std::nullopt;
}

std::optional<bool> boolField(const Json& object, std::string_view key) {
    const Json* v = jsonMember(object, key);
    if (v && v->is_boolean()) {
        return v->get<bool>();
    }
    return std::nullopt;
}

std::optional<std::int64_t> jsonInteger(const Json& value) {
    // Unsigned comes first because is_number_integer is true for unsigned values too; 2^63 would
    // then turn negative instead of being refused.
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(u);
    }
    if (value.is_number_integer()) {
        return value.get<std::int64_t>();
    }
    if (value.is_number_float()) {
        // -2.7 gives -2; 1e300 gives nullopt.
        return truncateToInt64(value.get<double>());
    }
    return std::nullopt;
}

std::optional<std::int64_t> integerField(const Json& object, std::string_view key) {
    const Json* v = jsonMember(object, key);
    return v ? jsonInteger(*v) : std::nullopt;
}

std::string textOr(const Json& object, std::string_view key, std::string fallback) {
    auto value = textField(object, key);
    return value ? std::move(*value) : std::move(fallback);
}

double numberOr(const Json& object, std::string_view key, double fallback) {
    return numberField(object, key).value_or(fallback);
}

bool boolOr(const Json& object, std::string_view key, bool fallback) {
    return boolField(object, key).value_or(fallback);
}

} // namespace chronar
