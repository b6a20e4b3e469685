/*
 * Carries one submission from a dialog to the server and on to the ledger. run() starts a
 * coroutine that awaits the submit function, then either stores an error or calls the two
 * callbacks. changed() goes out when sending starts and again when it ends, with sending() and
 * error() already updated.
 */
#include "ui/dialogs/submit_and_commit.h"

#include "core/log.h"
#include "server/server_services.h"
#include "ui/dialogs/dialog_texts.h"

#include <QPointer>

#include <exception>
#include <stdexcept>

namespace chronar {

SubmitAndCommit::SubmitAndCommit(Submit submit, QObject* parent)
    : QObject(parent), submit_(std::move(submit)) {}

void SubmitAndCommit::run(std::vector<WorkLogEntry> entries, std::function<void()> onCommitted,
                          std::function<void()> onDone) {
    if (sending_) {
        return;
    }
    submitThenCommit(std::move(entries), std::move(onCommitted), std::move(onDone));
}

QCoro::Task<void> SubmitAndCommit::submitThenCommit(std::vector<WorkLogEntry> entries,
                                                    std::function<void()> onCommitted,
                                                    std::function<void()> onDone) {
    // Turns null if this object is destroyed during the await, so everything after it reaches
    // members through `self` only.
    QPointer<SubmitAndCommit> self(this);
    error_.reset();
    sending_ = true;
    Q_EMIT changed();

    std::optional<std::string> failure;
    if (!entries.empty()) {
        // Counted here because the entries are moved away before the log line needs the number.
        const std::size_t count = entries.size();
        try {
            if (!submit_) {
                // The empty message is replaced by kSendFailed below, as is that of an exception
                // not derived from std::exception.
                throw std::runtime_error("");
            }
            co_await submit_(std::move(entries));
            log::standard.info("work logs submitted: {} entries", count);
        } catch (const std::exception& e) {
            failure = e.what();
        } catch (...) {
            failure = std::string();
        }
        if (failure) {
            log::standard.warn("work-log submission failed: {}", *failure);
            if (failure->empty()) {
                failure = dialog_text::kSendFailed;
            }
        }
    }
    if (failure) {
        if (self) {
            self->error_ = std::move(failure);
            self->sending_ = false;
            Q_EMIT self->changed();
        }
        co_return;
    }
    if (onCommitted) {
        onCommitted();
    }
    if (!self) {
        co_return;
    }
    // Cleared before onDone, so a run() started from there isn't ignored.
    self->sending_ = false;
    Q_EMIT self->changed();
    if (onDone) {
        onDone();
    }
}

SubmitAndCommit::Submit backendSubmit(ServerServices* server) {
    if (!server) {
        return {};
    }
    // The returned function keeps only this pointer, so the backend has to outlive it.
    Backend* backend = &server->backend();
    return [backend](std::vector<WorkLogEntry> entries) { return backend->submit(std::move(entries)); };
}

} // namespace chronar
