// Deep-link text: what a chronar: link names, from any text a desktop hands over. A link that names
// something is one the program takes as its own, whatever the case of its scheme and the space
// around it; what it names is trimmed and never empty; and the arguments filter agrees.
#include "core/text.h"
#include "fuzz_check.h"
#include "ledger/ticket_link.h"
#include "shell/deep_links.h"

#include <cctype>
#include <cstdint>
#include <string>

using namespace chronar;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string url(reinterpret_cast<const char*>(data), size);
    const auto named = chronarLinkText(url);
    const bool own = isChronarUrl(url);
    if (named) {
        FUZZ_CHECK(own, "%s names %s but is not a chronar link", url.c_str(), named->c_str());
        FUZZ_CHECK(!named->empty() && trimmed(*named) == *named, "named: [%s]", named->c_str());
    }
    FUZZ_CHECK(chronarLinkText(trimmed(url)) == named, "%s", url.c_str());
    FUZZ_CHECK(isChronarUrl(trimmed(url)) == own, "%s", url.c_str());
    if (own) {
        std::string upper = trimmed(url);
        for (std::size_t i = 0; i < 7; ++i) {
            upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(upper[i])));
        }
        FUZZ_CHECK(chronarLinkText(upper) == named, "%s", upper.c_str());
    }
    if (isValidUtf8(url)) {
        const QStringList links = linkArguments({QStringLiteral("chronar"), QString::fromStdString(url)});
        FUZZ_CHECK(links.size() == (own ? 1 : 0), "%s", url.c_str());
    }
    return 0;
}
