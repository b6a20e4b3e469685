// A short text on a surface3 chip of radius 3: a row's ticket number, a list's count.
#pragma once

#include "ui/widgets/themed_label.h"

#include <QMargins>

namespace chronar {

class ChipLabel : public ThemedLabel {
    Q_OBJECT
public:
    // `padding`: between the chip's edge and its text.
    ChipLabel(TextStyle style, QMargins padding, ColorRole role, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace chronar
