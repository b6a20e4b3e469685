// The chronar executable; `chronar --desk` shows the preview desk instead, `--version` and `--help`
// answer and end before anything else happens.
#include "app/desk.h"
#include "app/page_set.h"
#include "core/memory.h"
#include "shell/app.h"
#include "shell/command_line.h"
#include "shell/config.h"
#include "ui/views.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    chronar::keepLargeBuffersInHeap();
#ifdef CHRONAR_PROGRAM_VERSION
    // A build of the same program under another version number (the update checks use one).
    chronar::setProgramVersion(CHRONAR_PROGRAM_VERSION);
#endif
    if (const auto answer = chronar::informationalAnswer(std::vector<std::string>(argv + 1, argv + argc))) {
        std::fputs(answer->c_str(), stdout);
        return 0;
    }
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--desk") == 0) {
            return chronar::runDesk(argc, argv);
        }
    }
    chronar::registerViews();
    chronar::StartHooks hooks;
    hooks.createWindows = [](chronar::Shell& shell) { shell.createWindowSet(); };
    hooks.createPages = [](chronar::Shell& shell) { chronar::createPageSet(shell); };
    hooks.setup = [](chronar::Shell& shell) { shell.runSetupStep(); };
    return chronar::runChronar(argc, argv, hooks);
}
