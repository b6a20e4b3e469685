// The stored ledger state's loader: any text read from the store or the state file. Whatever the
// lenient reader makes of it is written as a text that counts as a good stored state and reads back
// as the very same text; the strict check never fails on what it is given.
#include "fuzz_check.h"
#include "ledger/ledger_json.h"

#include <cstdint>
#include <string>
#include <string_view>

using namespace chronar;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const std::string written = toJsonText(parseLedgerState(text));
    const ordered_json reread = ordered_json::parse(written, nullptr, false);
    FUZZ_CHECK(!reread.is_discarded(), "written: %s", written.c_str());
    const auto problem = ledgerStateProblem(reread);
    FUZZ_CHECK(!problem, "written: %s\nproblem: %s", written.c_str(), problem->c_str());
    const std::string again = toJsonText(parseLedgerState(written));
    FUZZ_CHECK(again == written, "written: %s\nagain:   %s", written.c_str(), again.c_str());

    const ordered_json value = ordered_json::parse(text, nullptr, false);
    if (!value.is_discarded() && !ledgerStateProblem(value)) {
        // A good stored state loads as what it says.
        const std::string loaded = toJsonText(ledgerStateFromJson(value));
        FUZZ_CHECK(!ledgerStateProblem(ordered_json::parse(loaded)), "loaded: %s", loaded.c_str());
    }
    return 0;
}
