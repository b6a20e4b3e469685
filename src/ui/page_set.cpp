#include "ui/page_set.h"

#include "shell/app.h"
#include "shell/windows.h"

#include <QCoreApplication>

#include <spdlog/spdlog.h>

namespace chronar {

std::vector<Page*> createPageSet(Shell& shell, const std::function<void(Page&)>& install) {
    std::vector<Page*> pages;
    PageEnv env;
    env.bus = &shell.bus();
    env.commands = &shell.commands();
    env.store = &shell.store();
    env.windows = shell.windowOps();
    env.autostart = shell.autostart();
    for (const auto& window : shell.windows()) {
        auto* page = new Page(window.label, env, &shell.pagesRoot());
        if (install) {
            install(*page);
        }
        if (page->role() == Role::Owner) {
            // The unload step of the owner page: save before the event loop ends.
            QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, page, &Page::unload);
        }
        pages.push_back(page);
    }
    for (Page* page : pages) {
        page->start();
        // Each window shows its page's view; the window owns it from now on.
        if (ShellWindows* windows = shell.shellWindows(); windows && page->win()) {
            windows->host(*page->win(), page->takeView());
        }
    }
    spdlog::info("{} pages started", pages.size());
    return pages;
}

} // namespace chronar
