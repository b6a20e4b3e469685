// Number extraction: the ticket number in any text (the add window's field, a pasted link). It is
// "T" and digits taken from the text: those after the first "T" or "t" that digits follow, else
// the whole trimmed text when it is digits only.
#include "core/text.h"
#include "fuzz_check.h"
#include "ledger/ticket_link.h"

#include <cstdint>
#include <string>

using namespace chronar;

namespace {

bool digit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto number = extractTicketNumber(text);

    std::optional<std::string> expected;
    for (std::size_t i = 0; i + 1 < text.size() && !expected; ++i) {
        if ((text[i] == 'T' || text[i] == 't') && digit(text[i + 1])) {
            std::size_t end = i + 1;
            while (end < text.size() && digit(text[end])) {
                ++end;
            }
            expected = "T" + text.substr(i + 1, end - i - 1);
        }
    }
    if (!expected) {
        const std::string bare = trimmed(text);
        if (!bare.empty() && bare.find_first_not_of("0123456789") == std::string::npos) {
            expected = "T" + bare;
        }
    }
    FUZZ_CHECK(number == expected, "got %s, want %s", number.value_or("none").c_str(),
               expected.value_or("none").c_str());
    if (number) {
        FUZZ_CHECK(number->size() >= 2 && number->find_first_not_of("0123456789", 1) == std::string::npos,
                   "%s", number->c_str());
    }
    return 0;
}
