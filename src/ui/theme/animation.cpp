/*
 * Turns a cycle's progress into an opacity and a vertical shift, and drives that from a Qt
 * animation running from 0 to 1. startAnimation wraps the caller's callback so that each reported
 * value passes through animationFrame, which picks the keyframes by name and applies the easing.
 * What a running animation needs is held in its callback's captures.
 */
#include "ui/theme/animation.h"

#include <QPointF>

#include <algorithm>

namespace chronar {

namespace {

QEasingCurve bezier(double x1, double y1, double x2, double y2) {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
    return curve;
}

double lerp(double from, double to, double t) {
    return from + (to - from) * t;
}

// Three keyframes at 0, 50 % and 100 %: start, middle, start again.
double threeKeyframes(double ends, double middle, double progress, const QEasingCurve& easing) {
    // Each half is widened back to 0..1 before easing. With ends 0.15, middle 0.95 and a linear
    // curve, progress 0.25 becomes 0.5 and gives 0.55.
    if (progress < 0.5) {
        return lerp(ends, middle, easing.valueForProgress(progress * 2));
    }
    return lerp(middle, ends, easing.valueForProgress((progress - 0.5) * 2));
}

} // namespace

std::optional<AnimationName> animationByName(std::string_view name) {
    if (name == "redblink") {
        return AnimationName::RedBlink;
    }
    if (name == "pulse") {
        return AnimationName::Pulse;
    }
    if (name == "slidedown") {
        return AnimationName::SlideDown;
    }
    return std::nullopt;
}

AnimationFrame animationFrame(AnimationName name, double progress, const QEasingCurve& easing) {
    // Progress outside the cycle is held at the first or last keyframe.
    progress = std::clamp(progress, 0.0, 1.0);
    switch (name) {
    case AnimationName::RedBlink:
        return {threeKeyframes(0.15, 0.95, progress, easing), 0};
    case AnimationName::Pulse:
        return {threeKeyframes(1.0, 0.45, progress, easing), 0};
    case AnimationName::SlideDown: {
        const double t = easing.valueForProgress(progress);
        return {lerp(0, 1, t), lerp(-10, 0, t)};
    }
    }
    return {};
}

QEasingCurve cssEase() {
    return bezier(0.25, 0.1, 0.25, 1);
}
const QEasingCurve& cssEaseInOut() {
    static const QEasingCurve curve = bezier(0.42, 0, 0.58, 1);
    return curve;
}
QEasingCurve cssEaseOut() {
    return bezier(0, 0, 0.58, 1);
}

QVariantAnimation* startAnimation(QObject* owner, AnimationName name, int durationMs,
                                  const QEasingCurve& easing, int loops,
                                  std::function<void(const AnimationFrame&)> onFrame) {
    auto* animation = new QVariantAnimation(owner);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    // Qt refuses a negative duration, so anything below 1 ms becomes 1 ms.
    animation->setDuration(std::max(1, durationMs));
    animation->setLoopCount(loops);
    // The animation's own curve stays linear, Qt's default; setting the easing there too would
    // apply it twice.
    auto frame = [name, easing, onFrame = std::move(onFrame)](const QVariant& value) {
        onFrame(animationFrame(name, value.toDouble(), easing));
    };
    // The first frame is drawn at once; the animation reports only changes after it.
    frame(QVariant(0.0));
    QObject::connect(animation, &QVariantAnimation::valueChanged, animation, frame);
    // The default policy keeps a finished animation allocated until its owner goes or the caller
    // deletes it.
    animation->start();
    return animation;
}

} // namespace chronar
