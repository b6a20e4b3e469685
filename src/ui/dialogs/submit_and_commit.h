// The send-then-commit step of the send and finish dialogs: the work logs go to the server in one
// call, and only when the server has taken them is the ledger changed. A failure keeps the ledger
// and the dialog's choices as they were and leaves its message to show.
#pragma once

#include "ledger/records.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace chronar {

class ServerServices;

class SubmitAndCommit : public QObject {
    Q_OBJECT
public:
    using Submit = std::function<QCoro::Task<void>(std::vector<WorkLogEntry>)>;

    explicit SubmitAndCommit(Submit submit, QObject* parent = nullptr);

    bool sending() const { return sending_; }
    const std::optional<std::string>& error() const { return error_; }

    // Sends `entries` (nothing when there are none), then calls `onCommitted` (the ledger action)
    // and `onDone`. `onCommitted` runs even when this object is gone by then: what the server has
    // taken must leave the ledger. Ignored while a submission runs.
    void run(std::vector<WorkLogEntry> entries, std::function<void()> onCommitted,
             std::function<void()> onDone);

Q_SIGNALS:
    // Sending or the error changed.
    void changed();

private:
    QCoro::Task<void> submitThenCommit(std::vector<WorkLogEntry> entries, std::function<void()> onCommitted,
                                       std::function<void()> onDone);

    Submit submit_;
    bool sending_ = false;
    std::optional<std::string> error_;
};

// The submission of a page's backend; without server services (a view outside the program) every
// submission fails.
SubmitAndCommit::Submit backendSubmit(ServerServices* server);

} // namespace chronar
