/*
 * Fills its whole one-pixel-high box with a single theme colour, looked up again at each paint, so
 * a new theme needs only a repaint.
 */
#include "ui/widgets/rule.h"

#include "ui/widgets/theme_apply.h"

#include <QPainter>

namespace chronar {

Rule::Rule(QWidget* parent) : QWidget(parent) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Rule::setRole(ColorRole role) {
    if (role != role_) {
        role_ = role;
        update();
    }
}

void Rule::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), themeOf(this).color(role_));
}

} // namespace chronar
