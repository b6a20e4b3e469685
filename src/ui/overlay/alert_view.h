// The alert overlay's view: a blinking red frame around the work area of the chosen display while
// no time is being collected and the warning is not snoozed. It never takes the mouse.
//
// With a compositor the full-screen window is translucent: the frame and its inner glow are painted
// once and the blink changes the window's opacity. Without one, transparent pixels would come out
// black over the whole screen, so the window is cut down to the frame band by a mask (everything
// inside shows through and takes clicks) and the blink repaints the band: bright while the blink's
// curve is above its middle, dim below it, so the frame wakes the program twice a cycle, not for
// every step of a fade it could not show anyway.
#pragma once

#include "ledger/listeners.h"
#include "ledger/records.h"
#include "ledger/scheduler.h"
#include "shell/event_bus.h"
#include "ui/view_context.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QRegion>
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
    // A blink step with a compositor: the window's opacity follows the curve.
    static constexpr int kBlinkFrameMs = 50;

    // What the view does to its window; the defaults act on the view's own top-level window.
    struct WindowHooks {
        std::function<QCoro::Task<void>()> place;
        std::function<void()> show;
        std::function<void()> hide;
        std::function<void(double)> setOpacity;
        // Whether translucent pixels blend with what lies below; asked when the frame shows and
        // every `compositingCheckMs` while it blinks, so a compositor that starts or stops is
        // followed. Each question is a round trip to the X server, so not every cycle.
        std::function<bool()> compositing;
        // Cuts the window down to the region (logical pixels); empty: the whole window.
        std::function<void(const QRegion&)> setMask;
        // Has the window system paint the (masked) window in one colour without a repaint of the
        // view; false where it can't. Without a compositor each blink step goes this way if it can:
        // a few bytes to the X server instead of the band's pixels.
        std::function<bool(const QColor&)> fill;
        // How often `compositing` is asked while the frame blinks.
        int compositingCheckMs = 5000;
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
    // Whether the window is cut down to the frame band (no compositor).
    bool masked() const { return masked_; }
    // The frame band of a window of that size.
    static QRegion bandRegion(QSize size);
    // The band's colour at a step of the blink, without a compositor.
    static QColor bandColor(const QColor& danger, double opacity);
    // Without a compositor, `elapsedMs` into the blink: whether the band is bright (the curve above
    // its middle, the middle half of each cycle) and how long until that changes.
    struct BandStep {
        bool bright;
        qint64 untilChangeMs;
    };
    static BandStep bandStepAt(qint64 elapsedMs);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void turnOn();
    void turnOff();
    QCoro::Task<void> placeAndShow();
    void blinkStep();
    // Chooses the translucent or the masked look from the window system's answer.
    void applyLook();

    Scheduler& scheduler_;
    WindowHooks hooks_;
    bool warning_ = false;
    bool shown_ = false;
    std::optional<Scheduler::Id> pendingShow_;
    // Bumped when the warning turns off, so a placement still running never ends in a show.
    std::uint64_t placementGeneration_ = 0;
    QTimer blink_;
    QElapsedTimer blinkClock_;
    qint64 lookCheck_ = 0;
    bool masked_ = false;
    double bandOpacity_ = 1.0;

    friend std::unique_ptr<QWidget> makeAlertView(ViewContext& context);
    ScopedSubscription ledgerSubscription_;
    std::vector<EventBus::Subscription> placementEvents_;
};

std::unique_ptr<QWidget> makeAlertView(ViewContext& context);

} // namespace chronar
