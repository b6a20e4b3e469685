// The shell's window commands: the show and hide commands of the dialog, main and settings windows
// and the two work-area queries.
#pragma once

#include "shell/command_surface.h"
#include "shell/window_ops.h"

#include <QPoint>

#include <functional>

namespace chronar {

// The shell's window commands: the show and hide commands and the two work-area queries. The show
// and hide commands do nothing while `windowSet` gives no window set.
void registerWindowCommands(CommandSurface& commands, std::function<WindowOps*()> windowSet);

// A display's work area (its bounds less panels and docks) in physical pixels; [0, 0, 0, 0] when
// no display contains the point, or there is no primary display.
Json monitorWorkArea(QPoint physicalPoint);
Json primaryWorkArea();

} // namespace chronar
