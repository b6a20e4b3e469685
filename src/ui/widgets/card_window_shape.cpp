/*
 * Cuts a window to a rounded card while nothing composites it, and makes it whole again once
 * something does. An event filter on the view calls apply() at each show or resize. apply()
 * compares the compositor state and the size with those last applied, so a repeated call changes
 * nothing.
 */
#include "ui/widgets/card_window_shape.h"

#include <QEvent>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace chronar {

QRegion roundedCardRegion(QSize size, int radius, bool roundTop) {
    const int w = size.width();
    const int h = size.height();
    if (w <= 0 || h <= 0) {
        return {};
    }
    // Half the shorter side caps the radius, so the corners never overlap: a 20 x 10 card asked
    // for radius 14 gets 5.
    const int r = std::max(0, std::min({radius, w / 2, h / 2}));
    const int top = roundTop ? r : 0;
    QRegion region(0, top, w, h - top - r);
    for (int i = 0; i < r; ++i) {
        // The row's centre lies dy above the corner circle's centre; a pixel stays when its centre
        // lies inside the circle.
        const double dy = r - i - 0.5;
        // For r = 4 the insets are 2, 1, 0, 0. At i = 0, dy is 3.5 and 4 - 1.94 - 0.5 = 1.56
        // rounds up to 2.
        const int inset = static_cast<int>(std::ceil(r - std::sqrt(double(r) * r - dy * dy) - 0.5));
        const QRect row(inset, 0, w - 2 * inset, 1);
        if (roundTop) {
            region += row.translated(0, i);
        }
        region += row.translated(0, h - 1 - i);
    }
    return region;
}

CardWindowShape::CardWindowShape(QWidget* view, ViewWindow window, Region card, Region input)
    : QObject(view), view_(view), window_(std::move(window)), card_(std::move(card)),
      input_(std::move(input)) {
    view_->installEventFilter(this);
}

void CardWindowShape::apply() {
    const QSize size = view_->size();
    const bool cut = !window_.compositing();
    if (appliedCut_ == cut && appliedSize_ == size) {
        return;
    }
    // The first application counts as a change too, as appliedCut_ starts empty.
    const bool changed = appliedCut_ != cut;
    appliedCut_ = cut;
    appliedSize_ = size;
    if (cut) {
        window_.setMask(card_(size));
        if (input_) {
            // The cut takes the input with it.
            window_.setInputRegion(QRegion());
        }
    } else {
        window_.setMask(QRegion());
        if (input_) {
            window_.setInputRegion(input_(size));
        }
    }
    if (changed && onCutChanged_) {
        onCutChanged_(cut);
    }
}

bool CardWindowShape::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_ && (event->type() == QEvent::Show || event->type() == QEvent::Resize)) {
        apply();
    }
    return false;
}

} // namespace chronar
