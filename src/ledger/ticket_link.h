// Ticket numbers in free text and in chronar:// links, shared by the add window's number field and
// the links that open the program.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace chronar {

// The ticket number a text names: "T" and the digits of the first "T" or "t" followed directly by
// decimal digits; else, when the trimmed text is digits only, "T" and those digits; else none.
// "viz t123 a T456" gives "T123", " 4711 " gives "T4711".
std::optional<std::string> extractTicketNumber(std::string_view text);

// What a chronar link names: the characters after "chronar:" (any case, after trimming the URL) and
// up to two slashes, up to the first "/", "?" or "#", percent-decoded (kept as it is when that
// fails) and trimmed. None when the URL is not such a link or names nothing.
// "chronar://T12345?x=1" gives "T12345"; "chronar:///T1" gives none.
std::optional<std::string> chronarLinkText(std::string_view url);

} // namespace chronar
