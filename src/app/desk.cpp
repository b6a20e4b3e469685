/*
 * Runs the preview desk as a single owner page with its server services and one view, without the
 * shell's bus, commands or windows. The store lives in a temporary folder, the page works on the
 * store, and the view is built only after the page has started. Each object is declared after
 * those it uses, so destruction runs from the view back to the folder.
 */
#include "app/desk.h"

#include "page/page.h"
#include "server/server_services.h"
#include "shell/config.h"
#include "shell/local_store.h"
#include "shell/logging.h"
#include "ui/view_context.h"
#include "ui/views.h"
#include "ui/widgets/theme_apply.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QWidget>

#include <spdlog/spdlog.h>

namespace chronar {

int runDesk(int& argc, char** argv) {
    auto log = setupLogging(std::nullopt);
    // Checked before QApplication is made, because Qt aborts the process when it can't reach a
    // display. A platform named in QT_QPA_PLATFORM, such as offscreen, passes without one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        log->critical("fatal: no display (DISPLAY and WAYLAND_DISPLAY are not set)");
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Chronar"));
    registerViews();

    QTemporaryDir data;
    if (!data.isValid()) {
        log->critical("fatal: no temporary data folder for the desk");
        return 1;
    }
    LocalStore store(std::filesystem::path(data.path().toStdString()) / kLocalStoreFileName);
    PageEnv env;
    env.store = &store;
    // No label: an owner page outside the native shell, showing the preview desk.
    Page page(std::nullopt, env);
    ServerServices server(ServerContext{&page.ledger(), nullptr, nullptr, Role::Owner},
                          Config::fromEnvironment(), &page);
    page.start();
    ViewContext context = makeViewContext(page, &server);
    std::unique_ptr<QWidget> view = createView(context);
    if (!view) {
        return 1;
    }
    wearPageTheme(page, view.get());
    view->setWindowTitle(QStringLiteral("Chronar"));
    view->resize(1100, 700);
    view->show();
    log->info("preview desk on {}", data.path().toStdString());
    const int code = QApplication::exec();
    // Unloading comes after the event loop ends but while the store and its folder still exist.
    page.unload();
    return code;
}

} // namespace chronar
