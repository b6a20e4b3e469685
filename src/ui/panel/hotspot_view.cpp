#include "ui/panel/hotspot_view.h"

#include "core/failure.h"
#include "ledger/clock.h"
#include "ledger/settings.h"

#include <QPainter>

namespace chronar {

HotspotView::HotspotView(ViewContext& context, QWidget* parent)
    : QWidget(parent), page_(context.page), window_(context.window) {
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);
    setCursor(Qt::ArrowCursor);
    setAccessibleName(QStringLiteral("hotspot"));
}

HotspotView::~HotspotView() {
    pointerLeft();
}

void HotspotView::paintEvent(QPaintEvent*) {
    // Black at 0.4 %: enough for the window to receive the mouse, nothing anyone sees.
    QPainter p(this);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(rect(), QColor(0, 0, 0, 1));
}

void HotspotView::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    pointerActivity();
}

void HotspotView::mouseMoveEvent(QMouseEvent* event) {
    QWidget::mouseMoveEvent(event);
    pointerActivity();
}

void HotspotView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    pointerLeft();
}

void HotspotView::pointerActivity() {
    const double delay = hotspotShowDelayMs(page_.settings().current());
    if (delay <= 0) {
        const std::int64_t now = nowMs();
        // A clock set back counts as time gone by, never as a wait.
        if (lastShowMs_ && now >= *lastShowMs_ && now - *lastShowMs_ < kRepeatGuardMs) {
            return;
        }
        lastShowMs_ = now;
        showPanel();
        return;
    }
    if (pending_) {
        // The delay counts from the first entry.
        return;
    }
    pending_ = page_.scheduler().after(static_cast<int>(delay), [this] {
        pending_.reset();
        if (pointerInside()) {
            showPanel();
        }
    });
}

void HotspotView::pointerLeft() {
    if (pending_) {
        page_.scheduler().cancel(*pending_);
        pending_.reset();
    }
}

bool HotspotView::pointerInside() const {
    WindowOps* windows = window_.ops();
    if (!windows) {
        return true;
    }
    // A query that fails counts as inside: it never keeps the panel shut.
    bool inside = true;
    ignoreFailure("hotspot pointer check", [&] {
        const QRect band(windows->outerPosition(window_.label()), windows->outerSize(window_.label()));
        inside = band.contains(windows->cursorPosition());
    });
    return inside;
}

void HotspotView::showPanel() {
    invokeIgnoringFailure(page_.commands(), "show_panel");
}

std::unique_ptr<QWidget> makeHotspotView(ViewContext& context) {
    return std::make_unique<HotspotView>(context);
}

} // namespace chronar
