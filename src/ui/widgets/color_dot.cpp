/*
 * Draws a filled circle whose colour is looked up at each paint, from a theme role or a request's
 * index, so the setters only store values and ask for a repaint.
 */
#include "ui/widgets/color_dot.h"

#include "ui/widgets/theme_apply.h"

#include <QPainter>

namespace chronar {

ColorDot::ColorDot(int size, QWidget* parent) : QWidget(parent) {
    setFixedSize(size, size);
}

void ColorDot::set(long long colorIndex, bool active) {
    if (colorIndex == colorIndex_ && active == active_) {
        return;
    }
    colorIndex_ = colorIndex;
    active_ = active;
    update();
}

void ColorDot::setAlwaysFull(bool full) {
    alwaysFull_ = full;
    update();
}

void ColorDot::setColorRole(ColorRole role) {
    role_ = role;
    update();
}

void ColorDot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // A role, once set, wins over the index, the active state and alwaysFull_; nothing here clears
    // it.
    if (role_) {
        p.setBrush(themeOf(this).color(*role_));
    } else {
        QColor c = requestColor(colorIndex_);
        c.setAlphaF(active_ || alwaysFull_ ? 1.0f : 0.4f);
        p.setBrush(c);
    }
    p.drawEllipse(QRectF(rect()));
}

} // namespace chronar
