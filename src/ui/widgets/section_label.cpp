/*
 * Paints a caption and a thin rule by hand and leaves only the trailing widgets to a layout. The
 * caption's measured width becomes the layout's left margin, so painted text and laid-out widgets
 * share one row. Measuring and painting use the same font, and a new caption must go through
 * setCaption() to renew that margin.
 */
#include "ui/widgets/section_label.h"

#include "ui/theme/theme.h"
#include "ui/widgets/theme_apply.h"
#include "ui/widgets/themed_label.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>

#include <cmath>

namespace chronar {

namespace {
// Between the caption and the rule, and between the rule and trailing widgets.
constexpr int kGap = 8;
} // namespace

SectionLabel::SectionLabel(const QString& caption, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kGap);
    // Pushes the trailing widgets to the right edge; the rule is painted across this empty
    // stretch.
    row->addStretch(1);
    trailing_ = new QHBoxLayout();
    trailing_->setContentsMargins(0, 0, 0, 0);
    trailing_->setSpacing(4);
    row->addLayout(trailing_);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setCaption(caption);
}

void SectionLabel::setCaption(const QString& caption) {
    caption_ = caption;
    setAccessibleName(caption);
    // The caption's room is kept free of the layout's items.
    layout()->setContentsMargins(captionWidth() + kGap, 0, 0, 0);
    updateGeometry();
    update();
}

void SectionLabel::addTrailingWidget(QWidget* widget) {
    trailing_->addWidget(widget);
}

QFont SectionLabel::captionFont() const {
    return textStyle::caps(10, 600, 0.08).font();
}

int SectionLabel::captionWidth() const {
    return static_cast<int>(std::ceil(QFontMetricsF(captionFont()).horizontalAdvance(caption_)));
}

QSize SectionLabel::sizeHint() const {
    const QSize items = layout()->sizeHint();
    const int text = static_cast<int>(std::ceil(QFontMetricsF(captionFont()).height()));
    // The layout's width already includes the caption's margin. The other term keeps 20 px for the
    // rule when nothing trails: a 60 px caption asks for 88 px.
    return QSize(std::max(items.width(), captionWidth() + kGap + 20), std::max(items.height(), text));
}

QSize SectionLabel::minimumSizeHint() const {
    return sizeHint();
}

void SectionLabel::paintEvent(QPaintEvent*) {
    const ThemeTokens& t = themeOf(this);
    QPainter p(this);
    p.setFont(captionFont());
    p.setPen(t.text3);
    const int width = captionWidth();
    p.drawText(QRect(0, 0, width + 2, height()), Qt::AlignLeft | Qt::AlignVCenter, caption_);
    // The rule runs from after the caption to the trailing widgets (or the row's end).
    const int end = trailing_->count() > 0 ? trailing_->geometry().left() - kGap : this->width();
    const int x0 = width + kGap;
    // A 60 px caption with trailing widgets starting at 170 gives a rule from 68 up to 162. In a
    // row too narrow for that, no rule is drawn.
    if (end > x0) {
        p.fillRect(QRect(x0, height() / 2, end - x0, 1), t.border);
    }
}

} // namespace chronar
