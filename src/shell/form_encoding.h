// Text codings shared by the sign-in's two halves: form encoding (application/x-www-form-urlencoded,
// as browsers write it), URL component encoding, and a UTF-8 check. Header only, no Qt.
#pragma once

#include "core/text.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace chronar {

using FormPairs = std::vector<std::pair<std::string, std::string>>;

namespace coding_detail {

inline bool isAsciiAlnum(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

inline void appendPercent(std::string& out, unsigned char c) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 0x0F];
}

} // namespace coding_detail

// One name or value of a form: letters, digits and * - . _ stay, a space becomes "+", every other
// byte of the UTF-8 text is percent-encoded.
inline std::string formEncodeComponent(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 3);
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (coding_detail::isAsciiAlnum(c) || c == '*' || c == '-' || c == '.' || c == '_') {
            out += ch;
        } else if (c == ' ') {
            out += '+';
        } else {
            coding_detail::appendPercent(out, c);
        }
    }
    return out;
}

// "name=value&name=value" in the given order.
inline std::string formEncode(const FormPairs& pairs) {
    std::string out;
    for (const auto& [name, value] : pairs) {
        if (!out.empty()) {
            out += '&';
        }
        out += formEncodeComponent(name);
        out += '=';
        out += formEncodeComponent(value);
    }
    return out;
}

// Reads form-encoded pairs; a piece without "=" is a name with an empty value, empty pieces are
// skipped. "+" is a space.
inline FormPairs formDecode(std::string_view query) {
    FormPairs pairs;
    std::size_t start = 0;
    while (start <= query.size()) {
        std::size_t end = query.find('&', start);
        if (end == std::string_view::npos) {
            end = query.size();
        }
        const std::string_view piece = query.substr(start, end - start);
        if (!piece.empty()) {
            const std::size_t eq = piece.find('=');
            if (eq == std::string_view::npos) {
                pairs.emplace_back(percentDecode(piece, true), std::string());
            } else {
                pairs.emplace_back(percentDecode(piece.substr(0, eq), true),
                                   percentDecode(piece.substr(eq + 1), true));
            }
        }
        start = end + 1;
    }
    return pairs;
}

// The value of the first pair with that name, or nullptr.
inline const std::string* formValue(const FormPairs& pairs, std::string_view name) {
    for (const auto& pair : pairs) {
        if (pair.first == name) {
            return &pair.second;
        }
    }
    return nullptr;
}

// One URL component: letters, digits and - _ . ! ~ * ' ( ) stay, every other byte of the UTF-8 text
// is percent-encoded (so "/" and " " can't split or break a path segment).
inline std::string encodeUriComponent(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 3);
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (coding_detail::isAsciiAlnum(c) || c == '-' || c == '_' || c == '.' || c == '!' || c == '~' ||
            c == '*' || c == '\'' || c == '(' || c == ')') {
            out += ch;
        } else {
            coding_detail::appendPercent(out, c);
        }
    }
    return out;
}

} // namespace chronar
