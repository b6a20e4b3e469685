#include "app/page_set.h"

#include "server/server_services.h"
#include "shell/app.h"
#include "shell/window_set.h"
#include "ui/link_handling.h"
#include "ui/view_context.h"
#include "ui/widgets/theme_apply.h"

#include <QCoreApplication>

#include <spdlog/spdlog.h>

namespace chronar {

std::vector<Page*> createPageSet(Shell& shell) {
    std::vector<Page*> pages;
    std::vector<ServerServices*> services;
    PageEnv env;
    env.bus = &shell.bus();
    env.commands = &shell.commands();
    env.store = &shell.store();
    env.windows = shell.windowOps();
    env.autostart = shell.autostart();
    env.updater = shell.updater();
    for (const auto& window : shell.windows()) {
        auto* page = new Page(window.label, env, &shell.pagesRoot());
        auto* server =
            new ServerServices(ServerContext{&page->ledger(), page->commands(), page->bus(), page->role()},
                               shell.config(), page);
        if (page->role() == Role::Owner) {
            // The owner's store asks for a refresh at its start, every 300 s and on
            // "cs:refresh-names"; the owner's server services run it.
            QObject::connect(&page->ledger(), &LedgerStore::namesRefreshRequested, server,
                             [server](const std::string& scope) { server->refreshNames(scope); });
            // Links are handled once the ledger has loaded, so that a link that started the
            // program goes to the loaded ledger and not to an empty one.
            DeepLinks* links = &shell.deepLinks();
            QObject::connect(page, &Page::ledgerStarted, server, [links, server] {
                if (!server->findChild<LinkHandling*>()) {
                    new LinkHandling(*links, *server, server);
                }
            });
            // The unload step of the owner page: save before the event loop ends.
            QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, page,
                             &Page::unload);
        }
        pages.push_back(page);
        services.push_back(server);
    }
    for (std::size_t i = 0; i < pages.size(); ++i) {
        Page* page = pages[i];
        page->start();
        ViewContext context = makeViewContext(*page, services[i]);
        std::unique_ptr<QWidget> view = createView(context);
        if (!view) {
            continue;
        }
        wearPageTheme(*page, view.get());
        // Each window shows its page's view; the window owns it from now on.
        if (ShellWindows* windows = shell.shellWindows(); windows && page->win()) {
            windows->host(*page->win(), std::move(view));
        } else {
            // No window set on screen: the view has nowhere to go.
            view.reset();
        }
    }
    spdlog::info("{} pages started", pages.size());
    return pages;
}

} // namespace chronar
