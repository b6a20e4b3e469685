// The parts of a menu that floats over a window: its box (surface-solid, a border2 border, radiusSm,
// the theme shadow around it), an entry (an icon and a text 9 px apart) and a separator line.
#pragma once

#include "ui/theme/theme.h"
#include "ui/widgets/buttons.h"

#include <QRectF>
#include <QWidget>

class QPainter;

namespace chronar {

// The room a floating box leaves around itself for its shadow.
inline constexpr int kFloatingShadowRoom = 24;

void paintFloatingBox(QPainter& painter, const QRectF& box, const ThemeTokens& tokens);

class MenuEntry : public PaintedButton {
    Q_OBJECT
public:
    // `danger`: drawn in the danger colour (quitting, removing).
    MenuEntry(const QString& icon, const QString& text, bool danger, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString icon_;
    bool danger_;
};

// A border-colour line across the menu, 9 px high with its room.
class MenuSeparator : public QWidget {
    Q_OBJECT
public:
    explicit MenuSeparator(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace chronar
