/*
 * Builds the dialog's widgets, keeps them in step with the ledger and the user's choice, and
 * submits the chosen amount before committing it to the ledger. Slider moves, reset and ledger
 * changes all end in refresh(), which derives a new content value and redraws only when it differs
 * from the last one. The submission object reports its progress through its changed signal, which
 * leads to updateSending(). Both submit methods return at once while a submission is running, and
 * they derive the amount again from the ledger instead of using what is drawn.
 */
#include "ui/dialogs/finish_dialog.h"

#include "ledger/ledger_store.h"
#include "ledger/submission.h"
#include "ui/dialogs/dialog_texts.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/dialog_parts.h"
#include "ui/widgets/qt_text.h"
#include "ui/widgets/slider.h"
#include "ui/widgets/themed_label.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace chronar {

namespace {

// The slider's end is rounded up so that the whole held time can be reached, its position to the
// nearest second: 90.4 s held gives an end of 91 and a position of 90. The bounds are applied
// before the cast, since a double outside the int range has no defined conversion.
int wholeSeconds(double seconds, bool up) {
    const double s = std::max(0.0, up ? std::ceil(seconds) : std::round(seconds));
    return static_cast<int>(std::min<double>(s, std::numeric_limits<int>::max()));
}

} // namespace

// `id` is moved into id_, so header_ has to be read with id_; that works because id_ is declared,
// and so initialized, before header_. The submission object is a child of the dialog and is
// deleted with it.
FinishDialog::FinishDialog(LedgerStore& ledger, std::string id, SubmitAndCommit::Submit submit,
                           DialogMode mode, QWidget* parent)
    : DialogFrame(mode, kWidth, parent), ledger_(ledger), id_(std::move(id)),
      submission_(new SubmitAndCommit(std::move(submit), this)), header_(finishHeader(ledger.state(), id_)) {
    QVBoxLayout* box = boxLayout();
    auto* header = new DialogHeader(this->box());
    header->row()->addWidget(
        new ThemedLabel(qs(dialog_text::kFinishTitle), textStyle::body(14, 700), ColorRole::Text, header), 1);
    connect(header, &DialogHeader::closeRequested, this, [this] { requestClose(); });
    box->addWidget(header);

    body_ = new QWidget(this->box());
    auto* column = new QVBoxLayout(body_);
    column->setContentsMargins(15, 15, 15, 15);
    column->setSpacing(0);

    auto* names = new QHBoxLayout();
    names->setSpacing(10);
    auto* nameColumn = new QVBoxLayout();
    nameColumn->setSpacing(2);
    auto* project = new ElidedLabel(qs(header_.project), textStyle::body(13, 600), ColorRole::Text, body_);
    auto* desc = new ElidedLabel(qs(header_.desc), textStyle::body(11), ColorRole::Text2, body_);
    nameColumn->addWidget(project);
    nameColumn->addWidget(desc);
    names->addLayout(nameColumn, 1);
    days_ = new DialogButton(DialogButton::Kind::Chip, QString(), body_);
    days_->setIconName(QStringLiteral("calendar"));
    days_->setToolTip(qs(dialog_text::kDaysTip));
    names->addWidget(days_, 0, Qt::AlignVCenter);
    column->addLayout(names);
    column->addSpacing(14);

    auto* amountLine = new QHBoxLayout();
    amountLine->setSpacing(10);
    amountLine->addWidget(new FieldCaption(qs(dialog_text::kSendToRequest), QString(), body_), 0,
                          Qt::AlignBottom);
    amountLine->addStretch(1);
    percent_ = new ThemedLabel(QString(), textStyle::body(11), ColorRole::Text3, body_);
    amountLine->addWidget(percent_, 0, Qt::AlignBottom);
    amount_ = new ThemedLabel(QString(), textStyle::mono(30, 600), ColorRole::Accent, body_);
    amountLine->addWidget(amount_, 0, Qt::AlignBottom);
    column->addLayout(amountLine);
    column->addSpacing(8);

    slider_ = new Slider(body_);
    slider_->setSingleStep(1);
    slider_->setPageStep(60);
    slider_->setAccessibleName(qs(dialog_text::kSendToRequest));
    column->addWidget(slider_);
    column->addSpacing(6);

    auto* heldLine = new QHBoxLayout();
    heldLine->setSpacing(0);
    heldLine->addWidget(
        new ThemedLabel(qs(dialog_text::kNotLogged), textStyle::body(10.5), ColorRole::Text3, body_));
    held_ = new ThemedLabel(QString(), textStyle::mono(10.5), ColorRole::Text3, body_);
    heldLine->addWidget(held_);
    heldLine->addStretch(1);
    heldLine->addWidget(
        new ThemedLabel(qs(dialog_text::kToDiscard), textStyle::body(10.5), ColorRole::Text3, body_));
    discard_ = new ThemedLabel(QString(), textStyle::mono(10.5), ColorRole::Text3, body_);
    heldLine->addWidget(discard_);
    heldLine->addSpacing(10);
    reset_ = new DialogButton(DialogButton::Kind::Secondary, qs(dialog_text::kReset), body_);
    reset_->setFontPx(10.5);
    reset_->setPadding(3, 9);
    heldLine->addWidget(reset_);
    column->addLayout(heldLine);
    column->addSpacing(14);

    note_ = new NoteField(body_);
    column->addWidget(note_);
    column->addSpacing(10);

    error_ = new ThemedLabel(QString(), textStyle::body(11), ColorRole::Danger, body_);
    error_->setWordWrap(true);
    error_->hide();
    column->addWidget(error_);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    cancel_ = new DialogButton(DialogButton::Kind::Secondary, qs(dialog_text::kCancel), body_);
    continue_ = new DialogButton(DialogButton::Kind::AccentOutline, qs(dialog_text::kSendContinue), body_);
    main_ = new DialogButton(DialogButton::Kind::Primary, qs(dialog_text::kSendArchive), body_);
    main_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    buttons->addWidget(cancel_);
    buttons->addWidget(continue_);
    buttons->addWidget(main_, 1);
    column->addSpacing(6);
    column->addLayout(buttons);
    box->addWidget(body_);

    // The calendar needs a request to work on, so the click is ignored once the request has left
    // the ledger.
    connect(days_, &QAbstractButton::clicked, this, [this] {
        if (openCalendar_ && content_.exists) {
            openCalendar_(id_);
        }
    });
    // refresh() moves the slider too, and updating_ tells its moves from the user's. Only the
    // user's may become a choice.
    connect(slider_, &QSlider::valueChanged, this, [this](int value) {
        if (!updating_) {
            setAmount(value);
        }
    });
    connect(reset_, &QAbstractButton::clicked, this, [this] { reset(); });
    connect(cancel_, &QAbstractButton::clicked, this, [this] { requestClose(); });
    connect(continue_, &QAbstractButton::clicked, this, [this] { submitAndContinue(); });
    connect(main_, &QAbstractButton::clicked, this, [this] { finish(); });
    connect(submission_, &SubmitAndCommit::changed, this, [this] { updateSending(); });

    // A request that isn't there when the dialog opens: nothing is drawn.
    if (!findRequest(ledger_.state().requests, id_)) {
        body_->hide();
        header->hide();
        this->box()->hide();
    }
    refresh();
    updateSending();
    // Subscribed last, when the widgets that refresh() writes to exist and have been drawn once.
    // The subscription is also the last member declared, so it is destroyed before the others.
    ledgerSubscription_ = ledger_.subscribe([this](const auto&) { refresh(); });
}

FinishDialog::~FinishDialog() = default;

// Only the lower bound is applied here; finishContent() applies the upper one on each derivation.
// A choice of 250 s with 100 s held counts as 100, and as 250 once the held time has passed that.
void FinishDialog::setAmount(double seconds) {
    choice_.touched = true;
    choice_.amount = std::max(0.0, seconds);
    refresh();
}

// Leaves the choice touched at 0 instead of returning it to untouched, which would select the
// whole held time again. The main button then offers archiving without time.
void FinishDialog::reset() {
    setAmount(0);
}

void FinishDialog::finish() {
    if (submission_->sending()) {
        return;
    }
    const LedgerState& state = ledger_.state();
    // Derived from the state at the click, so the amount sent and the amount committed come from
    // one calculation.
    const FinishContent now = finishContent(state, id_, choice_);
    // The close callback can run after the dialog is gone; the QPointer then reads null and
    // nothing is called.
    QPointer<FinishDialog> self(this);
    auto close = [self] {
        if (self) {
            self->requestClose();
        }
    };
    if (!now.exists) {
        close();
        return;
    }
    // The commit callbacks capture the ledger pointer and copies of the id and amount, nothing of
    // the dialog. The amount stays the submitted one even if the held time grows while sending.
    LedgerStore* ledger = &ledger_;
    const std::string id = id_;
    if (now.amount > 0) {
        const double amount = now.amount;
        submission_->run(
            workLogEntries(state, {Selection{id, amount}}, note_->note().toStdString()),
            [ledger, id, amount] { ledger->commitSingle(id, amount, "finish"); }, close);
    } else {
        // Nothing goes to the server; the request is archived with what it logged before.
        submission_->run(
            {}, [ledger, id] { ledger->commitSingle(id, 0, "finishNoTime"); }, close);
    }
}

void FinishDialog::submitAndContinue() {
    if (submission_->sending()) {
        return;
    }
    const LedgerState& state = ledger_.state();
    const FinishContent now = finishContent(state, id_, choice_);
    // The button is hidden at 0, but the method is public, so the rule is enforced here as well:
    // without time or without the request there is nothing to submit.
    if (!now.exists || now.amount <= 0) {
        return;
    }
    QPointer<FinishDialog> self(this);
    LedgerStore* ledger = &ledger_;
    const std::string id = id_;
    const double amount = now.amount;
    submission_->run(
        workLogEntries(state, {Selection{id, amount}}, note_->note().toStdString(), true),
        [ledger, id, amount] { ledger->commitSingle(id, amount, "continue"); },
        [self] {
            if (self) {
                self->requestClose();
            }
        });
}

// drawn_ forces the first draw, because a content equal to the default-constructed content_ would
// otherwise count as already shown and leave the labels empty.
void FinishDialog::refresh() {
    FinishContent next = finishContent(ledger_.state(), id_, choice_);
    if (drawn_ && next == content_) {
        return;
    }
    content_ = std::move(next);
    drawn_ = true;
    days_->setLabel(QString::number(content_.dayCount) + qs(dialog_text::kDaysSuffix));
    days_->setAccessibleName(qs(dialog_text::kDaysTip));
    days_->setEnabled(content_.exists);
    percent_->setText(qs(content_.percentText));
    amount_->setText(qs(content_.amountText));
    held_->setText(qs(content_.heldText));
    discard_->setText(qs(content_.discardText));
    // Changing the range or the value emits valueChanged. Without the flag, 90.4 s held would come
    // back through setAmount() as a touched 90, and the dialog would stop following the held time
    // and discard 0.4 s.
    updating_ = true;
    const int end = wholeSeconds(content_.held, true);
    if (slider_->maximum() != end) {
        slider_->setRange(0, end);
    }
    // While the user drags, the handle is left where it is, so a ledger change can't pull it away.
    if (!slider_->isSliderDown()) {
        slider_->setValue(wholeSeconds(content_.amount, false));
    }
    updating_ = false;
    slider_->setAccessibleDescription(qs(content_.amountText));
    slider_->setEnabled(content_.exists);
    continue_->setVisible(content_.showContinue);
    // The button labels depend on the content as well as on the sending state, so they are set
    // again after each content change.
    updateSending();
}

// Combines the submission's state with content_, so refresh() has to store the new content before
// calling it. When sending ends the buttons get their content labels back, and an error, if there
// is one, appears above them with the choice and note still in place.
void FinishDialog::updateSending() {
    const bool sending = submission_->sending();
    note_->setSubmitting(sending);
    cancel_->setEnabled(!sending);
    continue_->setEnabled(!sending);
    main_->setEnabled(!sending);
    continue_->setLabel(qs(sending ? dialog_text::kSending : content_.continueLabel.c_str()));
    main_->setLabel(qs(sending ? dialog_text::kSending : content_.mainLabel.c_str()));
    const auto& error = submission_->error();
    error_->setText(error ? qs(*error) : QString());
    error_->setVisible(error.has_value());
}

} // namespace chronar
