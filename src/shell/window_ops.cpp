#include "shell/window_ops.h"

#include "core/failure.h"

namespace chronar {

void reassertTopmost(WindowOps& windows) {
    // One question to the window system instead of a restack of each overlay, which it answers
    // with a notice of each window's place.
    if (windows.onTopInOrder(overlayLabels())) {
        return;
    }
    for (const auto& label : overlayLabels()) {
        ignoreFailure("reassert topmost", [&] {
            if (windows.exists(label)) {
                windows.setAlwaysOnTop(label, false);
                windows.setAlwaysOnTop(label, true);
            }
        });
    }
}

} // namespace chronar
