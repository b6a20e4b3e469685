#include "ui/panel/status_dot.h"

#include "ui/theme/animation.h"
#include "ui/widgets/theme_apply.h"

#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace chronar {

StatusDot::StatusDot(QWidget* parent) : QWidget(parent) {
    setFixedSize(14, 14);
    // It paints the card's surface under itself, so a pulse step repaints the dot alone and not the
    // card and everything else in its rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    pulse_.setInterval(kStepMs);
    pulse_.setTimerType(Qt::CoarseTimer);
    QObject::connect(&pulse_, &QTimer::timeout, this, [this] { stepPulse(); });
}

void StatusDot::set(ColorRole color, bool paused) {
    if (color == color_ && paused == paused_) {
        return;
    }
    color_ = color;
    paused_ = paused;
    syncPulse();
    update();
    if (playing_) {
        // The cycle under way shows the old colour: a new one takes its place.
        stepPulse();
    }
}

void StatusDot::setNativeFrames(NativeFramesMaker make) {
    makeFrames_ = std::move(make);
    frames_.reset();
}

void StatusDot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintDot(p, opacity_);
}

void StatusDot::showEvent(QShowEvent*) {
    syncPulse();
}

void StatusDot::hideEvent(QHideEvent*) {
    syncPulse();
}

void StatusDot::moveEvent(QMoveEvent*) {
    if (playing_) {
        // The cycle under way shows the dot where it was: one at its new place takes its place.
        stepPulse();
    } else if (!held_.hasExpired()) {
        holdStill();
    }
}

double StatusDot::opacityAt(int step) {
    return animationFrame(AnimationName::Pulse, static_cast<double>(step) / kSteps, cssEaseInOut()).opacity;
}

void StatusDot::paintDot(QPainter& p, double opacity) const {
    const ThemeTokens& t = themeOf(this);
    p.fillRect(rect(), t.surfaceSolid);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(opacity);
    p.setPen(Qt::NoPen);
    p.setBrush(paused_ ? fixed::pausedRing() : t.accentDim);
    p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    p.setBrush(t.color(color_));
    p.drawEllipse(QRectF(3, 3, 8, 8));
}

void StatusDot::stepPulse() {
    NativeFrames* frames = nativeFrames();
    if (frames && !paused_) {
        if (const int cycleMs = frames->play(nativePlace(), kStepMs, refreshHz()); cycleMs > 0) {
            playing_ = true;
            // The next cycle is asked for a little early: its steps take the places of the last ones
            // of this cycle, which show the same pictures.
            pulse_.setInterval(std::max(kStepMs, cycleMs - 2 * kStepMs));
            return;
        }
    }
    playing_ = false;
    if (pulse_.interval() != kStepMs) {
        pulse_.setInterval(kStepMs); // setting it restarts the timer
    }
    const int step = static_cast<int>(std::lround(static_cast<double>(clock_.elapsed()) / kStepMs)) % kSteps;
    if (step == step_) {
        return;
    }
    step_ = step;
    opacity_ = opacityAt(step);
    if (frames) {
        frames->show(static_cast<std::size_t>(step_), nativePlace());
    } else {
        update();
    }
}

// The window system's pictures of the dot as it looks now; null where the dot must be repainted: no
// pictures to be had, a scale that isn't whole, the card fading in, something over the dot.
NativeFrames* StatusDot::nativeFrames() {
    if (!makeFrames_) {
        return nullptr;
    }
    QWidget* top = window();
    const qreal dpr = devicePixelRatioF();
    if (!top->windowHandle() || dpr != std::round(dpr) || visibleRegion() != QRegion(rect())) {
        return nullptr;
    }
    for (const QWidget* w = this; w; w = w->parentWidget()) {
        if (w->graphicsEffect()) {
            return nullptr;
        }
    }
    const Look look{color_, paused_, &themeOf(this), dpr, top->winId()};
    if (!frames_ || look != framesLook_) {
        std::vector<QImage> frames;
        for (int step = 0; step < kSteps; ++step) {
            QImage frame(size() * dpr, QImage::Format_ARGB32_Premultiplied);
            frame.setDevicePixelRatio(dpr);
            QPainter p(&frame);
            paintDot(p, opacityAt(step));
            p.end();
            frames.push_back(std::move(frame));
        }
        frames_ = makeFrames_(frames);
        framesLook_ = look;
        if (!frames_) {
            makeFrames_ = nullptr; // never to be had: repaint from now on
            return nullptr;
        }
    }
    return frames_.get();
}

// Physical pixels of the window.
QPoint StatusDot::nativePlace() const {
    return mapTo(window(), QPoint()) * devicePixelRatioF();
}

double StatusDot::refreshHz() const {
    const QScreen* s = screen();
    return s && s->refreshRate() > 0 ? s->refreshRate() : 60.0;
}

// A hidden panel costs nothing: the pulse runs only while the dot is on screen.
void StatusDot::syncPulse() {
    const bool want = !paused_ && isVisible();
    if (want && !pulse_.isActive()) {
        clock_.start();
        step_ = 0;
        pulse_.start(kStepMs);
    } else if (!want && pulse_.isActive()) {
        pulse_.stop();
        step_ = 0;
        opacity_ = 1;
        update();
        if (playing_) {
            playing_ = false;
            holdStill();
        }
    }
}

// What is left of the cycle under way would go on pulsing: the still dot takes its place (nothing to
// do for a window that is gone from the screen). Once all of it has been shown, the dot is repainted,
// as it may look different by then (another theme).
void StatusDot::holdStill() {
    if (NativeFrames* frames = nativeFrames();
        frames && frames->hold(0, nativePlace(), kStepMs, refreshHz())) {
        held_.setRemainingTime(kPulseMs + kStepMs);
        QTimer::singleShot(kPulseMs + 2 * kStepMs, this, [this] {
            if (held_.hasExpired()) {
                update();
            }
        });
    }
}

} // namespace chronar
