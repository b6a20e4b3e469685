/*
 * Sizes itself to a word-wrapped label, hangs below the rectangle that the anchor callback
 * returns, and paints a box smaller than the widget, to leave space for the shadow.
 */
#include "ui/main/main_notice.h"

#include "ui/widgets/menu_parts.h"
#include "ui/widgets/qt_text.h"
#include "ui/widgets/theme_apply.h"
#include "ui/widgets/themed_label.h"

#include <QHBoxLayout>
#include <QPainter>

#include <utility>

namespace chronar {

MainNotice::MainNotice(std::function<QRect()> anchor, QWidget* parent)
    : QWidget(parent), anchor_(std::move(anchor)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* row = new QHBoxLayout(this);
    // No shadow space at the top, because paintEvent() starts the box at the widget's upper edge.
    row->setContentsMargins(12 + kFloatingShadowRoom, 9, 12 + kFloatingShadowRoom, 9 + kFloatingShadowRoom);
    label_ = new ThemedLabel(QString(), textStyle::body(11), ColorRole::Text, this);
    label_->setWordWrap(true);
    label_->setMaximumWidth(300 - 24);
    row->addWidget(label_);
    hide();
}

void MainNotice::set(const std::optional<std::string>& text, bool menuOpen) {
    label_->setText(text ? qs(*text) : QString());
    setVisible(text.has_value() && !menuOpen);
    if (isVisible()) {
        place();
        raise();
    }
}

void MainNotice::place() {
    const QRect anchor = anchor_();
    const QSize size = sizeHint();
    // QRect::right() is the last column inside the rectangle, hence the + 1. Adding the shadow
    // space lines up the painted box, not the widget, with the anchor: with right() at 389 the box
    // ends at 390.
    setGeometry(anchor.right() + 1 + kFloatingShadowRoom - size.width(), anchor.bottom() + 1 + 6,
                size.width(), size.height());
}

void MainNotice::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintFloatingBox(
        p, QRectF(rect()).adjusted(kFloatingShadowRoom, 0, -kFloatingShadowRoom, -kFloatingShadowRoom),
        themeOf(this));
}

} // namespace chronar
