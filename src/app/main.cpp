// The chronar executable.
#include "app/page_set.h"
#include "shell/app.h"
#include "ui/views.h"

int main(int argc, char** argv) {
    chronar::registerViews();
    chronar::StartHooks hooks;
    hooks.createWindows = [](chronar::Shell& shell) { shell.createWindowSet(); };
    hooks.createPages = [](chronar::Shell& shell) { chronar::createPageSet(shell); };
    hooks.setup = [](chronar::Shell& shell) { shell.runSetupStep(); };
    return chronar::runChronar(argc, argv, hooks);
}
