// The settings loader: any text in the store's settings entry. The loaded record answers every
// question the windows ask of it, and stored and loaded again it stays the same record.
#include "fuzz_check.h"
#include "ledger/settings.h"

#include <cmath>
#include <cstdint>
#include <string>

using namespace chronar;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const Json settings = settingsFromStoredText(text);
    FUZZ_CHECK(settings.is_object(), "%s", text.c_str());

    const double idle = idleThresholdSeconds(settings);
    FUZZ_CHECK(!std::isnan(idle), "idle threshold of %s", text.c_str());
    (void)hotspotShowDelayMs(settings);
    (void)panelHideDelayMs(settings);
    (void)themeName(settings);
    (void)hotspotFullWidth(settings);
    (void)preferredDisplay(settings);
    (void)displayAnchor(settings, std::string("DP-1"));
    (void)displayAnchor(settings, std::nullopt);

    const std::string stored = settings.dump();
    const Json again = settingsFromStoredText(stored);
    FUZZ_CHECK(again == settings, "stored: %s\nagain:  %s", stored.c_str(), again.dump().c_str());

    const Json patch = Json::parse(text, nullptr, false);
    if (patch.is_object()) {
        const Json merged = mergeSettings(settings, patch);
        FUZZ_CHECK(merged.is_object(), "%s", text.c_str());
        (void)placementChanged(settings, merged);
    }
    return 0;
}
