/*
 * Holds the shell's windows as one constant table, with a lookup by label and a start-up check on
 * top of it. The table is built on the first call and then shared, so references and pointers into
 * it stay valid while the program runs.
 */
#include "shell/window_config.h"

namespace chronar {

const std::vector<WindowConfig>& windowSet() {
    // label, title, size, min size, positioned, centred, visible, focused, on top, skip taskbar,
    // resizable, title hidden
    // clang-format off
    static const std::vector<WindowConfig> windows = {
        {"strip", "Chronar", {760, 24}, {}, true, false, true, false, true, true, false, false},
        {"hotspot", "hotspot", {120, 3}, {}, true, false, true, false, true, true, false, false},
        {"panel", "panel", {580, 340}, {}, true, false, false, false, true, true, false, false},
        {"finish", "Dokončit požadavek", {480, 420}, {}, true, true, false, true, true, true, false, false},
        {"send", "Odeslat čas", {820, 560}, {}, true, true, false, true, true, true, false, false},
        {"add", "Přidat požadavek", {1320, 720}, WindowSize{720, 480}, false, true, false, true, false, false,
         true, false},
        {"settings", "Nastavení", {480, 560}, {}, true, true, false, true, false, true, false, false},
        {"update", "Nová verze", {440, 220}, {}, true, true, false, true, true, true, false, false},
        {"alert", "alert", {100, 100}, {}, true, false, false, false, true, true, false, false},
        {"main", "Chronar", {900, 640}, WindowSize{560, 420}, false, true, false, true, false, false, true,
         true},
    };
    // clang-format on
    return windows;
}

// Matches the exact label and gives the first hit. The pointer leads into `windows`, so the vector
// must outlive it and stay unchanged; don't pass a temporary.
const WindowConfig* findWindow(const std::vector<WindowConfig>& windows, const std::string& label) {
    for (const auto& w : windows) {
        if (w.label == label) {
            return &w;
        }
    }
    return nullptr;
}

// Only the strip's presence is checked, not its size or flags.
void requireStrip(const std::vector<WindowConfig>& windows) {
    if (!findWindow(windows, "strip")) {
        throw FatalConfigError("strip window");
    }
}

} // namespace chronar
