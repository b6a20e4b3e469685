// An icon button with a small round count on its top right corner, 5 px outside it (the day
// counts of the rows' calendar buttons and of the cards' editor buttons).
#pragma once

#include "ui/theme/theme.h"

#include <QColor>
#include <QWidget>

#include <optional>

namespace chronar {

class IconButton;

class BadgeButton : public QWidget {
    Q_OBJECT
public:
    static constexpr int kOutside = 5;

    BadgeButton(IconButton* button, QWidget* parent = nullptr);

    IconButton* button() const { return button_; }
    // The count shown; none hides the badge.
    void setCount(std::optional<int> count);
    std::optional<int> count() const { return count_; }
    // Badge colours: the fill of a theme role, or a fixed one when given; a fixed ink, or the
    // accent's ink when not set.
    void setColors(ColorRole fill, std::optional<QColor> ink);
    void setColors(QColor fill, std::optional<QColor> ink);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class Badge;
    IconButton* button_;
    Badge* badge_;
    std::optional<int> count_;
    ColorRole fillRole_ = ColorRole::Accent;
    std::optional<QColor> fill_;
    std::optional<QColor> ink_;
};

} // namespace chronar
