#include "ui/page_set.h"

#include "shell/app.h"

#include <QCoreApplication>

#include <spdlog/spdlog.h>

namespace chronar {

std::vector<Page*> createPageSet(Shell& shell, const std::function<void(Page&)>& install) {
    std::vector<Page*> pages;
    PageEnv env;
    env.bus = &shell.bus();
    env.commands = &shell.commands();
    env.store = &shell.store();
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
    }
    spdlog::info("{} pages started", pages.size());
    return pages;
}

} // namespace chronar
