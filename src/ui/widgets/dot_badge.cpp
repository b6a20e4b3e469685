/*
 * Paints a coloured dot with a label beside it; set() stores the text and colour that sizeHint()
 * measures and paintEvent() draws, both through the same labelFont().
 */
#include "ui/widgets/dot_badge.h"

#include "ui/widgets/themed_label.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace chronar {

namespace {

constexpr double kDot = 6;
// From the badge's left edge to its label.
constexpr int kLabelLeft = 11;

} // namespace

DotBadge::DotBadge(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void DotBadge::set(const QString& label, const QColor& color) {
    if (label == label_ && color == color_) {
        return;
    }
    label_ = label;
    color_ = color;
    setAccessibleName(label_);
    // The size policy is fixed, so a layout gives the badge its new width only once it is told
    // that the hint changed.
    updateGeometry();
    update();
}

QFont DotBadge::labelFont() const {
    return textStyle::caps(9, 700, 0.04).font();
}

QSize DotBadge::sizeHint() const {
    const QFontMetricsF fm(labelFont());
    // Rounded up so that a fractional text width is not cut: 30.2 px becomes 31 + 11 = 42.
    return QSize(static_cast<int>(std::ceil(fm.horizontalAdvance(label_.toUpper()))) + kLabelLeft,
                 static_cast<int>(std::ceil(fm.height())));
}

void DotBadge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color_);
    p.drawEllipse(QRectF(0, (height() - kDot) / 2.0, kDot, kDot));
    p.setPen(color_);
    p.setFont(labelFont());
    p.drawText(QRectF(kLabelLeft, 0, width() - kLabelLeft, height()), Qt::AlignLeft | Qt::AlignVCenter,
               label_);
}

} // namespace chronar
