/*
 * Shows a single icon in a square widget, looking up its colour at each paint.
 */
#include "ui/widgets/icon_mark.h"

#include "ui/widgets/icons.h"
#include "ui/widgets/theme_apply.h"

#include <QPainter>

#include <utility>

namespace chronar {

IconMark::IconMark(QString icon, int size, ColorRole role, QWidget* parent)
    : QWidget(parent), icon_(std::move(icon)), size_(size), role_(role) {
    setFixedSize(size, size);
}

void IconMark::setFixedColor(const QColor& color) {
    fixed_ = color;
}

void IconMark::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // An unset QColor is invalid, so the theme role applies until setFixedColor() has supplied a
    // valid colour.
    paintIcon(p, QRectF(rect()), icon_, size_, fixed_.isValid() ? fixed_ : themeOf(this).color(role_));
}

} // namespace chronar
