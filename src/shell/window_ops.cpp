#include "shell/window_ops.h"

#include "core/failure.h"

namespace chronar {

void reassertTopmost(WindowOps& windows) {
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
