/*
 * Finds ticket numbers in free text and takes the named text out of a chronar link. The two
 * functions are independent: chronarLinkText returns whatever the link names, which need not be a
 * ticket number.
 */
#include "ledger/ticket_link.h"

#include "core/text.h"

#include <cctype>

namespace chronar {

namespace {

constexpr std::string_view kScheme = "chronar:";

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Like a browser's decodeURIComponent: a "%" without two hex digits, or bytes that are not UTF-8,
// make the whole decoding fail.
std::optional<std::string> percentDecoded(std::string_view text) {
    bool malformed = false;
    std::string out = percentDecode(text, false, &malformed);
    if (malformed || !isValidUtf8(out)) {
        return std::nullopt;
    }
    return out;
}

std::string_view schemeRest(std::string_view trimmedUrl) {
    // The caller must have checked the scheme first, since substr throws when the text is shorter
    // than it.
    return trimmedUrl.substr(kScheme.size());
}

bool startsWithScheme(std::string_view url) {
    if (url.size() < kScheme.size()) {
        return false;
    }
    for (std::size_t i = 0; i < kScheme.size(); ++i) {
        // The cast is needed because tolower is undefined for negative char values, which
        // non-ASCII bytes can be.
        if (std::tolower(static_cast<unsigned char>(url[i])) != kScheme[i]) {
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<std::string> extractTicketNumber(std::string_view text) {
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        // The letter need not begin a word: "cat5" gives "T5".
        if ((text[i] == 'T' || text[i] == 't') && isDigit(text[i + 1])) {
            std::size_t end = i + 1;
            while (end < text.size() && isDigit(text[end])) {
                ++end;
            }
            return "T" + std::string(text.substr(i + 1, end - i - 1));
        }
    }
    const std::string bare = trimmed(text);
    if (bare.empty()) {
        return std::nullopt;
    }
    for (char c : bare) {
        if (!isDigit(c)) {
            return std::nullopt;
        }
    }
    return "T" + bare;
}

std::optional<std::string> chronarLinkText(std::string_view url) {
    const std::string whole = trimmed(url);
    if (!startsWithScheme(whole)) {
        return std::nullopt;
    }
    std::string_view rest = schemeRest(whole);
    // A third slash stays and ends the name at once, leaving it empty.
    for (int slash = 0; slash < 2 && !rest.empty() && rest.front() == '/'; ++slash) {
        rest.remove_prefix(1);
    }
    // The cut comes before decoding, so an encoded slash stays part of the name: "a%2Fb" gives
    // "a/b".
    const std::size_t end = rest.find_first_of("/?#");
    const std::string_view raw = rest.substr(0, end);
    const std::string text = trimmed(percentDecoded(raw).value_or(std::string(raw)));
    if (text.empty()) {
        return std::nullopt;
    }
    return text;
}

} // namespace chronar
