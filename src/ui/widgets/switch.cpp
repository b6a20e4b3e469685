/*
 * Draws an on/off switch and a radio dot whose colours follow a position between 0 and 1. An
 * animation moves that position and repaints at each step; for a hidden widget the setter writes
 * the end value directly. A click leaves the switch as it is and reports the wished value, which
 * the caller may then show with setOn(). The showing_ flag keeps check changes made here from
 * being reported.
 */
#include "ui/widgets/switch.h"

#include "ui/theme/animation.h"
#include "ui/widgets/painting.h"
#include "ui/widgets/theme_apply.h"

#include <QPainter>

namespace chronar {

namespace {

struct SwitchGeometry {
    double trackW;
    double trackH;
    double knob;
};

// The knob is lower than the track, which leaves an even inset around it: (23 - 18) / 2 = 2.5 px
// or (15 - 11) / 2 = 2 px.
SwitchGeometry geometryFor(Switch::Size size) {
    return size == Switch::Size::Md ? SwitchGeometry{42, 23, 18} : SwitchGeometry{28, 15, 11};
}

// Blends each channel in a straight line, alpha included: 100 and 200 at t = 0.25 give 125. Keep t
// within 0 to 1, or a channel can leave its range.
QColor mix(const QColor& a, const QColor& b, double t) {
    const auto channel = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
    return QColor(channel(a.red(), b.red()), channel(a.green(), b.green()), channel(a.blue(), b.blue()),
                  channel(a.alpha(), b.alpha()));
}

// Moves `position` towards `target` over `ms` while the widget is on screen; otherwise the caller
// puts it there at once (the animation stays stopped).
void moveTo(QWidget* widget, QVariantAnimation& animation, double position, double target, int ms) {
    // Together with the current position as start value, this lets a change of direction in
    // mid-run continue without a jump.
    animation.stop();
    if (!widget->isVisible()) {
        return;
    }
    animation.setStartValue(position);
    animation.setEndValue(target);
    animation.setDuration(ms);
    animation.start();
}

} // namespace

Switch::Switch(bool on, std::function<void(bool)> onChange, const QString& tooltip, Size size,
               QWidget* parent)
    : PaintedButton(parent), onChange_(std::move(onChange)), size_(size), position_(on ? 1 : 0) {
    setCheckable(true);
    // Set before the toggled handler is connected, so the initial value is not reported.
    setChecked(on);
    setToolTipText(tooltip);
    const SwitchGeometry g = geometryFor(size);
    setFixedSize(static_cast<int>(g.trackW), static_cast<int>(g.trackH));
    animation_.setEasingCurve(cssEase());
    connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        position_ = value.toDouble();
        update();
    });
    // A screen reader's toggle action sets the state directly instead of clicking: put back what
    // the switch was given and report the request, as a click does.
    connect(this, &QAbstractButton::toggled, this, [this](bool requested) {
        if (showing_) {
            return;
        }
        showing_ = true;
        setChecked(!requested);
        showing_ = false;
        // Comes last, with the old state back and the flag down, so that a callback can call
        // setOn() and have it take effect.
        report(requested);
    });
}

void Switch::setOn(bool on) {
    if (on == isChecked()) {
        return;
    }
    showing_ = true;
    setChecked(on);
    showing_ = false;
    moveTo(this, animation_, position_, on ? 1 : 0, 180);
    // Stopped is the zero state: moveTo() started nothing because the switch is hidden.
    if (!animation_.state()) {
        position_ = on ? 1 : 0;
        update();
    }
}

void Switch::nextCheckState() {
    // The caller decides what is shown; the click only reports.
    report(!isChecked());
}

void Switch::report(bool requested) {
    if (onChange_) {
        onChange_(requested);
    }
    Q_EMIT changeRequested(requested);
}

QSize Switch::sizeHint() const {
    const SwitchGeometry g = geometryFor(size_);
    return QSize(static_cast<int>(g.trackW), static_cast<int>(g.trackH));
}

void Switch::paintEvent(QPaintEvent*) {
    const ThemeTokens& t = themeOf(this);
    const SwitchGeometry g = geometryFor(size_);
    QPainter p(this);
    p.setOpacity(contentOpacity());
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track(0, 0, g.trackW, g.trackH);
    p.setPen(Qt::NoPen);
    p.setBrush(mix(t.border2, t.accent, position_));
    p.drawRoundedRect(track, g.trackH / 2, g.trackH / 2);

    const double inset = (g.trackH - g.knob) / 2;
    // The knob travels from inset to inset: on the 42 px track from x = 2.5 to 21.5, with 12 at
    // the halfway point.
    const double x = inset + (g.trackW - g.knob - 2 * inset) * position_;
    const QRectF knob(x, inset, g.knob, g.knob);
    p.setBrush(QColor(0, 0, 0, 60));
    p.drawEllipse(knob.translated(0, 1).adjusted(-0.5, -0.5, 0.5, 0.5));
    p.setBrush(fixed::white());
    p.drawEllipse(knob);
    if (showsFocusRing(this)) {
        paintFocusRing(p, track, g.trackH / 2, t);
    }
}

// ---------------------------------------------------------------------------------------------

RadioDot::RadioDot(bool on, QWidget* parent) : QWidget(parent), on_(on), position_(on ? 1 : 0) {
    setFixedSize(16, 16);
    animation_.setEasingCurve(cssEase());
    connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        position_ = value.toDouble();
        update();
    });
}

void RadioDot::setOn(bool on) {
    if (on == on_) {
        return;
    }
    // The inner dot follows on_ and so appears or goes at once, while the ring's colour moves with
    // the animation.
    on_ = on;
    moveTo(this, animation_, position_, on ? 1 : 0, 150);
    if (!animation_.state()) {
        position_ = on ? 1 : 0;
    }
    update();
}

void RadioDot::paintEvent(QPaintEvent*) {
    const ThemeTokens& t = themeOf(this);
    QPainter p(this);
    p.setOpacity(isEnabled() ? 1.0 : 0.5);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(mix(t.border2, t.accent, position_), 2));
    p.setBrush(Qt::NoBrush);
    // Half of the 2 px pen lies outside this outline, so the ring spans the 16 px box exactly.
    p.drawEllipse(QRectF(1, 1, 14, 14));
    if (on_) {
        p.setPen(Qt::NoPen);
        p.setBrush(t.accent);
        p.drawEllipse(QRectF(4, 4, 8, 8));
    }
}

} // namespace chronar
