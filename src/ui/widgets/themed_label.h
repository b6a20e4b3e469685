// A text label that takes its colour from a theme token and keeps it when the theme changes.
#pragma once

#include "ui/theme/theme.h"

#include <QLabel>

namespace chronar {

struct TextStyle {
    double px = metrics::bodyPx;
    int weight = 400;
    bool mono = false;
    double letterSpacingEm = 0;
    bool upperCase = false;

    QFont font() const;
};

class ThemedLabel : public QLabel {
    Q_OBJECT
public:
    ThemedLabel(const QString& text, TextStyle style, ColorRole role, QWidget* parent = nullptr);

    void setColorRole(ColorRole role);
    ColorRole colorRole() const { return role_; }
    // A colour of its own instead of a token (e.g. a fixed colour); cleared by setColorRole.
    void setFixedColor(const QColor& color);
    void setTextStyle(const TextStyle& style);

protected:
    bool event(QEvent* event) override;

private:
    void refresh();

    TextStyle style_;
    ColorRole role_;
    QColor fixed_;
};

// A themed label that cuts its text with an ellipsis at the right instead of growing. Screen
// readers get the whole text.
class ElidedLabel : public ThemedLabel {
    Q_OBJECT
public:
    using ThemedLabel::ThemedLabel;
    QSize minimumSizeHint() const override { return {0, ThemedLabel::minimumSizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace chronar
