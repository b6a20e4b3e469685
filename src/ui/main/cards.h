// The cards of the main window's body: the paused card with the snooze choices, and the idle and
// away cards that resolve the time counted while nobody was at the keyboard or not counted while
// the computer was away.
#pragma once

#include "ledger/display.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class QSlider;

namespace chronar {

class BadgeButton;
class FlatButton;
class ThemedLabel;
class TimeLabel;

class PausedCard : public QWidget {
    Q_OBJECT
public:
    explicit PausedCard(std::function<void(int minutes)> snooze, QWidget* parent = nullptr);
    void set(const StatusSummary& status, const std::optional<std::string>& countdown);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ThemedLabel* label_;
    QWidget* snoozed_;
    TimeLabel* countdown_;
};

// The idle card and the away card: the total, a slider of whole percent choosing how much of it to
// take, the day editor's button, and the two ways to resolve it.
class AccountingCard : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Idle, Away };
    struct Actions {
        std::function<void(double amount)> apply; // "Odečíst vše" / "Přidat"
        std::function<void()> dismiss;            // "Ponechat" / "Nezapočítat"
        std::function<void()> editDays;
    };

    AccountingCard(Kind kind, Actions actions, QWidget* parent = nullptr);

    void set(double total, int days);
    // The card comes back: the slider starts at 100 again.
    void restart();
    int percent() const;
    double amount() const;
    QSlider* slider() const { return slider_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    class Dot;
    void refreshAmount();

    Kind kind_;
    Actions actions_;
    double total_ = 0;
    Dot* dot_;
    ThemedLabel* total_label_;
    QSlider* slider_;
    ThemedLabel* amount_;
    BadgeButton* days_;
};

} // namespace chronar
