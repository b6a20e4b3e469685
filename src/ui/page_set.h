// The pages of the running program: one per window of the window set, created at start-up.
#pragma once

#include "ui/page.h"

#include <functional>
#include <vector>

namespace chronar {

class Shell;

// Creates and starts a page for every window of the shell's window set (children of the shell's
// pages root); when the shell has its windows on screen, each window hosts its page's view. The owner page saves when the application is about to quit. `install` runs for
// every page before it starts (server services, views).
std::vector<Page*> createPageSet(Shell& shell, const std::function<void(Page&)>& install = {});

} // namespace chronar
