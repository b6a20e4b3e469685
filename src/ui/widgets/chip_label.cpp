/*
 * Paints a rounded chip from the current theme and lets the themed label draw its text over it.
 */
#include "ui/widgets/chip_label.h"

#include "ui/widgets/theme_apply.h"

#include <QPainter>

namespace chronar {

ChipLabel::ChipLabel(TextStyle style, QMargins padding, ColorRole role, QWidget* parent)
    : ThemedLabel(QString(), style, role, parent) {
    setContentsMargins(padding);
}

void ChipLabel::paintEvent(QPaintEvent* event) {
    {
        // The inner scope ends this painter before the base class paints on the same widget.
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(themeOf(this).surface3);
        p.drawRoundedRect(QRectF(rect()), 3, 3);
    }
    ThemedLabel::paintEvent(event);
}

} // namespace chronar
