// The add-request dialog's two calls to the server: the lists of the requests assigned to the user,
// fetched when the dialog opens, and the lookup of a ticket number that activates its request.
#include "ui/dialogs/add_dialog.h"

#include "core/text.h"
#include "server/errors.h"
#include "server/server_services.h"

#include <QPointer>

#include <stdexcept>

namespace chronar {

QCoro::Task<void> AddDialog::fetch() {
    if (!env_.server) {
        co_return;
    }
    QPointer<AddDialog> self(this);
    auto backend = env_.server->sharedBackend();
    AssignableLists lists;
    try {
        lists = co_await backend->fetchAssignable();
    } catch (const std::exception&) {
        // The lists stay empty; the empty-list texts say enough.
        co_return;
    }
    if (self) {
        self->setLists(std::move(lists));
    }
}

QCoro::Task<void> AddDialog::lookUp() {
    const std::string text = trimmed(number_->text().toStdString());
    if (text.empty() || loading_) {
        co_return;
    }
    QPointer<AddDialog> self(this);
    lookupError_.reset();
    loading_ = true;
    refreshTool();
    std::optional<std::string> failure;
    try {
        if (!env_.server) {
            throw std::runtime_error("no server services");
        }
        co_await env_.server->lookUpAndActivate(text);
    } catch (const UiError& e) {
        failure = e.message();
    } catch (const std::exception&) {
        failure = add_text::kLookupFailed;
    }
    if (!self) {
        co_return;
    }
    loading_ = false;
    if (failure) {
        lookupError_ = failure;
        refreshTool();
        co_return;
    }
    number_->clear();
    refreshTool();
    if (env_.close) {
        env_.close();
    }
}

} // namespace chronar
