// The alert overlay's view: a blinking red frame around the work area of the chosen display while
// no time is being collected and the warning is not snoozed. It never takes the mouse.
#pragma once

#include "ledger/listeners.h"
#include "ledger/records.h"
#include "ledger/scheduler.h"
#include "shell/event_bus.h"
#include "ui/view_context.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace chronar {

class AlertView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kShowDelayMs = 350;
    static constexpr int kFrameWidth = 7;
    static constexpr int kGlow = 70;
    static constexpr int kBlinkMs = 1050;
    // The blink changes only the window's opacity, a few times a second per cycle step: the
    // full-screen frame itself is painted once.
    static constexpr int kBlinkFrameMs = 50;

    // What the view does to its window; the defaults act on the view's own top-level window.
    struct WindowHooks {
        std::function<QCoro::Task<void>()> place;
        std::function<void()> show;
        std::function<void()> hide;
        std::function<void(double)> setOpacity;
    };

    AlertView(Scheduler& scheduler, WindowHooks hooks, QWidget* parent = nullptr);
    ~AlertView() override;

    // Judges the warning test on this state at the current time and acts on a change.
    void setState(const LedgerState& state);
    // A placement event: places the frame again when the warning is on.
    void replace();

    bool warning() const { return warning_; }
    bool shown() const { return shown_; }
    bool showPending() const { return pendingShow_.has_value(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void turnOn();
    void turnOff();
    QCoro::Task<void> placeAndShow();
    void blinkStep();

    Scheduler& scheduler_;
    WindowHooks hooks_;
    bool warning_ = false;
    bool shown_ = false;
    std::optional<Scheduler::Id> pendingShow_;
    // Bumped when the warning turns off, so a placement still running never ends in a show.
    std::uint64_t placementGeneration_ = 0;
    QTimer blink_;
    QElapsedTimer blinkClock_;

    friend std::unique_ptr<QWidget> makeAlertView(ViewContext& context);
    ScopedSubscription ledgerSubscription_;
    std::vector<EventBus::Subscription> placementEvents_;
};

std::unique_ptr<QWidget> makeAlertView(ViewContext& context);

} // namespace chronar
