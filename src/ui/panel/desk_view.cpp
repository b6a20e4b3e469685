#include "ui/panel/desk_view.h"

#include "ledger/clock.h"
#include "ui/panel/panel_card.h"
#include "ui/panel/panel_view.h"
#include "ui/strip/strip_view.h"
#include "ui/widgets/theme_apply.h"
#include "ui/widgets/themed_label.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QRadialGradient>

namespace chronar {

namespace {

// A decorative window on the desk, in fractions of the desk's size.
struct DeskShape {
    double left;
    double top;
    double width;
    double height;
    double opacity;
    bool fromRight;
};
constexpr DeskShape kShapes[] = {
    {0.07, 0.24, 0.38, 0.42, 0.5, false},
    {0.09, 0.38, 0.30, 0.40, 0.4, true},
};

} // namespace

DeskView::DeskView(ViewContext& context, QWidget* parent) : QWidget(parent), page_(context.page) {
    setAccessibleName(QStringLiteral("preview"));
    setMouseTracking(true);

    stripOwner_ = makeStripView(context);
    strip_ = stripOwner_.release();
    strip_->setParent(this);
    strip_->installEventFilter(this);

    hint_ = new ThemedLabel(QString::fromUtf8(kHint), textStyle::caps(8, 400, 0.08), ColorRole::Text3, this);
    hint_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* fade = new QGraphicsOpacityEffect(hint_);
    fade->setOpacity(0.55);
    hint_->setGraphicsEffect(fade);

    PanelActions actions = ledgerPanelActions(page_);
    actions.togglePin = [this] {
        pinned_ = !pinned_;
        card_->setPinned(pinned_);
        sync();
    };
    actions.add = [this] {
        if (add_) {
            add_();
        }
    };
    // "Odeslat čas", "Rozbalit aplikaci" and "Hotovo" have no window to open here.
    card_ = new PanelCard(std::move(actions), nullptr, std::string(), this);
    card_->installEventFilter(this);
    card_->setSignIn(std::nullopt, false, std::nullopt);
    card_->setScheme(std::nullopt, false, std::nullopt);

    const auto refresh = [this] {
        card_->setContent(
            panelContent(page_.ledger().state(), page_.settings().current()["appFields"], nowMs()));
    };
    refresh();
    ledgerSubscription_ = page_.ledger().subscribe([refresh](const auto&) { refresh(); });
    settingsSubscription_ = page_.settings().subscribe([refresh](const auto&) { refresh(); });
    connect(static_cast<StripView*>(strip_), &StripView::contentResized, this, [this] { layoutTop(); });
    sync();
}

DeskView::~DeskView() = default;

bool DeskView::cardShown() const {
    return card_->isVisibleTo(this);
}

void DeskView::setPointerOverTop(bool over) {
    if (over == over_) {
        return;
    }
    over_ = over;
    sync();
}

void DeskView::sync() {
    const bool shown = over_ || pinned_;
    card_->setVisible(shown);
    hint_->setVisible(!shown);
    layoutTop();
}

void DeskView::layoutTop() {
    const QSize stripSize = strip_->sizeHint();
    strip_->setGeometry((width() - stripSize.width()) / 2, 0, stripSize.width(), stripSize.height());
    hint_->adjustSize();
    hint_->move((width() - hint_->width()) / 2, stripSize.height() + 1);
    const QSize cardSize = card_->sizeHint();
    card_->setGeometry((width() - cardSize.width()) / 2, 0, cardSize.width(), cardSize.height());
    card_->raise();
}

void DeskView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutTop();
}

bool DeskView::overTop(QPoint point) const {
    const QRect band(0, 0, width(), strip_->geometry().bottom() + 1);
    return band.contains(point) || (cardShown() && card_->geometry().contains(point));
}

void DeskView::mouseMoveEvent(QMouseEvent* event) {
    QWidget::mouseMoveEvent(event);
    setPointerOverTop(overTop(event->position().toPoint()));
}

void DeskView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    setPointerOverTop(false);
}

bool DeskView::eventFilter(QObject* watched, QEvent* event) {
    // No delays on the desk: the card comes with the mouse over the top area (the band across the
    // desk that holds the strip, and the card) and goes when it leaves both, unless pinned. Leaving
    // the strip or the card, the pointer is either on the desk, whose own moves decide, or out of
    // the window, which the desk is told as well.
    if ((watched == strip_ || watched == card_) && event->type() == QEvent::Enter) {
        setPointerOverTop(true);
    }
    return QWidget::eventFilter(watched, event);
}

void DeskView::paintEvent(QPaintEvent*) {
    const ThemeTokens& t = themeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    const DeskGradient& desk = t.desk;
    // An elliptic gradient: a circle of radius 1 scaled to the radii.
    p.save();
    p.translate(r.width() * desk.centreFraction.x(), r.height() * desk.centreFraction.y());
    p.scale(r.width() * desk.radiusFraction.x(), r.height() * desk.radiusFraction.y());
    QRadialGradient unit(QPointF(0, 0), 1.0);
    unit.setColorAt(0, desk.inner);
    unit.setColorAt(1, desk.outer);
    p.fillRect(QRectF(-2, -2, 4, 4), unit);
    p.restore();
    for (const DeskShape& shape : kShapes) {
        const double w = r.width() * shape.width;
        const double x = shape.fromRight ? r.width() * (1 - shape.left) - w : r.width() * shape.left;
        const QRectF box(x, r.height() * shape.top, w, r.height() * shape.height);
        p.setOpacity(shape.opacity);
        p.setPen(QPen(t.border, 1));
        p.setBrush(t.surface);
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    }
    p.setOpacity(1);
}

std::unique_ptr<QWidget> makeDeskView(ViewContext& context) {
    return std::make_unique<DeskView>(context);
}

} // namespace chronar
