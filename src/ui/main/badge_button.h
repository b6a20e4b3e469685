// An icon button with a small round count on its top right corner, 5 px outside it (the day
// counts of the rows' calendar buttons and of the cards' editor buttons).
#pragma once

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
    // Badge colours: a fixed fill and ink (the cards), or the accent ones when not set.
    void setColors(std::optional<QColor> fill, std::optional<QColor> ink);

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
    std::optional<QColor> fill_;
    std::optional<QColor> ink_;
};

} // namespace chronar
