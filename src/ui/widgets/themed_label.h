// A text label that takes its colour from a theme token and keeps it when the theme changes.
#pragma once

#include "ui/theme/theme.h"

#include <QLabel>

namespace chronar {

// The face, size and shape of a text. Write one through the presets below, or with designated
// initialisers for a shape they don't name (TextStyle{.px = 11, .weight = 600, .letterSpacingEm = 0.02}).
struct TextStyle {
    double px = metrics::bodyPx;
    int weight = 400;
    bool mono = false;
    double letterSpacingEm = 0;
    bool upperCase = false;

    QFont font() const;
};

namespace textStyle {

// The body face (Inter).
constexpr TextStyle body(double px, int weight = 400) {
    return {.px = px, .weight = weight};
}

// The monospaced face (JetBrains Mono): times, amounts, counts and ticket numbers.
constexpr TextStyle mono(double px, int weight = 400) {
    return {.px = px, .weight = weight, .mono = true};
}

// A caption in capitals: the body face in upper case, its letters `spacingEm` apart.
constexpr TextStyle caps(double px, int weight, double spacingEm) {
    return {.px = px, .weight = weight, .letterSpacingEm = spacingEm, .upperCase = true};
}

} // namespace textStyle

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

// A themed label for a time that changes every second, in the monospaced face. A new time that
// differs from the shown one only in its digits takes the same room, so it is only painted again and
// nothing around it is measured; a time of another shape (a digit more, a sign) fits the label anew.
// The label keeps the size its text needs, or the given width.
class TimeLabel : public ThemedLabel {
    Q_OBJECT
public:
    TimeLabel(TextStyle style, ColorRole role, QWidget* parent = nullptr, int width = 0);

    void setTime(const QString& text);

protected:
    bool event(QEvent* event) override;

private:
    void fit();

    int width_;
    QString shape_;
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
