/*
 * Sizes a scroll area by its content: the hints come from the inner widget, and an event filter on
 * it passes layout changes on to the surrounding layout.
 */
#include "ui/widgets/scroll_body.h"

#include <QEvent>
#include <QScrollBar>
#include <QVBoxLayout>

namespace chronar {

ScrollBody::ScrollBody(QMargins padding, int spacing, QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The box behind shows through.
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    content_ = new QWidget;
    content_->setAutoFillBackground(false);
    column_ = new QVBoxLayout(content_);
    column_->setContentsMargins(padding);
    column_->setSpacing(spacing);
    setWidget(content_);
    content_->installEventFilter(this);
}

QSize ScrollBody::sizeHint() const {
    QSize size = content_->sizeHint();
    // A visible scroll bar takes its width from the viewport, so it is added to keep the content's
    // preferred width.
    if (verticalScrollBar()->isVisible()) {
        size.rwidth() += verticalScrollBar()->sizeHint().width();
    }
    return size;
}

QSize ScrollBody::minimumSizeHint() const {
    // Any height: the rest scrolls.
    return {content_->minimumSizeHint().width(), 0};
}

bool ScrollBody::eventFilter(QObject* watched, QEvent* event) {
    // The content's hints may have changed; without updateGeometry() the outer layout could keep
    // the old size.
    if (watched == content_ && event->type() == QEvent::LayoutRequest) {
        updateGeometry();
    }
    return QScrollArea::eventFilter(watched, event);
}

} // namespace chronar
