// The program's three named animations (redblink, pulse, slidedown) and a small helper that runs
// one of them: views pick the name, the length and the easing, and are told each frame.
#pragma once

#include <QEasingCurve>
#include <QObject>
#include <QVariantAnimation>

#include <functional>
#include <optional>
#include <string_view>

namespace chronar {

enum class AnimationName {
    RedBlink,  // opacity 0.15 → 0.95 → 0.15
    Pulse,     // opacity 1 → 0.45 → 1
    SlideDown, // from opacity 0 and 10 px up to opacity 1 in place
};

std::optional<AnimationName> animationByName(std::string_view name);

// What a frame changes: the opacity and a vertical shift in pixels. (Slidedown's horizontal shift
// of half the element's width is the element's centring, the same at both ends, so it is left to
// the element's own placement.)
struct AnimationFrame {
    double opacity = 1;
    double offsetY = 0;
};

// The frame at `progress` (0..1) of one cycle. Like CSS keyframes, the easing applies to each
// stretch between two keyframes on its own.
AnimationFrame animationFrame(AnimationName name, double progress,
                              const QEasingCurve& easing = QEasingCurve());

// CSS timing functions. The ease-in-out one is asked on every step of the endless animations, so
// it is made once and lent out (a QEasingCurve copy allocates).
QEasingCurve cssEase();
const QEasingCurve& cssEaseInOut();
QEasingCurve cssEaseOut();

inline constexpr int kEndless = -1;

// Starts a named animation owned by `owner` (it stops when the owner goes). `loops` is a count of
// cycles or kEndless. Call stop() or delete the returned object to end it early.
QVariantAnimation* startAnimation(QObject* owner, AnimationName name, int durationMs,
                                  const QEasingCurve& easing, int loops,
                                  std::function<void(const AnimationFrame&)> onFrame);

} // namespace chronar
