/*
 * Fills its fixed square with the accent colour, looked up from the theme at each paint so that no
 * colour is kept here.
 */
#include "ui/widgets/accent_mark.h"

#include "ui/widgets/theme_apply.h"

#include <QPainter>

namespace chronar {

AccentMark::AccentMark(QWidget* parent) : QWidget(parent) {
    setFixedSize(11, 11);
}

void AccentMark::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(themeOf(this).accent);
    p.drawRoundedRect(QRectF(rect()), 3, 3);
}

} // namespace chronar
