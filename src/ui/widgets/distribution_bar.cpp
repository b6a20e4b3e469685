/*
 * Shows how the unlogged time is split among the requests as coloured segments, and lets the user
 * move time between two neighbours by dragging the divider between them. setState() turns the
 * ledger into segments measured in percent of the total, which the bar paints and the dividers are
 * positioned by. Pressing a divider stores the starting figures of its pair; each move works out a
 * new split from those figures and hands it to the redistribute callback. The drag itself leaves
 * the segments alone: they change when setState() is called again.
 */
#include "ui/widgets/distribution_bar.h"

#include "ledger/ledger_store.h"
#include "ui/theme/theme.h"
#include "ui/widgets/painting.h"
#include "ui/widgets/section_label.h"
#include "ui/widgets/theme_apply.h"
#include "ui/widgets/themed_label.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <vector>

namespace chronar {

namespace {

const QString kCaption = QStringLiteral("Rozdělení nezalogovaného času");
const QString kDividerTooltip =
    QStringLiteral("Táhni pro ruční přesun nasbíraného času mezi sousedními požadavky");
const QString kHint =
    QStringLiteral("Aktivním požadavkům přibývá čas rovnoměrně · táhni dělítka pro ruční přesun "
                   "nasbíraného času mezi sousedy.");

// In percent of the whole total: the least a drag leaves on either side, as long as the pair has
// enough for both.
constexpr double kMinShare = 3;
// Stands in for the bar's width in pixels while that is zero, so the drag never divides by zero.
constexpr double kFallbackWidth = 500;

// Whole percent, halves upward.
QString percentText(double share) {
    // 12.5 gives "13 %" and 12.4 gives "12 %". Each share is rounded by itself, so the labels need
    // not add up to 100: three equal shares read 33 % each.
    return QString::number(static_cast<long long>(std::floor(share + 0.5))) + " %";
}

// A segment as the bar paints it: its edges in 64ths of a pixel (segments with the same edges paint
// the same pixels), its colour and its label.
struct PaintedSegment {
    long long left = 0;
    long long right = 0;
    QRgb color = 0;
    QString label;

    bool operator==(const PaintedSegment&) const = default;
};

} // namespace

// Turns the pointer's distance from the press into a new split; x and x0 have to be in the same
// coordinates. With a width of 500, a move of 50 px is 10 percent: a left share of 30 in a pair of
// 50 becomes 40, and a total of 200 is split into 80 and 20. The sum of the pair stays the same,
// so other requests are not affected.
PairMove pairMoveAt(const PairDrag& drag, double x) {
    const double width = drag.barWidth > 0 ? drag.barWidth : kFallbackWidth;
    const double d = (x - drag.x0) / width * 100;
    const double s = drag.pairShare;
    // For a pair of 50 the left share stays between 3 and 47.
    double n = std::min(s - kMinShare, std::max(kMinShare, drag.leftShare + d));
    // A pair smaller than 3 makes the upper limit above negative: 2 gives -1, which becomes 0
    // here, and the right side gets all of it. The inner max keeps the bounds in the order
    // std::clamp requires.
    n = std::clamp(n, 0.0, std::max(0.0, s));
    return PairMove{drag.idA, drag.idB, drag.total * n / 100, drag.total * (s - n) / 100};
}

// ---------------------------------------------------------------------------------------------

class DistributionBar::Bar : public QWidget {
public:
    explicit Bar(DistributionBar* owner) : QWidget(owner), owner_(owner) {
        // The reach above and below the bar leaves room for the dividers, which are children of
        // this widget and would be cut off at its edge.
        setFixedHeight(kBarHeight + 2 * kGripReach);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QRect trough() const { return QRect(0, kGripReach, width(), kBarHeight); }

    // Repaints the bar when its picture changed. Every tick moves the segments' edges by a tiny part
    // of a pixel; the bar is painted again only when one of them reaches another 64th of a pixel,
    // or a colour or a label changes.
    void refresh() {
        std::vector<PaintedSegment> next = picture();
        if (next != painted_) {
            painted_ = std::move(next);
            update();
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const ThemeTokens& t = themeOf(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF bar = trough();
        // The clip gives the first and last segments the rounded corners of the bar.
        p.setClipPath(roundedPath(bar, metrics::radiusSm, metrics::radiusSm));
        // The base colour shows through the inactive segments, which are partly transparent.
        p.fillRect(bar, t.surface3);
        p.setFont(monoFont(10, 700));
        p.setPen(QColor(0, 0, 0, 153));
        // Taken anew here, since a resize also leads to painting; the next refresh() then compares
        // with what is really on screen.
        painted_ = picture();
        for (const PaintedSegment& segment : painted_) {
            const QRectF r(segment.left / 64.0, bar.top(), (segment.right - segment.left) / 64.0,
                           bar.height());
            p.fillRect(r, QColor::fromRgba(segment.color));
            if (!segment.label.isEmpty()) {
                p.drawText(r, Qt::AlignCenter, segment.label);
            }
        }
    }

    bool event(QEvent* event) override {
        if (event->type() == QEvent::ToolTip) {
            auto* help = static_cast<QHelpEvent*>(event);
            const double w = trough().width();
            // Each range includes its left edge but not its right, so a shared edge belongs to the
            // segment on the right. At a width of 400, a start of 25 and a share of 50 cover 100
            // up to 300.
            for (const auto& segment : owner_->segments_) {
                const double left = w * segment.start / 100;
                const double right = left + w * segment.share / 100;
                if (segment.share > 0 && help->pos().x() >= left && help->pos().x() < right &&
                    trough().contains(help->pos())) {
                    QToolTip::showText(help->globalPos(), segment.tooltip, this);
                    return true;
                }
            }
            // Over no segment, such as in the reach above or below the bar, a tip still showing is
            // taken down.
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        return QWidget::event(event);
    }

private:
    std::vector<PaintedSegment> picture() const {
        const QRectF bar = trough();
        const double w = bar.width();
        std::vector<PaintedSegment> picture;
        picture.reserve(owner_->segments_.size());
        for (const auto& segment : owner_->segments_) {
            QColor color = segment.color;
            color.setAlphaF(segment.active ? 1.0f : 0.4f);
            // At a width of 500, a start of 10 and a share of 20 give the edges 50 and 150 px,
            // stored as 3200 and 9600. The right edge is computed from the same sum that
            // setState() uses as the next segment's start, so neighbours meet without a gap.
            picture.push_back({std::llround((bar.left() + w * segment.start / 100) * 64),
                               std::llround((bar.left() + w * (segment.start + segment.share) / 100) * 64),
                               color.rgba(),
                               segment.share >= kMinLabelShare ? percentText(segment.share) : QString()});
        }
        return picture;
    }

    DistributionBar* owner_;
    std::vector<PaintedSegment> painted_;
};

class DistributionBar::Divider : public QWidget {
public:
    Divider(DistributionBar* owner, QWidget* parent) : QWidget(parent), owner_(owner) {
        setFixedSize(kGripWidth, kBarHeight + 2 * kGripReach);
        setCursor(Qt::SizeHorCursor);
        setToolTip(kDividerTooltip);
        setAccessibleName(kDividerTooltip);
    }

    // The divider's place in dividers_ and the index of the segment to its left. It stays valid
    // because dividers are added and removed only at the end.
    int index = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Only the middle 16 percent of the width is painted; the whole width takes the mouse.
        const double left = kGripWidth * 0.42;
        const double right = kGripWidth * 0.58;
        p.fillRect(QRectF(left, 0, right - left, height()), QColor(0, 0, 0, 128));
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) {
            QWidget::mousePressEvent(event);
            return;
        }
        event->accept();
        // Global coordinates, because the divider moves along with the boundary during the drag
        // and its local ones would shift with it.
        owner_->beginDrag(index, event->globalPosition().x());
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        event->accept();
        if (event->buttons() & Qt::LeftButton) {
            owner_->moveDrag(event->globalPosition().x());
        }
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        event->accept();
        if (event->button() == Qt::LeftButton) {
            owner_->endDrag();
        }
    }

private:
    DistributionBar* owner_;
};

// ---------------------------------------------------------------------------------------------

DistributionBar::DistributionBar(RedistributePair redistribute, QWidget* parent)
    : QWidget(parent), redistribute_(std::move(redistribute)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 14);
    column->setSpacing(0);
    caption_ = new SectionLabel(kCaption, this);
    column->addWidget(caption_);
    // The bar widget is taller than the bar by the grips' reach; the gaps make up for it.
    column->addSpacing(9 - kGripReach);
    bar_ = new Bar(this);
    column->addWidget(bar_);
    // A reach of 4 px or more already makes up this gap, so nothing is added then.
    column->addSpacing(std::max(0, 4 - kGripReach));
    hint_ = new ThemedLabel(kHint, textStyle::body(10), ColorRole::Text3, this);
    hint_->setWordWrap(true);
    hint_->setTextInteractionFlags(Qt::NoTextInteraction);
    column->addWidget(hint_);
    // Stays hidden until setState() brings at least one segment.
    setVisible(false);
}

// The callback holds a reference to the store, so the store has to outlive this widget.
DistributionBar::DistributionBar(LedgerStore& store, QWidget* parent)
    : DistributionBar(
          [&store](const PairMove& move) {
              store.redistributePair(move.idA, move.idB, move.heldA, move.heldB);
          },
          parent) {}

// Held times of 50 and 150 in a total of 200 give shares of 25 and 75, starting at 0 and 25. A
// total of zero or less leaves no segments, which avoids the division and hides the widget.
void DistributionBar::setState(const LedgerState& state, double unloggedTotal) {
    total_ = unloggedTotal;
    segments_.clear();
    if (unloggedTotal > 0) {
        double start = 0;
        for (std::size_t i = 0; i < state.requests.size(); ++i) {
            const Request& request = state.requests[i];
            if (isHistorical(request)) {
                continue;
            }
            Segment segment;
            segment.id = request.id;
            segment.tooltip =
                QString::fromStdString(request.project + " - " + request.tno + " - " + request.desc);
            // The colour follows the position in the whole list, archived requests counted.
            segment.color = requestColor(static_cast<long long>(i));
            segment.active = isActive(request);
            segment.start = start;
            segment.share = request.held / unloggedTotal * 100;
            start += segment.share;
            segments_.push_back(std::move(segment));
        }
    }
    const bool shown = !segments_.empty();
    // One divider between each two neighbours: a single segment has none.
    const std::size_t wanted = shown ? segments_.size() - 1 : 0;
    // Dividers are kept, not rebuilt, so a drag in progress keeps its grip.
    while (dividers_.size() > wanted) {
        Divider* divider = dividers_.back();
        dividers_.pop_back();
        // A divider that holds the mouse is the one being dragged. The drag ends with it instead
        // of waiting for a release.
        if (divider == QWidget::mouseGrabber()) {
            endDrag();
        }
        divider->hide();
        // Not deleted at once: its own mouse handler may still be running if the redistribute
        // callback led here.
        divider->deleteLater();
    }
    while (dividers_.size() < wanted) {
        auto* divider = new Divider(this, bar_);
        divider->index = static_cast<int>(dividers_.size());
        // The bar's only children: each lies above its painting without being raised (a raise
        // repaints the divider).
        dividers_.push_back(divider);
        divider->show();
    }
    layoutDividers();
    setVisible(shown);
    bar_->refresh();
}

// Centres divider i on the boundary between segments i and i + 1: a boundary at 30 percent of 500
// px is 150, less half the grip's width. There must be more segments than dividers, which
// setState() ensures before it calls this.
void DistributionBar::layoutDividers() {
    const double w = bar_->width();
    for (std::size_t i = 0; i < dividers_.size(); ++i) {
        const Segment& left = segments_[i];
        const double boundary = w * (left.start + left.share) / 100;
        dividers_[i]->move(static_cast<int>(std::lround(boundary - kGripWidth / 2.0)), 0);
    }
}

QRect DistributionBar::barRect() const {
    return bar_->trough().translated(bar_->pos());
}

std::vector<QWidget*> DistributionBar::dividers() const {
    return {dividers_.begin(), dividers_.end()};
}

void DistributionBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutDividers();
}

bool DistributionBar::event(QEvent* event) {
    // The layout can give the bar another width in these cases too, and the dividers' positions
    // depend on it.
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show) {
        const bool handled = QWidget::event(event);
        layoutDividers();
        return handled;
    }
    return QWidget::event(event);
}

// Copies the pair's figures as they are at the press. Every move is computed from this copy, so
// rounding does not build up and a setState() during the drag does not shift its starting point.
// An index without a right-hand neighbour starts no drag.
void DistributionBar::beginDrag(int index, double globalX) {
    const auto i = static_cast<std::size_t>(index);
    if (i + 1 >= segments_.size()) {
        return;
    }
    PairDrag drag;
    drag.barWidth = bar_->width() > 0 ? bar_->width() : kFallbackWidth;
    drag.leftShare = segments_[i].share;
    drag.pairShare = segments_[i].share + segments_[i + 1].share;
    drag.idA = segments_[i].id;
    drag.idB = segments_[i + 1].id;
    drag.total = total_;
    drag.x0 = globalX;
    drag_ = drag;
}

void DistributionBar::moveDrag(double globalX) {
    if (!drag_) {
        return;
    }
    if (redistribute_) {
        // The split is computed before the callback runs, so the callback may lead to endDrag()
        // and clear drag_.
        redistribute_(pairMoveAt(*drag_, globalX));
    }
}

// Nothing is left to apply: each move was handed on as it came.
void DistributionBar::endDrag() {
    drag_.reset();
}

} // namespace chronar
