/*
 * Creates the three cards, each in a box of its own, and shows or hides the boxes from the content
 * given to set(). For the idle and away cards it remembers whether each was up, and a card going
 * from down to up gets its slider reset. While the window is hidden, passWhileHidden() keeps that
 * memory right without touching a widget.
 */
#include "ui/main/card_slots.h"

#include "ledger/format.h"
#include "ui/main/cards.h"

#include <QVBoxLayout>
#include <QWidget>

#include <utility>

namespace chronar {

namespace {

// An idle or away card is up while it has a total; one that comes up starts again at 100 %.
void showAccounting(AccountingCard* card, QWidget* slot, bool& shown, double total, int days) {
    const bool up = total > 0;
    // Only the change from down to up restarts; on later updates the slider stays where the user
    // left it.
    if (up && !shown) {
        card->restart();
    }
    shown = up;
    slot->setVisible(up);
    if (up) {
        card->set(total, days);
    }
}

} // namespace

CardSlots::CardSlots(LedgerStore& ledger, std::function<void()> editIdleDays,
                     std::function<void()> editAwayDays, QWidget* content, QVBoxLayout* column) {
    // The bottom margin belongs to the box, so hiding the box removes the gap together with the
    // card.
    const auto slot = [&](QWidget* card) {
        auto* box = new QWidget(content);
        auto* boxColumn = new QVBoxLayout(box);
        boxColumn->setContentsMargins(0, 0, 0, 14);
        card->setParent(box);
        boxColumn->addWidget(card);
        column->addWidget(box);
        return box;
    };
    // The callbacks hold the ledger by reference, so it must outlive the cards.
    pausedCard_ = new PausedCard([&ledger](int minutes) { ledger.snooze(minutes); });
    pausedSlot_ = slot(pausedCard_);
    idleCard_ = new AccountingCard(AccountingCard::Kind::Idle,
                                   {[&ledger](double amount) { ledger.applyIdle(amount); },
                                    [&ledger] { ledger.dismissIdle(); }, std::move(editIdleDays)});
    idleSlot_ = slot(idleCard_);
    awayCard_ = new AccountingCard(AccountingCard::Kind::Away,
                                   {[&ledger](double amount) { ledger.applyAway(amount); },
                                    [&ledger] { ledger.dismissAway(); }, std::move(editAwayDays)});
    awaySlot_ = slot(awayCard_);
}

void CardSlots::set(const MainContent& content) {
    pausedSlot_->setVisible(content.pausedCard);
    if (content.pausedCard) {
        pausedCard_->set(content.status, content.countdown);
    }
    showAccounting(idleCard_, idleSlot_, idleShown_, content.cards.idle, content.cards.idleDays);
    showAccounting(awayCard_, awaySlot_, awayShown_, content.cards.away, content.cards.awayDays);
}

void CardSlots::passWhileHidden(const LedgerState& state) {
    // Looked at only while a card is up: this runs at every tick.
    if (idleShown_ || awayShown_) {
        const CardTotals cards = cardTotals(state, todayKey());
        // The flags can only fall here. If a total drops to 0 and grows again while hidden, the
        // flag is already false, so the next set() sees a new card and restarts it; without this
        // the old slider position would apply to the new total.
        idleShown_ = idleShown_ && cards.idle > 0;
        awayShown_ = awayShown_ && cards.away > 0;
    }
}

} // namespace chronar
