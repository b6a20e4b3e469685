// The pages of the running program: one per window of the window set, each with its server
// services and its view, created at start-up.
#pragma once

#include "page/page.h"

#include <functional>
#include <vector>

namespace chronar {

class Shell;

// Creates and starts a page for every window of the shell's window set (children of the shell's
// pages root), gives each its server services and, once started, its view: made by the view
// registry with the page's ViewContext, dressed in the page's theme and hosted by its window when
// the shell has its windows on screen (the overlays at once, the dialogs shortly after the event loop
// starts, the main window and the settings when first shown). The owner page's ledger store runs the name
// refresh and saves when the application is about to quit.
std::vector<Page*> createPageSet(Shell& shell);

} // namespace chronar
