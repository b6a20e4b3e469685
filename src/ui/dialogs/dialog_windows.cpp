/*
 * Builds the two window hosts and gives each a factory that makes a bare dialog, wired back to its
 * host through callbacks. The page reference and the submit function are taken once, when the view
 * is made, so a host's successive dialogs work on one ledger and one way to the server. A dialog
 * reaches its host in two ways: its close callback closes the view, and its calendar callback puts
 * a calendar in as a sub view.
 */
#include "ui/dialogs/dialog_windows.h"

#include "server/server_services.h"
#include "ui/dialogs/day_calendar.h"
#include "ui/dialogs/finish_dialog.h"
#include "ui/dialogs/send_dialog.h"
#include "ui/widgets/dialog_window_host.h"

#include "shell/events.h"

#include <QPointer>

namespace chronar {

namespace {

// The day calendar of `id` in the host's place of the dialog; closing it gives the dialog back.
void showCalendar(DialogWindowHost& host, LedgerStore& ledger, const std::string& id) {
    auto calendar = std::make_unique<DayCalendar>(ledger, id, DialogMode::Bare);
    // The calendar keeps this callback, so it holds a QPointer: once the host is destroyed the
    // pointer reads null and the call does nothing.
    QPointer<DialogWindowHost> guard(&host);
    calendar->setOnClose([guard] {
        if (guard) {
            guard->closeSubView();
        }
    });
    host.showSubView(std::move(calendar));
}

std::function<void()> closesView(DialogWindowHost& host) {
    QPointer<DialogWindowHost> guard(&host);
    return [guard] {
        if (guard) {
            guard->closeView();
        }
    };
}

} // namespace

std::unique_ptr<QWidget> makeSendView(ViewContext& context) {
    Page& page = context.page;
    SubmitAndCommit::Submit submit = backendSubmit(context.server);
    DialogHostConfig config;
    config.openEvent = events::kOpenSend;
    config.showCommand = "show_send";
    config.hideCommand = "hide_send";
    // The factory outlives this function, so `submit` is captured by copy. `page` stays a
    // reference and has to outlive the host.
    auto factory = [&page, submit](DialogWindowHost& host, const Json&) -> std::unique_ptr<QWidget> {
        auto dialog = std::make_unique<SendDialog>(page.ledger(), submit, DialogMode::Bare);
        dialog->setOnClose(closesView(host));
        dialog->setOnOpenCalendar(
            [&host, &page](const std::string& id) { showCalendar(host, page.ledger(), id); });
        return dialog;
    };
    return std::make_unique<DialogWindowHost>(std::move(config), std::move(factory), context);
}

std::unique_ptr<QWidget> makeFinishView(ViewContext& context) {
    Page& page = context.page;
    SubmitAndCommit::Submit submit = backendSubmit(context.server);
    DialogHostConfig config;
    config.openEvent = events::kOpenFinish;
    config.showCommand = "show_finish";
    config.hideCommand = "hide_finish";
    // Unlike the send factory this one reads the payload, because the dialog is bound to one
    // request id for its whole life.
    auto factory = [&page, submit](DialogWindowHost& host, const Json& payload) -> std::unique_ptr<QWidget> {
        const std::string id = textOr(payload, "id", "");
        auto dialog = std::make_unique<FinishDialog>(page.ledger(), id, submit, DialogMode::Bare);
        dialog->setOnClose(closesView(host));
        dialog->setOnOpenCalendar(
            [&host, &page](const std::string& requestId) { showCalendar(host, page.ledger(), requestId); });
        return dialog;
    };
    return std::make_unique<DialogWindowHost>(std::move(config), std::move(factory), context);
}

} // namespace chronar
