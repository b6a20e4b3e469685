// The day calendar of one request: its days on a month grid with the preview of its held time
// spread over them (8 hours a day at most), a click adding or removing a day and the wheel changing
// a day's weight. Every change goes to the ledger; the grid follows the state that comes back.
#pragma once

#include "ui/dialogs/calendar_content.h"
#include "ui/widgets/dialog_frame.h"

#include "ledger/listeners.h"

#include <array>
#include <string>

namespace chronar {

class DialogButton;
class ElidedLabel;
class LedgerStore;
class ThemedLabel;

class DayCalendar : public DialogFrame {
    Q_OBJECT
public:
    static constexpr int kWidth = 470;
    static constexpr int kCellHeight = 42;
    static constexpr int kCellGap = 3;

    DayCalendar(LedgerStore& ledger, std::string id, DialogMode mode, QWidget* parent = nullptr);
    ~DayCalendar() override;

    const CalendarContent& content() const { return content_; }
    CalendarMonth month() const { return month_; }
    bool notice() const { return notice_; }
    // The cell widgets, in grid order; a cell is a button.
    QWidget* cell(int index) const;
    // Whether the cell's day is one of the request's days, as drawn.
    bool cellActive(int index) const;

    void showMonth(CalendarMonth month);
    void clickCell(int index);
    // One wheel event over a cell; `verticalDelta` as the page's scrolling counts it (negative: up).
    void wheelCell(int index, int verticalDelta);

private:
    class Cell;
    void refresh();

    LedgerStore& ledger_;
    std::string id_;
    CalendarMonth month_;
    bool notice_ = false;
    CalendarContent content_;
    bool drawn_ = false;

    QWidget* content_widget_;
    ElidedLabel* project_;
    ElidedLabel* desc_;
    ThemedLabel* held_;
    ThemedLabel* dayCount_;
    ThemedLabel* monthTitle_;
    std::array<Cell*, 42> cells_{};
    ThemedLabel* status_;
    ScopedSubscription ledgerSubscription_;
};

} // namespace chronar
