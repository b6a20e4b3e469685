// Drawing helpers shared by the painted elements.
#pragma once

#include "ui/theme/theme.h"

#include <QColor>
#include <QPainterPath>
#include <QRectF>
#include <QWidget>

class QPainter;

namespace chronar {

// A rectangle with separately rounded left and right corners (split buttons, segments).
QPainterPath roundedPath(const QRectF& rect, double leftRadius, double rightRadius);

// Fill and a 1 px border drawn inside `rect`; either colour may be transparent.
void paintBox(QPainter& painter, const QRectF& rect, double radius, const QColor& fill, const QColor& border);
void paintBox(QPainter& painter, const QRectF& rect, double leftRadius, double rightRadius,
              const QColor& fill, const QColor& border);

// A soft shadow of a rounded box, like CSS box-shadow with an offset and a blur.
void paintShadow(QPainter& painter, const QRectF& box, double radius, const Shadow& shadow);

// The keyboard focus mark of the painted controls.
void paintFocusRing(QPainter& painter, const QRectF& rect, double radius, const ThemeTokens& tokens);

// Whether a painted control should show its focus mark (focus that came from the keyboard).
bool showsFocusRing(const QWidget* widget);

// A widget drawn as a box of the theme: a fill and a 1 px border (theme tokens), rounded corners.
// The cards, fields and rows that are nothing else inherit from it or are one.
class ThemedBox : public QWidget {
public:
    ThemedBox(double radius, ColorRole fill, ColorRole border, QWidget* parent = nullptr)
        : QWidget(parent), radius_(radius), fill_(fill), border_(border) {}

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double radius_;
    ColorRole fill_;
    ColorRole border_;
};

} // namespace chronar
