/*
 * Picks out links of the program's own scheme by their prefix; what follows the colon isn't
 * examined.
 */
#include "shell/deep_links.h"

#include "core/text.h"

#include <cctype>
#include <string>

namespace chronar {

bool isChronarUrl(std::string_view text) {
    const std::string url = trimmed(text);
    const std::string_view scheme = kUrlScheme;
    // The size test makes the index valid: "chronar" alone has 7 characters and fails, "chronar:"
    // has 8 and goes on.
    if (url.size() <= scheme.size() || url[scheme.size()] != ':') {
        return false;
    }
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) {
            return false;
        }
    }
    return true;
}

QStringList linkArguments(const QStringList& arguments) {
    QStringList links;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (isChronarUrl(arguments[i].toStdString())) {
            links << arguments[i];
        }
    }
    return links;
}

} // namespace chronar
