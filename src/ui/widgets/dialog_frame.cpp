/*
 * Places a dialog's box in its surroundings and sizes it to its content within limits set by the
 * mode. Changes of the frame, the screen, the width or the box's layout lead to placeBox(), and
 * those that can alter the wanted size also call updateGeometry(), so that a host's layout asks
 * sizeHint() again. In a view the frame follows its parent through an event filter and paints the
 * backdrop and shadow; closing is only requested, through a callback and a signal.
 */
#include "ui/widgets/dialog_frame.h"

#include "ui/theme/theme.h"
#include "ui/widgets/painting.h"
#include "ui/widgets/theme_apply.h"

#include <QChildEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace chronar {

class DialogFrame::Box : public QWidget {
public:
    explicit Box(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        const ThemeTokens& t = themeOf(this);
        QPainter p(this);
        paintBox(p, rect(), metrics::radius, t.surfaceSolid, t.border2);
    }
    // Clicks inside the box never reach the backdrop.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
};

DialogFrame::DialogFrame(DialogMode mode, int width, QWidget* parent)
    : QWidget(parent), mode_(mode), width_(width) {
    box_ = new Box(this);
    column_ = new QVBoxLayout(box_);
    // Inside the border; children draw no background of their own at the rounded corners.
    column_->setContentsMargins(metrics::bw, metrics::bw, metrics::bw, metrics::bw);
    column_->setSpacing(0);
    // When the content's size changes, the box receives a LayoutRequest. The frame watches for it,
    // as its own size may stay the same and bring no resize event.
    box_->installEventFilter(this);
    if (mode_ == DialogMode::InView && parent) {
        // No layout manages the frame in a view, so it has to follow the parent's size itself.
        parent->installEventFilter(this);
        setGeometry(parent->rect());
        raise();
    }
    if (mode_ == DialogMode::BareFill) {
        box_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }
}

QWidget* DialogFrame::box() const {
    return box_;
}

std::optional<int> DialogFrame::availableScreenHeight() const {
    QScreen* screen = this->screen();
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    // A screen that reports no usable height counts as none, and boxMaxHeight() then takes the
    // fixed fallback.
    if (!screen || screen->availableGeometry().height() <= 0) {
        return std::nullopt;
    }
    return screen->availableGeometry().height();
}

int DialogFrame::boxMaxHeight() const {
    switch (mode_) {
    case DialogMode::InView: {
        const int view = parentWidget() ? parentWidget()->height() : height();
        // The stricter limit wins: a view 810 px high allows 712 (88 % rounded down, against 770),
        // one of 300 px allows 260 (300 - 40, against 264).
        return std::min(static_cast<int>(std::floor(view * kInViewMaxHeight)), view - 2 * kBackdropPadding);
    }
    case DialogMode::Bare: {
        const auto available = availableScreenHeight();
        return available ? static_cast<int>(std::floor(*available * kBareMaxHeight)) : kBareHeightFallback;
    }
    case DialogMode::BareFill:
        return QWIDGETSIZE_MAX;
    }
    return QWIDGETSIZE_MAX;
}

int DialogFrame::boxWidth() const {
    if (mode_ == DialogMode::InView) {
        const int view = parentWidget() ? parentWidget()->width() : width();
        const int limit =
            std::min(static_cast<int>(std::floor(view * kInViewMaxWidth)), view - 2 * kBackdropPadding);
        // A view narrower than the two paddings gives a negative limit, hence the floor of 0.
        return std::max(0, std::min(width_, limit));
    }
    return width_;
}

void DialogFrame::setBoxWidth(int width) {
    if (width == width_) {
        return;
    }
    width_ = width;
    // The host learns of the new hint here, but the frame may keep its size, so the box is placed
    // at once as well.
    updateGeometry();
    placeBox();
}

QSize DialogFrame::sizeHint() const {
    if (mode_ == DialogMode::InView) {
        return parentWidget() ? parentWidget()->size() : QWidget::sizeHint();
    }
    if (mode_ == DialogMode::BareFill) {
        return box_->sizeHint();
    }
    const int width = boxWidth();
    const QLayout* layout = box_->layout();
    // Wrapped text makes the height depend on the width, so a layout that supports it is asked for
    // the height at the box's real width.
    int height =
        layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalSizeHint().height();
    height = std::clamp(height, layout->totalMinimumSize().height(), boxMaxHeight());
    return QSize(width, height);
}

void DialogFrame::placeBox() {
    if (mode_ == DialogMode::BareFill) {
        box_->setGeometry(rect());
        return;
    }
    const int width = boxWidth();
    const QLayout* layout = box_->layout();
    int wanted =
        layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalSizeHint().height();
    int height = std::clamp(wanted, layout->totalMinimumSize().height(), std::max(0, boxMaxHeight()));
    if (mode_ == DialogMode::Bare) {
        // Alone in its window: the window is sized to the box; keep to what it was given.
        height = std::min(height, this->height());
        box_->setGeometry(0, 0, std::min(width, this->width()), height);
        return;
    }
    // Centred in the frame: a box 480 wide in a frame 1000 wide starts at x = 260.
    box_->setGeometry((this->width() - width) / 2, (this->height() - height) / 2, width, height);
}

void DialogFrame::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeBox();
}

bool DialogFrame::event(QEvent* event) {
    // The available height depends on the screen, so the limits are worked out anew when the frame
    // appears or changes screens.
    if (event->type() == QEvent::Show || event->type() == QEvent::ScreenChangeInternal) {
        updateGeometry();
        placeBox();
    }
    return QWidget::event(event);
}

bool DialogFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && mode_ == DialogMode::InView) {
        if (event->type() == QEvent::Resize) {
            setGeometry(parentWidget()->rect());
        } else if (event->type() == QEvent::ChildAdded) {
            // Stay above everything else in the view, also what comes after us.
            raise();
        }
    } else if (watched == box_ && event->type() == QEvent::LayoutRequest) {
        // The dialog's content changed its size.
        updateGeometry();
        placeBox();
    }
    return QWidget::eventFilter(watched, event);
}

void DialogFrame::paintEvent(QPaintEvent*) {
    if (mode_ != DialogMode::InView) {
        return;
    }
    const ThemeTokens& t = themeOf(this);
    QPainter p(this);
    p.fillRect(rect(), fixed::backdrop());
    // The shadow lies outside the box's rectangle, where the box cannot paint, so the frame draws
    // it beneath.
    paintShadow(p, box_->geometry(), metrics::radius, t.shadow);
}

void DialogFrame::mousePressEvent(QMouseEvent* event) {
    if (mode_ == DialogMode::InView && event->button() == Qt::LeftButton &&
        !box_->geometry().contains(event->position().toPoint())) {
        event->accept();
        requestClose();
        return;
    }
    QWidget::mousePressEvent(event);
}

// Hides and deletes nothing itself. The callback runs first and the signal is emitted on this
// object afterwards, so the callback must not delete the frame directly; deleteLater() is fine.
void DialogFrame::requestClose() {
    if (onClose_) {
        onClose_();
    }
    Q_EMIT closeRequested();
}

} // namespace chronar
