// The chronar executable.
#include "shell/app.h"
#include "ui/page_set.h"

int main(int argc, char** argv) {
    chronar::StartHooks hooks;
    // The shell is handed in as an argument, so the hook captures nothing.
    hooks.createPages = [](chronar::Shell& shell) { chronar::createPageSet(shell); };
    return chronar::runChronar(argc, argv, hooks);
}
