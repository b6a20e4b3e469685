/*
 * Draws the pieces of a floating menu in the current theme's colours. The entry's size hint and
 * its painting use the same paddings and font, so a change to one needs the same change in the
 * other.
 */
#include "ui/widgets/menu_parts.h"

#include "ui/widgets/icons.h"
#include "ui/widgets/painting.h"
#include "ui/widgets/theme_apply.h"

#include <QPainter>

#include <algorithm>

namespace chronar {

void paintFloatingBox(QPainter& painter, const QRectF& box, const ThemeTokens& tokens) {
    // The shadow comes first so that the box covers its middle; it reaches beyond `box`, so the
    // caller must leave room around it.
    paintShadow(painter, box, metrics::radiusSm, tokens.shadow);
    paintBox(painter, box, metrics::radiusSm, tokens.surfaceSolid, tokens.border2);
}

MenuEntry::MenuEntry(const QString& icon, const QString& text, bool danger, QWidget* parent)
    : PaintedButton(parent), icon_(icon), danger_(danger) {
    setLabel(text);
}

QSize MenuEntry::sizeHint() const {
    const QFontMetrics fm(bodyFont(12, 600));
    // Left padding, icon, gap, text, right padding; the 16 is 8 px above and below.
    return {11 + 13 + 9 + fm.horizontalAdvance(label()) + 11, std::max(13, fm.height()) + 16};
}

void MenuEntry::paintEvent(QPaintEvent*) {
    const ThemeTokens& t = themeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (underMouse() || showsFocusRing(this)) {
        p.setPen(Qt::NoPen);
        p.setBrush(danger_ ? fixed::dangerMenuHover() : t.surface3);
        p.drawRoundedRect(QRectF(rect()), metrics::radiusSm - 3, metrics::radiusSm - 3);
    }
    const QColor ink = danger_ ? t.danger : t.text2;
    paintIcon(p, QRectF(11, 0, 13, height()), icon_, 13, ink);
    p.setFont(bodyFont(12, 600));
    p.setPen(ink);
    // 44 is 11 + 13 + 9 on the left plus 11 on the right.
    p.drawText(QRectF(11 + 13 + 9, 0, width() - 44, height()), Qt::AlignVCenter | Qt::AlignLeft, label());
}

MenuSeparator::MenuSeparator(QWidget* parent) : QWidget(parent) {
    setFixedHeight(9);
}

void MenuSeparator::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(QRect(6, 4, width() - 12, 1), themeOf(this).border);
}

} // namespace chronar
