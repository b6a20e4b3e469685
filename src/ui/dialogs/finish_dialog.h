// The finish dialog of one request: how much of its held time to submit, then keep it collecting
// ("Odeslat & Pokračovat", "Odeslat" when paused) or close it into the archive ("Odeslat &
// Archivovat", or "Archivovat bez času" with nothing to send). Bare in the finish window, in view
// over the main window.
#pragma once

#include "ui/dialogs/finish_content.h"
#include "ui/dialogs/submit_and_commit.h"
#include "ui/widgets/dialog_frame.h"

#include "ledger/listeners.h"

#include <functional>
#include <string>

class QSlider;

namespace chronar {

class DialogButton;
class ElidedLabel;
class LedgerStore;
class NoteField;
class ThemedLabel;

class FinishDialog : public DialogFrame {
    Q_OBJECT
public:
    static constexpr int kWidth = 460;

    FinishDialog(LedgerStore& ledger, std::string id, SubmitAndCommit::Submit submit, DialogMode mode,
                 QWidget* parent = nullptr);
    ~FinishDialog() override;

    void setOnOpenCalendar(std::function<void(const std::string& id)> open) {
        openCalendar_ = std::move(open);
    }

    const std::string& requestId() const { return id_; }
    const FinishHeader& header() const { return header_; }
    const FinishContent& content() const { return content_; }
    SubmitAndCommit& submission() { return *submission_; }

    void setAmount(double seconds);
    void reset();
    // The main button and the continue button.
    void finish();
    void submitAndContinue();

private:
    void refresh();
    void updateSending();

    LedgerStore& ledger_;
    std::string id_;
    SubmitAndCommit* submission_;
    std::function<void(const std::string&)> openCalendar_;
    FinishHeader header_;
    FinishChoice choice_;
    FinishContent content_;
    bool drawn_ = false;
    bool updating_ = false;

    QWidget* body_;
    DialogButton* days_;
    ThemedLabel* percent_;
    ThemedLabel* amount_;
    QSlider* slider_;
    ThemedLabel* held_;
    ThemedLabel* discard_;
    DialogButton* reset_;
    NoteField* note_;
    ThemedLabel* error_;
    DialogButton* cancel_;
    DialogButton* continue_;
    DialogButton* main_;
    ScopedSubscription ledgerSubscription_;
};

} // namespace chronar
