/*
 * Lists the open requests that hold time, lets the user set what each one sends, and submits them
 * one by one or together. Row controls call the dialog's setters, which change choices_ and run
 * refresh(); ledger changes run it as well. refresh() derives a new content value, and when it
 * differs from the last one updates the totals and passes each row's part to its widget through
 * syncRows(). Submitting derives the content afresh, sends work log entries and leaves the ledger
 * commit to a callback. The sending state reaches the footer and the rows through updateSending().
 */
#include "ui/dialogs/send_dialog.h"

#include "ledger/ledger_store.h"
#include "ui/dialogs/dialog_texts.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/check_box.h"
#include "ui/widgets/color_dot.h"
#include "ui/widgets/dialog_parts.h"
#include "ui/widgets/distribution_bar.h"
#include "ui/widgets/painting.h"
#include "ui/widgets/qt_text.h"
#include "ui/widgets/scroll_body.h"
#include "ui/widgets/slider.h"
#include "ui/widgets/theme_apply.h"
#include "ui/widgets/themed_label.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace chronar {

namespace {

// The slider works in whole seconds; its end is the whole held time.
int sliderEnd(double held) {
    // Rounded up so that a fractional held time can be reached in full, and capped before the cast
    // because a larger double has no defined conversion to int.
    return static_cast<int>(
        std::min<double>(std::ceil(std::max(0.0, held)), std::numeric_limits<int>::max()));
}

// Rounded to the nearest second, unlike the end: 90.4 s held and untouched puts the handle at 90
// of 91. Row::set() keeps this rounded position from becoming the amount.
int sliderPosition(double amount) {
    return static_cast<int>(
        std::min<double>(std::llround(std::max(0.0, amount)), std::numeric_limits<int>::max()));
}

DialogButton* smallSecondary(const QString& label, double px, int padV, int padH, QWidget* parent) {
    auto* button = new DialogButton(DialogButton::Kind::Secondary, label, parent);
    button->setFontPx(px);
    button->setPadding(padV, padH);
    return button;
}

} // namespace

// One request of the list: include box, colour dot, names, held, days chip, row amount and the
// two single-row buttons over the slider and what the row discards.
class SendDialog::Row : public QWidget {
public:
    // Builds the widgets without request data; the first set() fills them in. The dialog is only
    // the first parent: adding the row to rowsColumn_ in syncRows() moves it to the widget that
    // holds that layout.
    Row(SendDialog* dialog, const std::string& id) : QWidget(dialog), dialog_(dialog), id_(id) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(11, 9, 11, 9);
        column->setSpacing(6);

        auto* first = new QHBoxLayout();
        first->setSpacing(10);
        include_ = new CheckBox(QString(), textStyle::body(11, 600), this);
        dot_ = new ColorDot(9, this);
        dot_->setAlwaysFull(true);
        auto* names = new QVBoxLayout();
        names->setSpacing(1);
        project_ = new ElidedLabel(QString(), textStyle::body(12, 600), ColorRole::Text, this);
        desc_ = new ElidedLabel(QString(), textStyle::body(10.5), ColorRole::Text2, this);
        names->addWidget(project_);
        names->addWidget(desc_);
        auto* heldGroup = new QHBoxLayout();
        heldGroup->setSpacing(0);
        heldPrefix_ =
            new ThemedLabel(qs(dialog_text::kHeldPrefix), textStyle::body(10.5), ColorRole::Text3, this);
        held_ = new ThemedLabel(QString(), textStyle::mono(10.5), ColorRole::Text, this);
        heldGroup->addWidget(heldPrefix_);
        heldGroup->addWidget(held_);
        days_ = new DialogButton(DialogButton::Kind::Chip, QString(), this);
        days_->setIconName(QStringLiteral("calendar"));
        days_->setToolTip(qs(dialog_text::kDaysTip));
        amount_ = new ThemedLabel(QString(), textStyle::mono(14, 600), ColorRole::Accent, this);
        // Together with the fixed width of the discard text, this keeps the columns of different
        // rows aligned and the slider's length steady while the digits change.
        amount_->setFixedWidth(70);
        amount_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* buttons = new QVBoxLayout();
        buttons->setSpacing(3);
        continue_ = smallSecondary(qs(dialog_text::kSendContinue), 10.5, 3, 8, this);
        archive_ = smallSecondary(qs(dialog_text::kSendArchive), 10.5, 3, 8, this);
        buttons->addWidget(continue_);
        buttons->addWidget(archive_);

        first->addWidget(include_, 0, Qt::AlignVCenter);
        first->addWidget(dot_, 0, Qt::AlignVCenter);
        first->addLayout(names, 1);
        first->addLayout(heldGroup);
        first->addWidget(days_, 0, Qt::AlignVCenter);
        first->addWidget(amount_, 0, Qt::AlignVCenter);
        first->addLayout(buttons);
        column->addLayout(first);

        auto* second = new QHBoxLayout();
        second->setSpacing(10);
        slider_ = new Slider(this);
        slider_->setSingleStep(1);
        slider_->setPageStep(60);
        discard_ = new ThemedLabel(QString(), textStyle::mono(9.5), ColorRole::Danger, this);
        discard_->setFixedWidth(90);
        discard_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        second->addWidget(slider_, 1);
        second->addWidget(discard_);
        column->addLayout(second);

        // The row stores no choice itself. It reports to the dialog under its id, and the result
        // comes back through refresh() and set(), in the same call when the content changed.
        connect(include_, &QCheckBox::toggled, this, [this](bool on) { dialog_->setIncluded(id_, on); });
        connect(days_, &QAbstractButton::clicked, this, [this] {
            if (dialog_->openCalendar_) {
                dialog_->openCalendar_(id_);
            }
        });
        connect(continue_, &QAbstractButton::clicked, this, [this] { dialog_->submitRow(id_, false); });
        connect(archive_, &QAbstractButton::clicked, this, [this] { dialog_->submitRow(id_, true); });
        // set() moves the slider too; updating_ keeps those moves from being recorded as the
        // user's choice.
        connect(slider_, &QSlider::valueChanged, this, [this](int value) {
            if (!updating_) {
                dialog_->setAmount(id_, value);
            }
        });
    }

    // Called with new content by syncRows() and with unchanged content by updateSending(), where
    // only `sending` differs. The button states are therefore set on each call, while names,
    // colour and fade are touched only when their value differs from last_. drawn_ makes the first
    // call set them all, even where the row equals a default SendRow.
    void set(const SendRow& row, bool sending) {
        if (!drawn_ || row.tno != last_.tno) {
            const QString tno = qs(row.tno);
            include_->setAccessibleName(qs(dialog_text::kIncludeName) + ": " + tno);
            slider_->setAccessibleName(qs(dialog_text::kAmountName) + ": " + tno);
            continue_->setAccessibleName(qs(dialog_text::kSendContinue) + ": " + tno);
            archive_->setAccessibleName(qs(dialog_text::kSendArchive) + ": " + tno);
        }
        if (!drawn_ || row.project != last_.project) {
            project_->setText(qs(row.project));
        }
        if (!drawn_ || row.desc != last_.desc) {
            desc_->setText(qs(row.desc));
        }
        if (!drawn_ || row.colorIndex != last_.colorIndex) {
            dot_->set(row.colorIndex, true);
        }
        if (!drawn_ || row.active != last_.active) {
            held_->setColorRole(row.active ? ColorRole::Text : ColorRole::Text3);
        }
        held_->setText(qs(row.heldText));
        amount_->setText(qs(row.amountText));
        discard_->setText(qs(row.discardText));
        if (!drawn_ || row.dayCount != last_.dayCount) {
            days_->setLabel(QString::number(row.dayCount) + qs(dialog_text::kDaysSuffix));
            days_->setAccessibleName(qs(dialog_text::kDaysTip) + ": " + qs(row.tno));
        }
        include_->setCheckedQuietly(row.included);
        {
            // Both the new range and the new value can emit valueChanged. Unguarded, an untouched
            // row holding 90.4 s would become touched at 90, stop following the held time and
            // discard the rest.
            updating_ = true;
            const int end = sliderEnd(row.held);
            if (slider_->maximum() != end) {
                slider_->setRange(0, end);
            }
            // A handle being dragged stays under the pointer even when the held time changes
            // meanwhile.
            if (!slider_->isSliderDown()) {
                slider_->setValue(sliderPosition(row.amount));
            }
            updating_ = false;
        }
        // Screen readers read the amount, not the raw seconds.
        slider_->setAccessibleDescription(qs(row.amountText));
        slider_->setEnabled(row.included);
        // An excluded row can't be submitted alone either; submitRow() checks the same condition
        // again.
        continue_->setEnabled(row.included && !sending);
        archive_->setEnabled(row.included && !sending);
        if (!drawn_ || row.included != last_.included) {
            if (row.included) {
                // The widget owns its effect: setting null deletes the fade, and setting a new one
                // replaces the old. Doing this only on a change saves making a new effect at each
                // redraw.
                setGraphicsEffect(nullptr);
            } else {
                auto* fade = new QGraphicsOpacityEffect(this);
                fade->setOpacity(0.5);
                setGraphicsEffect(fade);
            }
        }
        // Stored last, since the comparisons above need the previous row.
        last_ = row;
        drawn_ = true;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // The theme is looked up at each paint, so a repaint is enough to show changed colours.
        const ThemeTokens& t = themeOf(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintBox(p, rect(), metrics::radiusSm, t.surface2, t.border);
    }

private:
    // Not owned. The row reaches the dialog's private members through it and must not outlive the
    // dialog.
    SendDialog* dialog_;
    // Fixed for the widget's life and equal to its key in rows_; a different request gets a
    // different Row.
    std::string id_;
    SendRow last_;
    bool drawn_ = false;
    bool updating_ = false;
    CheckBox* include_;
    ColorDot* dot_;
    ElidedLabel* project_;
    ElidedLabel* desc_;
    ThemedLabel* heldPrefix_;
    ThemedLabel* held_;
    DialogButton* days_;
    ThemedLabel* amount_;
    DialogButton* continue_;
    DialogButton* archive_;
    QSlider* slider_;
    ThemedLabel* discard_;
};

// The submission object is a child of the dialog and goes with it. The widgets are built from top
// to bottom, then connected, then filled by the first refresh().
SendDialog::SendDialog(LedgerStore& ledger, SubmitAndCommit::Submit submit, DialogMode mode, QWidget* parent)
    : DialogFrame(mode, kWidth, parent), ledger_(ledger),
      submission_(new SubmitAndCommit(std::move(submit), this)) {
    QVBoxLayout* box = boxLayout();

    auto* header = new DialogHeader(this->box());
    header->row()->addWidget(
        new ThemedLabel(qs(dialog_text::kSendTitle), textStyle::body(14, 700), ColorRole::Text, header), 1);
    connect(header, &DialogHeader::closeRequested, this, [this] { requestClose(); });
    box->addWidget(header);

    auto* body = new ScrollBody(QMargins(15, 15, 15, 15), 0, this->box());
    QVBoxLayout* column = body->column();
    bar_ = new DistributionBar(ledger_, body->content());
    column->addWidget(bar_);
    column->addSpacing(12);

    auto* summary = new QHBoxLayout();
    summary->setSpacing(0);
    summary->addWidget(
        new ThemedLabel(qs(dialog_text::kToSend), textStyle::body(10.5), ColorRole::Text3, body->content()));
    toSend_ = new ThemedLabel(QString(), textStyle::mono(10.5, 700), ColorRole::Accent, body->content());
    summary->addWidget(toSend_);
    summary->addStretch(1);
    summary->addWidget(new ThemedLabel(qs(dialog_text::kToDiscard), textStyle::body(10.5), ColorRole::Text3,
                                       body->content()));
    toDiscard_ = new ThemedLabel(QString(), textStyle::mono(10.5, 700), ColorRole::Danger, body->content());
    summary->addWidget(toDiscard_);
    column->addLayout(summary);
    column->addSpacing(12);

    note_ = new NoteField(body->content());
    column->addWidget(note_);
    column->addSpacing(12);

    auto* includeLine = new QHBoxLayout();
    includeAll_ = new CheckBox(qs(dialog_text::kIncludeAll), textStyle::body(11, 600), body->content());
    reset_ = smallSecondary(qs(dialog_text::kReset), 10.5, 4, 10, body->content());
    includeLine->addWidget(includeAll_);
    includeLine->addStretch(1);
    includeLine->addWidget(reset_);
    column->addLayout(includeLine);
    column->addSpacing(8);

    rowsColumn_ = new QVBoxLayout();
    rowsColumn_->setSpacing(6);
    column->addLayout(rowsColumn_);
    column->addStretch(1);
    // Only the scrolling body takes the spare height, so the error band and the footer, added to
    // the box after it, stay in view however long the list is.
    box->addWidget(body, 1);

    errorBand_ = new DialogBand(this->box());
    auto* errorRow = new QHBoxLayout(errorBand_);
    errorRow->setContentsMargins(15, 9, 15, 8);
    error_ = new ThemedLabel(QString(), textStyle::body(11), ColorRole::Danger, errorBand_);
    error_->setWordWrap(true);
    errorRow->addWidget(error_);
    errorBand_->hide();
    box->addWidget(errorBand_);

    auto* footer = new DialogBand(this->box());
    footer->setBottomRounded(true);
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(15, 12, 15, 12);
    footerRow->setSpacing(0);
    footerRow->addWidget(
        new ThemedLabel(qs(dialog_text::kFooterSend), textStyle::body(12), ColorRole::Text2, footer));
    footerAmount_ = new ThemedLabel(QString(), textStyle::mono(12, 700), ColorRole::Text, footer);
    footerRow->addWidget(footerAmount_);
    footerCount_ = new ThemedLabel(QString(), textStyle::body(12), ColorRole::Text2, footer);
    footerRow->addWidget(footerCount_);
    footerRow->addStretch(1);
    cancel_ = new DialogButton(DialogButton::Kind::Secondary, qs(dialog_text::kCancel), footer);
    sendContinue_ =
        new DialogButton(DialogButton::Kind::AccentOutline, qs(dialog_text::kSendContinue), footer);
    // The minimum width of both send buttons keeps the footer from shifting when their labels
    // change to the shorter sending text.
    sendContinue_->setMinimumWidth(176);
    sendArchive_ = new DialogButton(DialogButton::Kind::Primary, qs(dialog_text::kSendArchive), footer);
    sendArchive_->setMinimumWidth(176);
    footerRow->addWidget(cancel_);
    footerRow->addSpacing(8);
    footerRow->addWidget(sendContinue_);
    footerRow->addSpacing(8);
    footerRow->addWidget(sendArchive_);
    box->addWidget(footer);

    // The box's new state is ignored: toggleIncludeAll() decides from the rows, and refresh() then
    // sets the box to match them.
    connect(includeAll_, &QCheckBox::toggled, this, [this] { toggleIncludeAll(); });
    connect(reset_, &QAbstractButton::clicked, this, [this] { reset(); });
    connect(cancel_, &QAbstractButton::clicked, this, [this] { requestClose(); });
    connect(sendContinue_, &QAbstractButton::clicked, this, [this] { submitAll(false); });
    connect(sendArchive_, &QAbstractButton::clicked, this, [this] { submitAll(true); });
    connect(submission_, &SubmitAndCommit::changed, this, [this] { updateSending(); });

    refresh();
    updateSending();
    // Subscribed after the first draw, when the widgets that refresh() uses exist.
    ledgerSubscription_ = ledger_.subscribe([this](const auto&) { refresh(); });
}

SendDialog::~SendDialog() = default;

// Negative values become 0 here, while the held time as upper bound is applied by sendContent().
// The choice itself is kept: 250 s chosen with 100 s held sends 100, and 250 once that much is
// held.
void SendDialog::setAmount(const std::string& id, double seconds) {
    SendChoice& choice = choices_[id];
    choice.touched = true;
    choice.amount = std::max(0.0, seconds);
    refresh();
}

// Changes only the include flag, so a row taken back in has the amount chosen before it was
// excluded.
void SendDialog::setIncluded(const std::string& id, bool included) {
    choices_[id].include = included;
    refresh();
}

void SendDialog::reset() {
    // The content tells which rows are listed and included at this moment. It holds copies, not
    // references into choices_, so the map can be moved into the call on the next line.
    const SendContent now = sendContent(ledger_.state(), choices_);
    choices_ = resetChoices(now, std::move(choices_));
    refresh();
}

void SendDialog::toggleIncludeAll() {
    const SendContent now = sendContent(ledger_.state(), choices_);
    // Qualified because the member of the same name hides the free function.
    choices_ = chronar::toggleIncludeAll(now, std::move(choices_));
    refresh();
}

void SendDialog::submitAll(bool finish) {
    if (submission_->sending()) {
        return;
    }
    // The amounts of this moment, not of the last redraw.
    const LedgerState& state = ledger_.state();
    // One list of selections feeds both the entries and the commit, so the server and the ledger
    // get the same amounts even if more time is collected while sending.
    std::vector<Selection> selections = bulkSelections(sendContent(state, choices_));
    std::vector<WorkLogEntry> entries = workLogEntries(state, selections, note_->note().toStdString());
    // The commit callback takes the ledger pointer and its own copy of the selections, so it needs
    // nothing of the dialog. The callback that closes does, and checks a QPointer first.
    LedgerStore* ledger = &ledger_;
    QPointer<SendDialog> self(this);
    submission_->run(
        std::move(entries),
        [ledger, selections, finish] { ledger->dispatch("commitBulk", commitBulkArgs(selections, finish)); },
        [self] {
            if (self) {
                self->requestClose();
            }
        });
}

// Submits one row through the same bulk commit, as a list of one selection. A running submission
// blocks it, whichever button started that one, since the dialog has a single submission object.
void SendDialog::submitRow(const std::string& id, bool finish) {
    if (submission_->sending()) {
        return;
    }
    const LedgerState& state = ledger_.state();
    const SendContent now = sendContent(state, choices_);
    const auto row =
        std::find_if(now.rows.begin(), now.rows.end(), [&](const SendRow& r) { return r.id == id; });
    // The request may have left the list or been excluded since the call was set off; then nothing
    // is sent.
    if (row == now.rows.end() || !row->included) {
        return;
    }
    std::vector<Selection> selections{Selection{row->id, row->amount}};
    std::vector<WorkLogEntry> entries = workLogEntries(state, selections, note_->note().toStdString());
    LedgerStore* ledger = &ledger_;
    // The dialog stays open; the row leaves the list once the owner's state shows it done.
    submission_->run(
        std::move(entries),
        [ledger, selections, finish] { ledger->dispatch("commitBulk", commitBulkArgs(selections, finish)); },
        {});
}

void SendDialog::refresh() {
    SendContent next = sendContent(ledger_.state(), choices_);
    // The bar is fed before the comparison because it takes the whole ledger state, which can
    // change without changing the content compared below.
    bar_->setState(ledger_.state(), next.unlogged);
    if (drawn_ && next == content_) {
        return;
    }
    content_ = std::move(next);
    drawn_ = true;
    toSend_->setText(qs(content_.toSendText));
    toDiscard_->setText(qs(content_.toDiscardText));
    footerAmount_->setText(qs(content_.toSendText));
    footerCount_->setText(qs(dialog_text::kFooterDot) + QString::number(content_.includedCount) +
                          qs(dialog_text::kFooterRequests));
    // Set quietly because a toggled signal here would run toggleIncludeAll() and change the user's
    // choices during a redraw.
    includeAll_->setCheckedQuietly(content_.allIncluded);
    syncRows();
}

SendDialog::Row* SendDialog::rowFor(const std::string& id) const {
    const auto found = rows_.find(id);
    return found == rows_.end() ? nullptr : found->second;
}

// Brings the widgets in line with content_ in three steps: make or update a widget for each row,
// delete those whose request is no longer listed, then put the layout in order. Widgets are reused
// by id, so a row keeps its focus and a running drag across redraws.
void SendDialog::syncRows() {
    const bool sending = submission_->sending();
    std::vector<std::string> order;
    order.reserve(content_.rows.size());
    for (const SendRow& row : content_.rows) {
        order.push_back(row.id);
        Row* widget = rowFor(row.id);
        if (!widget) {
            widget = new Row(this, row.id);
            // Not yet in the layout. A new id makes `order` differ from rowOrder_, so the last
            // step below adds and shows it.
            rows_[row.id] = widget;
        }
        widget->set(row, sending);
    }
    for (auto it = rows_.begin(); it != rows_.end();) {
        if (std::find(order.begin(), order.end(), it->first) == order.end()) {
            // Deleting a widget also takes it out of its layout. erase() returns the next entry,
            // which keeps the loop valid.
            delete it->second;
            it = rows_.erase(it);
        } else {
            ++it;
        }
    }
    // Skipped while the order is unchanged, the usual case when only amounts change. Otherwise
    // each widget in turn is taken out and added at the end, which leaves them in list order: B, A
    // becomes A, B after A and then B are moved.
    if (order != rowOrder_) {
        for (const std::string& id : order) {
            Row* widget = rows_.at(id);
            rowsColumn_->removeWidget(widget);
            rowsColumn_->addWidget(widget);
            widget->show();
        }
        rowOrder_ = std::move(order);
    }
}

// Locks the note and the footer buttons while a submission runs and shows its error, if any,
// afterwards. It reads content_ and the row widgets, so the constructor calls it after refresh().
void SendDialog::updateSending() {
    const bool sending = submission_->sending();
    note_->setSubmitting(sending);
    cancel_->setEnabled(!sending);
    sendContinue_->setEnabled(!sending);
    sendArchive_->setEnabled(!sending);
    sendContinue_->setLabel(qs(sending ? dialog_text::kSending : dialog_text::kSendContinue));
    sendArchive_->setLabel(qs(sending ? dialog_text::kSending : dialog_text::kSendArchive));
    const auto& error = submission_->error();
    error_->setText(error ? qs(*error) : QString());
    errorBand_->setVisible(error.has_value());
    // The rows get their stored content again with the new flag, which enables or disables their
    // two submit buttons; their sliders and include boxes stay usable while sending.
    for (const SendRow& row : content_.rows) {
        if (Row* widget = rowFor(row.id)) {
            widget->set(row, sending);
        }
    }
}

} // namespace chronar
