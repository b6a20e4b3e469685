// The program's looks for Qt's standard controls, drawn from the theme of the window they are in:
// scroll bars 9 px wide with a border2 thumb of radius 6, sliders with a 4 px border2 track and a
// 14 px accent thumb in a 3 px accentDim ring, number fields without spin buttons.
#pragma once

#include <QProxyStyle>

namespace chronar {

class ChronarStyle : public QProxyStyle {
    Q_OBJECT
public:
    ChronarStyle();

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override;
};

// Makes ChronarStyle the application's style, once; applyTheme calls it.
void installChronarStyle();

} // namespace chronar
