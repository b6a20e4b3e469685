// The cards of the main window's body in place: each sits in a slot that keeps 14 px below it and
// goes with it. The paused card snoozes the ledger; the idle and away cards apply or dismiss their
// totals and open their day editors. A card that comes back, on screen or while the window was
// hidden, starts again at 100 %.
#pragma once

#include "ledger/ledger_store.h"
#include "ui/main/main_content.h"

#include <functional>

class QVBoxLayout;
class QWidget;

namespace chronar {

class AccountingCard;
class PausedCard;

class CardSlots {
public:
    // The slots go at the end of `column`, a layout of `content`.
    CardSlots(LedgerStore& ledger, std::function<void()> editIdleDays, std::function<void()> editAwayDays,
              QWidget* content, QVBoxLayout* column);

    // The cards as the content has them.
    void set(const MainContent& content);
    // A change the hidden window doesn't draw: a card that went in it comes back at 100 %.
    void passWhileHidden(const LedgerState& state);

private:
    PausedCard* pausedCard_;
    QWidget* pausedSlot_;
    AccountingCard* idleCard_;
    QWidget* idleSlot_;
    AccountingCard* awayCard_;
    QWidget* awaySlot_;
    bool idleShown_ = false;
    bool awayShown_ = false;
};

} // namespace chronar
