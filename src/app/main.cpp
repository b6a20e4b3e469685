// The chronar executable; `chronar --desk` shows the preview desk instead.
#include "app/desk.h"
#include "app/page_set.h"
#include "shell/app.h"
#include "ui/views.h"

#include <cstring>

int main(int argc, char** argv) {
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
