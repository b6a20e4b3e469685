/*
 * Lays a count badge over an icon button inside one common widget. The widget is 5 px wider and
 * taller than the button, which sits at the bottom left, so the badge can stick out at the top
 * right. Count and colours are kept in the outer widget, and the badge reads them whenever it
 * measures or paints itself.
 */
#include "ui/main/badge_button.h"

#include "ui/widgets/buttons.h"
#include "ui/widgets/theme_apply.h"

#include <QPainter>

namespace chronar {

class BadgeButton::Badge : public QWidget {
public:
    explicit Badge(BadgeButton* owner) : QWidget(owner), owner_(owner) {
        // The badge covers a corner of the button; clicks there must still reach the button.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QSize sizeHint() const override {
        const QFontMetrics fm(bodyFont(9, 700));
        const int width = fm.horizontalAdvance(QString::number(owner_->count_.value_or(0))) + 6;
        // At least as wide as high, so with the radius of 7 a narrow number gets a circle and a
        // longer one a pill.
        return {std::max(14, width), 14};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const ThemeTokens& t = themeOf(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(owner_->fill_.value_or(t.color(owner_->fillRole_)));
        p.drawRoundedRect(QRectF(rect()), 7, 7);
        p.setFont(bodyFont(9, 700));
        p.setPen(owner_->ink_.value_or(t.accentFg));
        p.drawText(rect(), Qt::AlignCenter, QString::number(owner_->count_.value_or(0)));
    }

private:
    BadgeButton* owner_;
};

BadgeButton::BadgeButton(IconButton* button, QWidget* parent) : QWidget(parent), button_(button) {
    button_->setParent(this);
    badge_ = new Badge(this);
    badge_->hide();
}

void BadgeButton::setCount(std::optional<int> count) {
    if (count == count_) {
        return;
    }
    count_ = count;
    badge_->setVisible(count_.has_value());
    badge_->setAccessibleName(count_ ? QString::number(*count_) : QString());
    // More digits widen the badge but not the whole widget, so Qt would send no resize event. The
    // layout is run directly; it doesn't read its argument, so null is fine.
    resizeEvent(nullptr);
    badge_->update();
}

void BadgeButton::setColors(ColorRole fill, std::optional<QColor> ink) {
    fillRole_ = fill;
    // A fixed fill left from the other overload would win over the role in paintEvent().
    fill_.reset();
    ink_ = ink;
    badge_->update();
}

void BadgeButton::setColors(QColor fill, std::optional<QColor> ink) {
    fill_ = fill;
    ink_ = ink;
    badge_->update();
}

namespace {

QSize buttonSize(const QWidget* button) {
    // A fixed size sets both limits, so it overrides the hint here.
    return button->sizeHint().expandedTo(button->minimumSize()).boundedTo(button->maximumSize());
}

} // namespace

QSize BadgeButton::sizeHint() const {
    return buttonSize(button_) + QSize(kOutside, kOutside);
}

void BadgeButton::paintEvent(QPaintEvent*) {}

void BadgeButton::resizeEvent(QResizeEvent*) {
    const QSize size = buttonSize(button_);
    button_->setGeometry(0, kOutside, size.width(), size.height());
    const QSize badge = badge_->sizeHint();
    // For a 32 x 28 button and a 14 px badge: the button is at (0, 5), the badge at x = 32 + 5 -
    // 14 = 23, y = 0.
    badge_->setGeometry(size.width() + kOutside - badge.width(), 0, badge.width(), badge.height());
    badge_->raise();
}

} // namespace chronar
