#include "ui/overlay/alert_view.h"

#include "ledger/actions.h"
#include "ledger/clock.h"
#include "ui/theme/animation.h"
#include "ui/widgets/theme_apply.h"

#include <QLinearGradient>

#include <QPainter>
#include <QPointer>
#include <algorithm>

namespace chronar {

AlertView::AlertView(Scheduler& scheduler, WindowHooks hooks, QWidget* parent)
    : QWidget(parent), scheduler_(scheduler), hooks_(std::move(hooks)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(QStringLiteral("alert"));
    if (!hooks_.show) {
        hooks_.show = [this] { window()->show(); };
    }
    if (!hooks_.hide) {
        hooks_.hide = [this] { window()->hide(); };
    }
    if (!hooks_.setOpacity) {
        hooks_.setOpacity = [this](double opacity) { window()->setWindowOpacity(opacity); };
    }
    if (!hooks_.compositing) {
        hooks_.compositing = [] { return true; };
    }
    if (!hooks_.setMask) {
        hooks_.setMask = [this](const QRegion& region) {
            if (region.isEmpty()) {
                window()->clearMask();
            } else {
                window()->setMask(region);
            }
        };
    }
    blink_.setSingleShot(true);
    // Never early: a step that came a little before its change would wake the program twice.
    blink_.setTimerType(Qt::PreciseTimer);
    connect(&blink_, &QTimer::timeout, this, &AlertView::blinkStep);
}

AlertView::~AlertView() {
    if (pendingShow_) {
        scheduler_.cancel(*pendingShow_);
    }
}

void AlertView::setState(const LedgerState& state) {
    const bool warning = warningTest(state, nowMs());
    if (warning == warning_) {
        return;
    }
    warning_ = warning;
    // The frame shows nothing else of the state: other changes leave the full-screen window alone.
    update();
    if (warning_) {
        turnOn();
    } else {
        turnOff();
    }
}

void AlertView::turnOn() {
    if (pendingShow_) {
        scheduler_.cancel(*pendingShow_);
    }
    pendingShow_ = scheduler_.after(kShowDelayMs, [this] {
        pendingShow_.reset();
        placeAndShow();
    });
}

QCoro::Task<void> AlertView::placeAndShow() {
    QPointer<AlertView> self(this);
    const auto generation = placementGeneration_;
    if (hooks_.place) {
        co_await hooks_.place();
    }
    if (!self || generation != placementGeneration_ || !warning_) {
        co_return;
    }
    shown_ = true;
    applyLook();
    hooks_.show();
    blinkClock_.start();
    lookCheck_ = 0;
    blinkStep();
}

QRegion AlertView::bandRegion(QSize size) {
    const QRect outer(QPoint(0, 0), size);
    return QRegion(outer).subtracted(
        QRegion(outer.adjusted(kFrameWidth, kFrameWidth, -kFrameWidth, -kFrameWidth)));
}

void AlertView::applyLook() {
    const bool masked = !hooks_.compositing();
    if (masked == masked_) {
        return;
    }
    masked_ = masked;
    if (!masked_ && hooks_.fill) {
        // Translucent again: no colour of the window system's own behind the content.
        hooks_.fill(QColor());
    }
    if (masked_) {
        hooks_.setOpacity(1.0);
        hooks_.setMask(bandRegion(size()));
    } else {
        hooks_.setMask(QRegion());
    }
    update();
}

void AlertView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The placement gives the window its size after the mask was cut: cut it again to the new band.
    if (masked_) {
        hooks_.setMask(bandRegion(size()));
    }
}

void AlertView::turnOff() {
    ++placementGeneration_;
    if (pendingShow_) {
        scheduler_.cancel(*pendingShow_);
        pendingShow_.reset();
    }
    blink_.stop();
    shown_ = false;
    hooks_.hide();
    if (masked_ && hooks_.fill) {
        // Shown again, perhaps with a compositor: nothing of the window system's own colour.
        hooks_.fill(QColor());
        bandOpacity_ = 1.0;
    }
}

void AlertView::replace() {
    if (warning_ && hooks_.place) {
        hooks_.place();
    }
}

void AlertView::blinkStep() {
    const qint64 elapsed = blinkClock_.elapsed();
    if (const qint64 check = elapsed / std::max(hooks_.compositingCheckMs, 1); check != lookCheck_) {
        lookCheck_ = check;
        applyLook();
    }
    if (!masked_) {
        const double progress = static_cast<double>(elapsed % kBlinkMs) / static_cast<double>(kBlinkMs);
        hooks_.setOpacity(animationFrame(AnimationName::RedBlink, progress, cssEaseInOut()).opacity);
        blink_.start(kBlinkFrameMs);
        return;
    }
    const BandStep step = bandStepAt(elapsed);
    // The curve's two ends: its faintest and its brightest step.
    const double opacity = step.bright ? 0.95 : 0.15;
    if (opacity != bandOpacity_) {
        bandOpacity_ = opacity;
        // Any later repaint (an expose) paints the same colour.
        if (!hooks_.fill || !hooks_.fill(bandColor(themeOf(this).danger, bandOpacity_))) {
            // Only the band is drawn at all; repaint just its four strips.
            update(bandRegion(size()));
        }
    }
    blink_.start(static_cast<int>(step.untilChangeMs));
}

AlertView::BandStep AlertView::bandStepAt(qint64 elapsedMs) {
    // The curve is symmetric and eases in and out of each half, so it crosses its middle a quarter
    // and three quarters into the cycle.
    constexpr qint64 rise = kBlinkMs / 4;
    constexpr qint64 fall = kBlinkMs - rise;
    const qint64 within = std::max<qint64>(elapsedMs, 0) % kBlinkMs;
    if (within < rise) {
        return {false, rise - within};
    }
    if (within < fall) {
        return {true, fall - within};
    }
    return {false, kBlinkMs + rise - within};
}

QColor AlertView::bandColor(const QColor& danger, double opacity) {
    // Opaque, so the blink dims the red instead of fading it: from 74 % of the danger colour at the
    // faintest step to all of it, a frame that stays red while it pulses.
    const double level = 0.7 + 0.3 * std::clamp(opacity, 0.0, 1.0);
    return QColor::fromRgbF(danger.redF() * level, danger.greenF() * level, danger.blueF() * level);
}

void AlertView::paintEvent(QPaintEvent*) {
    if (!warning_) {
        return;
    }
    QPainter p(this);
    const QColor danger = themeOf(this).danger;
    if (masked_) {
        // Opaque: without a compositor there is nothing to blend with.
        for (const QRect& strip : bandRegion(size())) {
            p.fillRect(strip, bandColor(danger, bandOpacity_));
        }
        return;
    }
    const QRectF r = rect();
    // Inner glow: the danger colour fading inwards from each edge.
    const QColor glow(255, 60, 60, static_cast<int>(0.45 * 255));
    QColor clear = glow;
    clear.setAlpha(0);
    auto band = [&](const QRectF& area, QPointF from, QPointF to) {
        QLinearGradient gradient(from, to);
        gradient.setColorAt(0, glow);
        gradient.setColorAt(1, clear);
        p.fillRect(area, gradient);
    };
    const double g = kGlow;
    band(QRectF(r.left(), r.top(), r.width(), g), r.topLeft(), QPointF(r.left(), r.top() + g));
    band(QRectF(r.left(), r.bottom() - g, r.width(), g), QPointF(r.left(), r.bottom()),
         QPointF(r.left(), r.bottom() - g));
    band(QRectF(r.left(), r.top(), g, r.height()), r.topLeft(), QPointF(r.left() + g, r.top()));
    band(QRectF(r.right() - g, r.top(), g, r.height()), QPointF(r.right(), r.top()),
         QPointF(r.right() - g, r.top()));
    // The solid frame.
    p.setPen(QPen(danger, kFrameWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(Qt::NoBrush);
    const double half = kFrameWidth / 2.0;
    p.drawRect(r.adjusted(half, half, -half, -half));
}

std::unique_ptr<QWidget> makeAlertView(ViewContext& context) {
    ViewWindow window = context.window;
    AlertView::WindowHooks hooks;
    hooks.place = [window]() mutable -> QCoro::Task<void> { return window.coverWorkArea(); };
    if (window.ops()) {
        // Through the window shell, so the alert's own window is the one shown, hidden and cut.
        hooks.show = [window]() mutable { window.show(); };
        hooks.hide = [window]() mutable { window.hide(); };
        hooks.compositing = [window] { return window.compositing(); };
        hooks.setMask = [window](const QRegion& region) mutable { window.setMask(region); };
        hooks.fill = [window](const QColor& color) mutable { return window.fillNatively(color); };
    }
    Page& page = context.page;
    auto view = std::make_unique<AlertView>(page.scheduler(), std::move(hooks));
    AlertView* alert = view.get();
    alert->setState(page.ledger().state());
    alert->ledgerSubscription_ =
        page.ledger().subscribe([alert](const auto& state) { alert->setState(*state); });
    alert->placementEvents_ = window.onPlacementEvents([alert] { alert->replace(); });
    return view;
}

} // namespace chronar
