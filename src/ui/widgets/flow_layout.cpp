/*
 * Places items from left to right and starts a new line when the next one would not fit. arrange()
 * does this both for heightForWidth(), which only measures, and for setGeometry(), which also
 * moves the items, so the promised height and the real placement agree. Items that report
 * themselves empty, such as hidden widgets, take neither room nor spacing.
 */
#include "ui/widgets/flow_layout.h"

#include <QWidget>

#include <algorithm>
#include <vector>

namespace chronar {

FlowLayout::FlowLayout(QWidget* parent, int hSpacing, int vSpacing)
    : QLayout(parent), hSpacing_(hSpacing), vSpacing_(vSpacing) {
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
    // The layout owns its items, not the widgets in them; takeAt() returns null once the list is
    // empty, which ends the loop.
    while (QLayoutItem* item = takeAt(0)) {
        delete item;
    }
}

void FlowLayout::addItem(QLayoutItem* item) {
    items_.append(item);
}

QLayoutItem* FlowLayout::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

int FlowLayout::heightForWidth(int width) const {
    return arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::minimumSize() const {
    QSize size;
    for (const QLayoutItem* item : items_) {
        if (!item->isEmpty()) {
            // Items can wrap to a line each, so the widest single item sets the minimum width, not
            // their sum.
            size = size.expandedTo(item->minimumSize());
        }
    }
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const {
    // One line wide.
    int width = 0;
    int height = 0;
    bool first = true;
    for (const QLayoutItem* item : items_) {
        if (item->isEmpty()) {
            continue;
        }
        const QSize hint = item->sizeHint();
        width += hint.width() + (first ? 0 : hSpacing_);
        height = std::max(height, hint.height());
        first = false;
    }
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    struct Placed {
        QLayoutItem* item;
        QSize size;
    };
    std::vector<std::vector<Placed>> lines(1);
    int x = 0;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) {
            continue;
        }
        // The minimum is applied last and so wins over the maximum; the next step still cuts the
        // width to the line.
        QSize size = item->sizeHint().boundedTo(item->maximumSize()).expandedTo(item->minimumSize());
        size.setWidth(std::min(size.width(), std::max(0, area.width())));
        // With 200 px and a spacing of 10, widths 90 and 90 fill 190; a third of 60 would need 260
        // and wraps. A line's first item is accepted without this test.
        if (!lines.back().empty() && x + hSpacing_ + size.width() > area.width()) {
            lines.emplace_back();
            x = 0;
        }
        x += (lines.back().empty() ? 0 : hSpacing_) + size.width();
        lines.back().push_back({item, size});
    }
    int y = area.top();
    for (auto& line : lines) {
        if (line.empty()) {
            continue;
        }
        int lineHeight = 0;
        int used = 0;
        for (const Placed& placed : line) {
            lineHeight = std::max(lineHeight, placed.size.height());
            used += placed.size.width();
        }
        used += hSpacing_ * static_cast<int>(line.size() - 1);
        // The free width goes to the first item that wants to grow.
        const int spare = std::max(0, area.width() - used);
        for (Placed& placed : line) {
            if (spare > 0 && (placed.item->expandingDirections() & Qt::Horizontal)) {
                placed.size.setWidth(
                    std::min(placed.size.width() + spare, placed.item->maximumSize().width()));
                break;
            }
        }
        if (apply) {
            int lineX = area.left();
            for (std::size_t i = 0; i < line.size(); ++i) {
                const Placed& placed = line[i];
                // Only the last line's last item moves right, and not when it is alone there.
                if (lastAtRight_ && &line == &lines.back() && i + 1 == line.size() && i > 0) {
                    // QRect::right() is left + width - 1, hence the + 1; std::max keeps the item
                    // from sliding back over its neighbour.
                    lineX = std::max(lineX, area.right() + 1 - placed.size.width());
                }
                const int top = alignBottom_ ? y + lineHeight - placed.size.height()
                                             : y + (lineHeight - placed.size.height()) / 2;
                placed.item->setGeometry(QRect(QPoint(lineX, top), placed.size));
                lineX += placed.size.width() + hSpacing_;
            }
        }
        y += lineHeight + vSpacing_;
    }
    const QMargins m = contentsMargins();
    // The loop adds a spacing after the last line too, so one is taken off again. Subtracting the
    // top makes the result independent of the rectangle's position.
    return y - vSpacing_ - area.top() + m.top() + m.bottom();
}

} // namespace chronar
