// The fixed window set as data: every window the shell creates at start-up, with its flags.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace chronar {

struct WindowSize {
    int width = 0;
    int height = 0;
    bool operator==(const WindowSize&) const = default;
};

// Sizes and positions in logical pixels. Common to every window (not repeated here): transparent
// background, no decorations, no shadow, focusable, minimisable, maximisable, closable, not
// fullscreen, not maximised, not on all workspaces, file drops enabled.
struct WindowConfig {
    std::string label; // also the view it shows (the page's `win`)
    std::string title;
    WindowSize size;
    std::optional<WindowSize> minSize;
    bool positioned = true; // created at 0, 0; otherwise where the window system puts it
    bool centred = false;
    bool visibleAtStart = false;
    bool focused = false; // focused when created
    bool alwaysOnTop = false;
    bool skipTaskbar = false;
    bool resizable = false;
    bool titleHidden = false;
};

// The ten windows, in creation order.
const std::vector<WindowConfig>& windowSet();

// The window of that label in the set, or nullptr.
const WindowConfig* findWindow(const std::vector<WindowConfig>& windows, const std::string& label);

// Thrown when the window set can't be set up; fatal at start-up.
class FatalConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The setup step needs the strip: throws FatalConfigError("strip window") when it is missing.
void requireStrip(const std::vector<WindowConfig>& windows);

} // namespace chronar
