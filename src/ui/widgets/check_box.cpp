/*
 * A check box that paints itself: QCheckBox keeps the checked state, the toggling and the signals,
 * while this code supplies the size, pointer, focus mark and drawing. The focus handlers note in a
 * dynamic property whether focus came by keyboard, and paintEvent() asks showsFocusRing() whether
 * to draw the ring.
 */
#include "ui/widgets/check_box.h"

#include "ui/widgets/icons.h"
#include "ui/widgets/painting.h"
#include "ui/widgets/theme_apply.h"

#include <QEvent>
#include <QFocusEvent>
#include <QPainter>

namespace chronar {

CheckBox::CheckBox(const QString& label, TextStyle style, QWidget* parent) : QCheckBox(label, parent) {
    setFont(style.font());
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

void CheckBox::setCheckedQuietly(bool checked) {
    // Blocks all signals of this box until the function returns; the box still repaints with its
    // new state.
    const QSignalBlocker quiet(this);
    setChecked(checked);
}

QSize CheckBox::sizeHint() const {
    if (text().isEmpty()) {
        // Without a label the widget is 16 x 16, leaving one pixel around the 14 px box.
        return {kBox + 2, kBox + 2};
    }
    const QFontMetrics fm(font());
    return {kBox + kGap + fm.horizontalAdvance(text()) + 1, std::max(kBox + 2, fm.height())};
}

bool CheckBox::event(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) {
        setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ForbiddenCursor);
    } else if (event->type() == themeChangedEventType()) {
        update();
    }
    return QCheckBox::event(event);
}

void CheckBox::focusInEvent(QFocusEvent* event) {
    const Qt::FocusReason reason = event->reason();
    // Focus from a click or a plain setFocus() leaves the mark false.
    setProperty("chronarKeyboardFocus", reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                                            reason == Qt::ShortcutFocusReason);
    QCheckBox::focusInEvent(event);
}

void CheckBox::focusOutEvent(QFocusEvent* event) {
    setProperty("chronarKeyboardFocus", false);
    QCheckBox::focusOutEvent(event);
}

void CheckBox::paintEvent(QPaintEvent*) {
    const ThemeTokens& t = themeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) {
        p.setOpacity(0.5);
    }
    // Centred vertically: in a widget 20 px high the box starts at (20 - 14) / 2 = 3.
    const QRectF box(1, (height() - kBox) / 2.0, kBox, kBox);
    if (isChecked()) {
        paintBox(p, box, 4, t.accent, t.accent);
        paintIcon(p, box, QStringLiteral("check"), 11, t.accentFg);
    } else {
        paintBox(p, box, 4, QColor(0, 0, 0, 0), t.border2);
    }
    if (showsFocusRing(this)) {
        paintFocusRing(p, box, 4, t);
    }
    if (!text().isEmpty()) {
        p.setFont(font());
        p.setPen(t.text);
        p.drawText(QRectF(kBox + kGap, 0, width() - kBox - kGap, height()), Qt::AlignVCenter | Qt::AlignLeft,
                   text());
    }
}

} // namespace chronar
