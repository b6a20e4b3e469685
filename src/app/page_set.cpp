#include "app/page_set.h"

#include "core/log.h"
#include "server/server_services.h"
#include "shell/app.h"
#include "shell/shell_window.h"
#include "shell/window_set.h"
#include "ui/link_handling.h"
#include "ui/view_context.h"
#include "ui/widgets/theme_apply.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

namespace chronar {

namespace {

constexpr int kHiddenViewsDelayMs = 50;

} // namespace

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
    // The overlays (strip, hotspot, panel, alert) get their views at once: they place themselves
    // from the start. The dialogs' views, hidden until asked for and waiting for the events that open
    // them, come a moment after the event loop runs (time enough for the strip to be mapped, exposed
    // and painted first; a zero delay would build them before the loop ever sends the strip out), or
    // when shown before that. The views that wait for a person (the main window, the settings) are
    // made when their window is first shown; a stand-in answers for them until then. Every page runs
    // from the start; a view reads its page's state when it is made. The window owns its view.
    auto makeView = [](Page* page, ServerServices* server) {
        ViewContext context = makeViewContext(*page, server);
        std::unique_ptr<QWidget> view = createView(context);
        if (view) {
            wearPageTheme(*page, view.get());
        }
        return view;
    };
    ShellWindows* windows = shell.shellWindows();
    std::vector<QPointer<ShellWindow>> later;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        Page* page = pages[i];
        page->start();
        ShellWindow* window = windows && page->win() ? windows->window(*page->win()) : nullptr;
        if (!window) {
            // No window set on screen: the view would have nowhere to go.
            continue;
        }
        const WindowConfig& config = window->config();
        if (config.visibleAtStart || !config.focused) {
            window->host(makeView(page, services[i]));
            continue;
        }
        ViewContext context = makeViewContext(*page, services[i]);
        const bool whenShown = viewMadeWhenShown(context);
        QPointer<QObject> standIn;
        if (whenShown) {
            if (std::unique_ptr<QObject> made = createStandIn(context)) {
                standIn = made.release();
                standIn->setParent(window);
            }
        }
        window->hostLater([makeView, page = QPointer<Page>(page), server = services[i], standIn] {
            if (standIn) {
                // Later: it may be what shows the window.
                standIn->deleteLater();
            }
            return page ? makeView(page, server) : nullptr;
        });
        if (!whenShown) {
            later.emplace_back(window);
        }
    }
    QTimer::singleShot(kHiddenViewsDelayMs, &shell.pagesRoot(), [later] {
        for (const auto& window : later) {
            if (window) {
                window->makePendingView();
            }
        }
    });
    log::standard.info("{} pages started", pages.size());
    return pages;
}

} // namespace chronar
