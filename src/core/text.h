// UTF-8 and plain-text helpers shared by every layer.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace chronar {

// The length of the well-formed UTF-8 sequence at bytes[at], or 0 when the bytes there are not one
// (overlong forms, surrogates, code points past U+10FFFF and cut-off sequences are not).
std::size_t utf8SequenceLength(std::string_view bytes, std::size_t at);

// Whether all of the bytes are well-formed UTF-8.
bool isValidUtf8(std::string_view bytes);

// The text without leading and trailing white space: ASCII white space, the Unicode spaces and
// separators, and the byte order mark.
std::string trimmed(std::string_view text);

// Percent-decoding of a URL's text; "+" is a space when `plusIsSpace` (form-encoded text). A "%"
// without two hex digits after it stays as it stands, and sets `malformed` when one is given.
std::string percentDecode(std::string_view text, bool plusIsSpace, bool* malformed = nullptr);

} // namespace chronar
