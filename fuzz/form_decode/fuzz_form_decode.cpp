// The form decoder (the token endpoint's answers in tests, the loop-back redirect's query): any
// text decodes, and what it decodes to is encoded and decoded back unchanged. A URL component
// decodes back to its text as well.
#include "fuzz_check.h"
#include "shell/form_encoding.h"

#include <cstdint>
#include <string>

using namespace chronar;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const FormPairs pairs = formDecode(text);
    const std::string encoded = formEncode(pairs);
    for (const char c : encoded) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           std::string_view("*-._+%=&").find(c) != std::string_view::npos;
        FUZZ_CHECK(plain, "encoded: %s", encoded.c_str());
    }
    FUZZ_CHECK(formDecode(encoded) == pairs, "encoded: %s", encoded.c_str());
    for (const auto& [name, value] : pairs) {
        const std::string* found = formValue(pairs, name);
        FUZZ_CHECK(found != nullptr, "no value for %s", name.c_str());
    }

    const std::string component = encodeUriComponent(text);
    FUZZ_CHECK(percentDecode(component, false) == text, "component: %s", component.c_str());
    return 0;
}
