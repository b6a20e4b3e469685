/*
 * Builds the calendar's widgets once and refills them from then on. refresh() derives a
 * CalendarContent from the ledger's state, the shown month and the notice flag, and writes it to
 * the widgets if it differs from the one drawn last. Cells pass clicks and wheel events on by
 * index to clickCell() and wheelCell(), which call the ledger and leave the redraw of the changed
 * days to the ledger subscription. The constructor has to set the child pointers before its first
 * refresh(), which writes through them.
 */
#include "ui/dialogs/day_calendar.h"

#include "ledger/format.h"
#include "ledger/ledger_store.h"
#include "ui/dialogs/dialog_texts.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/dialog_parts.h"
#include "ui/widgets/painting.h"
#include "ui/widgets/qt_text.h"
#include "ui/widgets/theme_apply.h"
#include "ui/widgets/themed_label.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace chronar {

namespace {

// The small legend swatch in the look of an active day.
class Swatch : public QWidget {
public:
    explicit Swatch(QWidget* parent) : QWidget(parent) { setFixedSize(12, 12); }

protected:
    void paintEvent(QPaintEvent*) override {
        const ThemeTokens& t = themeOf(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintBox(p, rect(), 3, t.accentDim, t.accent);
    }
};

} // namespace

// One day of the grid. Pressing it (mouse, keyboard or a screen reader) toggles the day; the
// wheel changes its weight.
class DayCalendar::Cell : public QAbstractButton {
public:
    // The index is the cell's fixed place in the grid; which date it stands for changes with the
    // month shown.
    Cell(DayCalendar* calendar, int index) : QAbstractButton(calendar), calendar_(calendar), index_(index) {
        setFixedHeight(kCellHeight);
        setMinimumWidth(20);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFocusPolicy(Qt::NoFocus);
        // Not checkable: a screen reader's action on a checkable button toggles it without a
        // click, and the click is what asks the ledger. Whether the day counts is in its name.
        connect(this, &QAbstractButton::clicked, this, [this] { calendar_->clickCell(index_); });
    }

    void set(const CalendarCell& cell) {
        // Leaves unchanged cells alone, so a refresh repaints only those whose data differ.
        if (cell == cell_) {
            return;
        }
        cell_ = cell;
        setCursor(cell.future ? Qt::ForbiddenCursor : Qt::PointingHandCursor);
        // The accessible name carries the state that sighted users get from the colours: the date,
        // then the active-day text, then the day's share if it has one.
        QString name = qs(weekdayDateLabel(cell.date));
        if (cell.active) {
            name += qs(dialog_text::kActiveDay);
            if (!cell.secondsText.empty()) {
                name += " · " + qs(cell.secondsText);
            }
        }
        setAccessibleName(name);
        update();
    }

    QSize sizeHint() const override { return {58, kCellHeight}; }

    bool active() const { return cell_.active; }

protected:
    // One notch up arrives as an angle of 120, goes on as −120 and adds 0.25 to the weight of an
    // active day. The event is accepted over inactive cells too, so that it doesn't scroll a
    // parent instead.
    void wheelEvent(QWheelEvent* event) override {
        event->accept();
        // The page's wheel counts downward scrolling as positive; Qt the other way round.
        calendar_->wheelCell(index_, -event->angleDelta().y());
    }

    void paintEvent(QPaintEvent*) override {
        const ThemeTokens& t = themeOf(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The future goes first: a coming day that also lies outside the month is drawn at 0.3,
        // not 0.45.
        if (cell_.future) {
            p.setOpacity(0.3);
        } else if (!cell_.inMonth) {
            p.setOpacity(0.45);
        }
        const QRectF area(rect());
        if (cell_.active) {
            paintBox(p, area, metrics::radiusSm, t.accentDim, cell_.danger ? t.danger : t.accent);
        } else {
            paintBox(p, area, metrics::radiusSm, t.surface2, t.border);
        }
        p.setFont(bodyFont(11, 600));
        // An active day's number is white in whichever month it lies; the month only decides
        // between the two greys of inactive days.
        p.setPen(cell_.active ? fixed::white() : cell_.inMonth ? t.text2 : t.text3);
        p.drawText(area.adjusted(7, 4, -4, -4), Qt::AlignTop | Qt::AlignLeft, QString::number(cell_.day));
        if (!cell_.secondsText.empty()) {
            p.setFont(monoFont(9.5));
            p.setPen(cell_.danger ? t.danger : t.accent);
            p.drawText(area.adjusted(7, 4, -4, -5), Qt::AlignBottom | Qt::AlignLeft, qs(cell_.secondsText));
        }
    }

private:
    DayCalendar* calendar_;
    int index_;
    CalendarCell cell_;
};

// Opens on the current month, wherever the request's days lie.
DayCalendar::DayCalendar(LedgerStore& ledger, std::string id, DialogMode mode, QWidget* parent)
    : DialogFrame(mode, kWidth, parent), ledger_(ledger), id_(std::move(id)), month_(monthOf(todayKey())) {
    QVBoxLayout* box = boxLayout();
    // Holds everything the dialog shows, so that refresh() can hide it all with one call when the
    // request is gone.
    content_widget_ = new QWidget(this->box());
    auto* outer = new QVBoxLayout(content_widget_);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* header = new DialogHeader(content_widget_);
    auto* names = new QVBoxLayout();
    names->setSpacing(2);
    project_ = new ElidedLabel(QString(), textStyle::body(13, 700), ColorRole::Text, header);
    desc_ = new ElidedLabel(QString(), textStyle::body(10.5), ColorRole::Text2, header);
    names->addWidget(project_);
    names->addWidget(desc_);
    header->row()->addLayout(names, 1);
    connect(header, &DialogHeader::closeRequested, this, [this] { requestClose(); });
    outer->addWidget(header);

    auto* body = new QWidget(content_widget_);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(15, 14, 15, 14);
    column->setSpacing(0);

    auto* top = new QHBoxLayout();
    auto* heldColumn = new QVBoxLayout();
    heldColumn->setSpacing(2);
    heldColumn->addWidget(new ThemedLabel(qs(dialog_text::kSpreadCaption), textStyle::caps(9.5, 400, 0.06),
                                          ColorRole::Text3, body));
    auto* heldLine = new QHBoxLayout();
    heldLine->setSpacing(10);
    held_ = new ThemedLabel(QString(), textStyle::mono(24), ColorRole::Text, body);
    dayCount_ = new ThemedLabel(QString(), textStyle::body(11), ColorRole::Text2, body);
    // Aligned by baseline, because the two labels differ widely in font size.
    heldLine->addWidget(held_, 0, Qt::AlignBaseline);
    heldLine->addWidget(dayCount_, 0, Qt::AlignBaseline);
    heldLine->addStretch(1);
    heldColumn->addLayout(heldLine);
    top->addLayout(heldColumn, 1);
    auto* equalize = new DialogButton(DialogButton::Kind::Secondary, qs(dialog_text::kEqualize), body);
    equalize->setFontPx(10.5);
    equalize->setPadding(4, 10);
    top->addWidget(equalize, 0, Qt::AlignVCenter);
    column->addLayout(top);
    column->addSpacing(12);

    auto* monthLine = new QHBoxLayout();
    auto* previous = IconButton::withSign(qs(dialog_text::kPreviousMonth), qs(dialog_text::kPreviousMonthTip),
                                          14, 600, body);
    auto* next =
        IconButton::withSign(qs(dialog_text::kNextMonth), qs(dialog_text::kNextMonthTip), 14, 600, body);
    monthTitle_ = new ThemedLabel(QString(), textStyle::body(12, 700), ColorRole::Text, body);
    monthTitle_->setAlignment(Qt::AlignCenter);
    monthLine->addWidget(previous);
    monthLine->addWidget(monthTitle_, 1);
    monthLine->addWidget(next);
    column->addLayout(monthLine);
    column->addSpacing(8);

    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(kCellGap);
    grid->setVerticalSpacing(kCellGap);
    // Row 0 holds the weekday names. Column 0 has to be Monday, as monthGridDates() starts each
    // week there.
    for (int d = 0; d < 7; ++d) {
        auto* label =
            new ThemedLabel(qs(dialog_text::kWeekdays[d]), textStyle::body(9, 700), ColorRole::Text3, body);
        label->setAlignment(Qt::AlignCenter);
        grid->addWidget(label, 0, d);
    }
    for (int i = 0; i < 42; ++i) {
        cells_[i] = new Cell(this, i);
        // The Cell constructor makes the calendar its parent; moving the cell under `body` lets it
        // hide together with content_widget_. Its calendar_ pointer still leads to the calendar.
        cells_[i]->setParent(body);
        // Seven cells to a row, below the weekday names: index 10 lands in row 2, column 3, a
        // Thursday.
        grid->addWidget(cells_[i], 1 + i / 7, i % 7);
    }
    column->addLayout(grid);
    column->addSpacing(10);

    auto* legend = new QHBoxLayout();
    legend->setSpacing(6);
    legend->addWidget(new Swatch(body), 0, Qt::AlignVCenter);
    legend->addWidget(new ThemedLabel(qs(dialog_text::kLegend), textStyle::body(10), ColorRole::Text3, body));
    legend->addStretch(1);
    status_ = new ThemedLabel(QString(), textStyle::body(10.5, 600), ColorRole::Text2, body);
    legend->addWidget(status_);
    column->addLayout(legend);
    column->addSpacing(12);

    auto* done = new DialogButton(DialogButton::Kind::Primary, qs(dialog_text::kDone), body);
    done->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addWidget(done);
    outer->addWidget(body);
    box->addWidget(content_widget_);

    // No refresh() here: the new spread is drawn when the ledger reports its change.
    connect(equalize, &QAbstractButton::clicked, this, [this] { ledger_.equalizeDays(id_); });
    // month_ is read at the time of the click, so repeated clicks step on from the month then
    // shown.
    connect(previous, &QAbstractButton::clicked, this, [this] { showMonth(month_.previous()); });
    connect(next, &QAbstractButton::clicked, this, [this] { showMonth(month_.next()); });
    connect(done, &QAbstractButton::clicked, this, [this] { requestClose(); });

    // Fills the dialog at once, without waiting for a ledger change.
    refresh();
    // ledgerSubscription_ is the last member declared and so the first destroyed, before content_
    // and the other members that the callback's refresh() uses.
    ledgerSubscription_ = ledger_.subscribe([this](const auto&) { refresh(); });
}

DayCalendar::~DayCalendar() = default;

// An index outside 0..41 gives null.
QWidget* DayCalendar::cell(int index) const {
    return index >= 0 && index < 42 ? cells_[index] : nullptr;
}

bool DayCalendar::cellActive(int index) const {
    return index >= 0 && index < 42 && cells_[index]->active();
}

// A notice that is up stays up through a change of month; only a toggle clears it.
void DayCalendar::showMonth(CalendarMonth month) {
    month_ = month;
    refresh();
}

void DayCalendar::clickCell(int index) {
    if (index < 0 || index >= 42) {
        return;
    }
    // A reference into content_, which refresh() overwrites. It still names the clicked day
    // afterwards, because the same index has the same date as long as month_ doesn't change.
    const CalendarCell& cell = content_.cells[index];
    switch (cellClick(ledger_.state(), id_, cell)) {
    case CellClick::Nothing:
        return;
    case CellClick::KeepOnly:
        // The ledger isn't asked at all, so the request keeps its last day and only the status
        // line changes.
        notice_ = true;
        refresh();
        return;
    case CellClick::Toggle:
        // Cleared before the ledger is asked, so the redraw that the toggle brings shows the
        // status of the new spread and not the old notice.
        notice_ = false;
        refresh();
        ledger_.toggleDay(id_, cell.date);
        return;
    }
}

void DayCalendar::wheelCell(int index, int verticalDelta) {
    // Looks the request up in the ledger's current state, since content_ only tells what was drawn
    // last.
    if (index < 0 || index >= 42 || !findRequest(ledger_.state().requests, id_)) {
        return;
    }
    const CalendarCell& cell = content_.cells[index];
    // A step of 0 means an inactive day, for which the ledger isn't called.
    if (const double step = wheelStep(cell, verticalDelta); step != 0) {
        ledger_.adjustDayWeight(id_, cell.date, step);
    }
}

void DayCalendar::refresh() {
    // Today's date is read anew each time, so a calendar left open past midnight moves its future
    // days at the next refresh.
    CalendarContent next = calendarContent(ledger_.state(), id_, month_, notice_, todayKey());
    // drawn_ matters for the first call: the content of a missing request equals the default
    // content_, and without the flag the function would return before hiding content_widget_.
    if (drawn_ && next == content_) {
        return;
    }
    content_ = std::move(next);
    drawn_ = true;
    // Nothing is drawn while the request isn't there.
    content_widget_->setVisible(content_.exists);
    project_->setText(qs(content_.project));
    desc_->setText(qs(content_.desc));
    held_->setText(qs(content_.heldText));
    dayCount_->setText(qs(content_.dayCountText));
    monthTitle_->setText(qs(content_.monthTitle));
    for (int i = 0; i < 42; ++i) {
        cells_[i]->set(content_.cells[i]);
    }
    status_->setText(qs(content_.status));
    // The colour role is set both ways, so that the danger colour goes away again with its
    // message.
    status_->setColorRole(content_.statusDanger ? ColorRole::Danger : ColorRole::Text2);
}

} // namespace chronar
