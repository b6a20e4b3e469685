// The day totals editor of the idle or away bookings: a copy of the day totals taken when it opens,
// each day's value lowered with a slider or deleted, and the whole copy confirmed at once.
#pragma once

#include "ledger/records.h"
#include "ui/widgets/dialog_frame.h"

#include <QColor>

#include <functional>
#include <map>
#include <string>

class QVBoxLayout;

namespace chronar {

class ThemedLabel;

// The sliders reach the day's value in the ledger, at least 1 s.
int dayEditorSliderEnd(double ledgerValue);

class DayTotalsEditor : public DialogFrame {
    Q_OBJECT
public:
    static constexpr int kWidth = 440;
    static constexpr int kListMaxHeight = 340;

    struct Spec {
        QString title;
        QColor color;
        DayTotals days;                                // the copy it starts from
        std::function<void(const DayTotals&)> confirm; // "commitIdleDays" / "commitAwayDays"
    };

    DayTotalsEditor(Spec spec, DialogMode mode, QWidget* parent = nullptr);

    const DayTotals& edited() const { return edited_; }
    void setDay(const std::string& date, double seconds);
    void deleteDay(const std::string& date);
    void confirm();

private:
    void rebuildRows();
    void refreshSum();

    Spec spec_;
    DayTotals edited_;
    ThemedLabel* sum_;
    QVBoxLayout* list_;
    std::map<std::string, QWidget*> rows_;
    ThemedLabel* empty_;
};

} // namespace chronar
