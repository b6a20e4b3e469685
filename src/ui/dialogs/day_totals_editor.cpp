/*
 * Edits per-day totals in a private copy and hands the result over in one go. Sliders and bin
 * buttons change edited_ through setDay() and deleteDay(), which also renew the sum, while
 * spec_.days keeps the original values. Only confirm() passes the copy to the spec's callback;
 * closing from the header leaves the callback uncalled and so drops the edits. The rows are built
 * once, and rows_ finds a day's row by its date key until the day is deleted.
 */
#include "ui/dialogs/day_totals_editor.h"

#include "ledger/format.h"
#include "ui/dialogs/dialog_texts.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/dialog_parts.h"
#include "ui/widgets/qt_text.h"
#include "ui/widgets/scroll_body.h"
#include "ui/widgets/slider.h"
#include "ui/widgets/themed_label.h"

#include <QHBoxLayout>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace chronar {

namespace {

// A scroll body that never asks for more than the list's limit.
class LimitedBody : public ScrollBody {
public:
    using ScrollBody::ScrollBody;
    QSize sizeHint() const override {
        QSize size = ScrollBody::sizeHint();
        // A longer list keeps its full content and scrolls within this height.
        size.setHeight(std::min(size.height(), DayTotalsEditor::kListMaxHeight));
        return size;
    }
};

} // namespace

// The end is at least 1, so a day of 0 seconds still gets a slider with a range; 3599.6 gives
// 3600. The upper limit is applied before the cast, because converting a double too large for int
// is undefined.
int dayEditorSliderEnd(double ledgerValue) {
    const double end = std::round(std::max(1.0, ledgerValue));
    return static_cast<int>(std::min<double>(end, std::numeric_limits<int>::max()));
}

// edited_ is copied from spec_.days, since the `spec` parameter has been moved from by then. This
// relies on spec_ being declared before edited_.
DayTotalsEditor::DayTotalsEditor(Spec spec, DialogMode mode, QWidget* parent)
    : DialogFrame(mode, kWidth, parent), spec_(std::move(spec)), edited_(spec_.days) {
    QVBoxLayout* box = boxLayout();
    auto* header = new DialogHeader(this->box());
    auto* titles = new QVBoxLayout();
    titles->setSpacing(2);
    titles->addWidget(new ThemedLabel(spec_.title, textStyle::body(13, 700), ColorRole::Text, header));
    titles->addWidget(
        new ThemedLabel(qs(dialog_text::kEditorHint), textStyle::body(10.5), ColorRole::Text3, header));
    header->row()->addLayout(titles, 1);
    sum_ = new ThemedLabel(QString(), textStyle::mono(17), ColorRole::Text, header);
    sum_->setFixedColor(spec_.color);
    header->row()->addWidget(sum_, 0, Qt::AlignVCenter);
    connect(header, &DialogHeader::closeRequested, this, [this] { requestClose(); });
    box->addWidget(header);

    auto* body = new LimitedBody(QMargins(15, 10, 15, 10), 6, this->box());
    list_ = body->column();
    empty_ =
        new ThemedLabel(qs(dialog_text::kNoDays), textStyle::body(11), ColorRole::Text3, body->content());
    list_->addWidget(empty_);
    box->addWidget(body, 1);

    auto* footer = new QWidget(this->box());
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(15, 6, 15, 15);
    auto* confirmButton = new DialogButton(DialogButton::Kind::Primary, qs(dialog_text::kConfirm), footer);
    confirmButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    footerRow->addWidget(confirmButton);
    box->addWidget(footer);
    connect(confirmButton, &QAbstractButton::clicked, this, [this] { confirm(); });

    // Needs list_, empty_ and sum_ in place: the rows go into list_ under the parent of empty_,
    // and the sum is written to sum_.
    rebuildRows();
    refreshSum();
}

void DayTotalsEditor::setDay(const std::string& date, double seconds) {
    // Only days still in the copy can be set, so a deleted day can't come back through its slider.
    if (edited_.count(date) == 0) {
        return;
    }
    // Negative values become 0. A day set to 0 stays in the result, unlike a deleted one.
    edited_[date] = std::max(0.0, seconds);
    refreshSum();
}

void DayTotalsEditor::deleteDay(const std::string& date) {
    edited_.erase(date);
    if (auto it = rows_.find(date); it != rows_.end()) {
        // The click that leads here comes from a button inside this row, so the row must outlive
        // the signal; hide() takes it out of the list meanwhile.
        it->second->deleteLater();
        it->second->hide();
        rows_.erase(it);
    }
    empty_->setVisible(edited_.empty());
    refreshSum();
}

void DayTotalsEditor::confirm() {
    // The callback gets the edits before the dialog is asked to close.
    if (spec_.confirm) {
        spec_.confirm(edited_);
    }
    requestClose();
}

void DayTotalsEditor::rebuildRows() {
    const std::string today = todayKey();
    // Newest first.
    for (auto it = spec_.days.rbegin(); it != spec_.days.rend(); ++it) {
        const std::string date = it->first;
        auto* row = new QWidget(empty_->parentWidget());
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(10);
        auto* labels = new QWidget(row);
        labels->setFixedWidth(92);
        auto* labelColumn = new QVBoxLayout(labels);
        labelColumn->setContentsMargins(0, 0, 0, 0);
        labelColumn->setSpacing(0);
        labelColumn->addWidget(
            new ThemedLabel(qs(dayLabel(date, today)), textStyle::body(11.5, 600), ColorRole::Text, labels));
        labelColumn->addWidget(
            new ThemedLabel(qs(ageLabel(date, today)), textStyle::body(10), ColorRole::Text3, labels));
        line->addWidget(labels);
        auto* slider = new Slider(row);
        // The range ends at the day's original total, so apart from rounding and the minimum of 1
        // a slider can lower a day or bring it back, but not raise it.
        slider->setRange(0, dayEditorSliderEnd(it->second));
        // Set before valueChanged is connected, so the rounding doesn't reach edited_: a day of
        // 90.4 s puts the slider at 90 but keeps 90.4 until the slider is moved.
        slider->setValue(static_cast<int>(std::round(std::max(0.0, it->second))));
        slider->setAccessibleName(qs(weekdayDateLabel(date)));
        line->addWidget(slider, 1);
        auto* value =
            new ThemedLabel(qs(formatClock(it->second)), textStyle::mono(12, 600), ColorRole::Text, row);
        value->setFixedColor(spec_.color);
        value->setFixedWidth(64);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        line->addWidget(value);
        auto* remove = new IconButton(QStringLiteral("bin"), qs(dialog_text::kDeleteDayTip), row);
        remove->setAccessibleName(qs(dialog_text::kDeleteDayTip) + ": " + qs(weekdayDateLabel(date)));
        line->addWidget(remove);
        // `date` is captured by value, as the loop's variable is gone by the time the slider
        // moves.
        connect(slider, &QSlider::valueChanged, this, [this, date, value, slider](int seconds) {
            setDay(date, seconds);
            value->setText(qs(formatClock(seconds)));
            slider->setAccessibleDescription(value->text());
        });
        connect(remove, &QAbstractButton::clicked, this, [this, date] { deleteDay(date); });
        list_->addWidget(row);
        rows_[date] = row;
    }
    empty_->setVisible(edited_.empty());
}

// Adds up the whole copy each time, so deleted days drop out without separate bookkeeping; an
// empty copy gives 0.
void DayTotalsEditor::refreshSum() {
    double sum = 0;
    for (const auto& [date, seconds] : edited_) {
        sum += seconds;
    }
    sum_->setText(qs(formatClock(sum)));
}

} // namespace chronar
