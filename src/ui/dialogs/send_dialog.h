// The send dialog: every open request that holds time, how much of each to submit (the rest is
// discarded), one note, and the submission of all chosen rows at once or of one row alone. It runs
// bare in the send window and in view over the main window.
#pragma once

#include "ui/dialogs/send_content.h"
#include "ui/dialogs/submit_and_commit.h"
#include "ui/widgets/dialog_frame.h"

#include "ledger/listeners.h"

#include <functional>
#include <map>
#include <string>

class QVBoxLayout;

namespace chronar {

class CheckBox;
class DialogBand;
class DialogButton;
class DistributionBar;
class LedgerStore;
class NoteField;
class ThemedLabel;

class SendDialog : public DialogFrame {
    Q_OBJECT
public:
    static constexpr int kWidth = 800;

    SendDialog(LedgerStore& ledger, SubmitAndCommit::Submit submit, DialogMode mode,
               QWidget* parent = nullptr);
    ~SendDialog() override;

    // The day calendar of a request, shown by the host in place of the dialog or over it.
    void setOnOpenCalendar(std::function<void(const std::string& id)> open) {
        openCalendar_ = std::move(open);
    }

    const SendContent& content() const { return content_; }
    const SendChoices& choices() const { return choices_; }
    SubmitAndCommit& submission() { return *submission_; }

    // The user's actions, as the controls call them.
    void setAmount(const std::string& id, double seconds);
    void setIncluded(const std::string& id, bool included);
    void reset();
    void toggleIncludeAll();
    void submitAll(bool finish);
    void submitRow(const std::string& id, bool finish);

private:
    class Row;
    void refresh();
    void syncRows();
    void updateSending();
    Row* rowFor(const std::string& id) const;

    LedgerStore& ledger_;
    SubmitAndCommit* submission_;
    std::function<void(const std::string&)> openCalendar_;
    SendChoices choices_;
    SendContent content_;
    bool drawn_ = false;

    DistributionBar* bar_;
    ThemedLabel* toSend_;
    ThemedLabel* toDiscard_;
    NoteField* note_;
    CheckBox* includeAll_;
    DialogButton* reset_;
    QVBoxLayout* rowsColumn_;
    std::map<std::string, Row*> rows_;
    std::vector<std::string> rowOrder_;
    DialogBand* errorBand_;
    ThemedLabel* error_;
    ThemedLabel* footerAmount_;
    ThemedLabel* footerCount_;
    DialogButton* cancel_;
    DialogButton* sendContinue_;
    DialogButton* sendArchive_;
    ScopedSubscription ledgerSubscription_;
};

} // namespace chronar
