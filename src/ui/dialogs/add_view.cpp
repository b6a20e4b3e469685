/*
 * Puts the add dialog into two kinds of host: a window of its own, where a factory builds the
 * dialog on demand, and an existing widget, which gets it as a child. In the window, the dialog
 * closes through the host's closeView(); inside a widget, the close callback hides and deletes the
 * dialog itself.
 */
#include "ui/dialogs/add_view.h"

#include "server/server_services.h"
#include "shell/events.h"
#include "ui/dialogs/add_dialog.h"
#include "ui/widgets/dialog_window_host.h"

#include <QPointer>

namespace chronar {

std::unique_ptr<QWidget> makeAddView(ViewContext& context) {
    // The lambdas outlive this call, so they capture these values instead of the `context`
    // reference. The page and the server have to outlive the host.
    Page* page = &context.page;
    ServerServices* server = context.server;
    ViewWindow window = context.window;

    DialogHostConfig config;
    config.openEvent = events::kOpenAdd;
    config.showCommand = "show_add";
    config.hideCommand = "hide_add";
    config.fill = true;
    config.onClosed = [server] {
        if (server) {
            server->signIn().cancel();
        }
    };
    auto factory = [page, server, window](DialogWindowHost& host,
                                          const Json&) mutable -> std::unique_ptr<QWidget> {
        QPointer<DialogWindowHost> guard(&host);
        AddDialogEnv env{*page, server,
                         [guard] {
                             if (guard) {
                                 guard->closeView();
                             }
                         },
                         [window]() mutable { window.startDragging(); }};
        // Inside the host from the start, so that it is drawn in the window's theme.
        return std::make_unique<AddDialog>(std::move(env), DialogMode::BareFill, &host);
    };
    auto host = std::make_unique<DialogWindowHost>(std::move(config), std::move(factory), context);
    host->setAccessibleName(QStringLiteral("add"));
    return host;
}

void openAddInPage(QWidget* view, Page& page, ServerServices* server) {
    static const char* kProperty = "chronarAddDialog";
    if (auto* old = view->property(kProperty).value<QObject*>()) {
        old->deleteLater();
    }
    // The close callback starts out empty because it needs a pointer to the dialog, which exists
    // only after this line.
    auto* dialog = new AddDialog(AddDialogEnv{page, server, {}, {}}, DialogMode::InView, view);
    QPointer<AddDialog> self(dialog);
    // hide() works at once, while deleteLater() lets the event handler that asked for the close
    // finish on a living dialog.
    const auto close = [self] {
        if (self) {
            self->hide();
            self->deleteLater();
        }
    };
    dialog->setOnClose(close);
    dialog->setCloseAction(close);
    view->setProperty(kProperty, QVariant::fromValue<QObject*>(dialog));
    dialog->show();
    dialog->setFocus(Qt::OtherFocusReason);
}

} // namespace chronar
