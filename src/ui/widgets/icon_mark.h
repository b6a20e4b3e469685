// An icon of the kit as a widget of its own, in a theme token's colour or a fixed one (a mark
// beside a text, the magnifier of a search box).
#pragma once

#include "ui/theme/theme.h"

#include <QColor>
#include <QString>
#include <QWidget>

namespace chronar {

class IconMark : public QWidget {
    Q_OBJECT
public:
    // `size`: the widget's side and the icon's, in pixels.
    IconMark(QString icon, int size, ColorRole role, QWidget* parent = nullptr);

    void setFixedColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString icon_;
    int size_;
    ColorRole role_;
    QColor fixed_;
};

} // namespace chronar
