#include "ui/widgets/slider.h"

#include <QWheelEvent>

namespace chronar {

Slider::Slider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
    // Tab and a click give the focus; the wheel does not.
    setFocusPolicy(Qt::StrongFocus);
}

void Slider::wheelEvent(QWheelEvent* event) {
    if (!hasFocus()) {
        // Ignored, the wheel goes on to the scroll area around the slider.
        event->ignore();
        return;
    }
    QSlider::wheelEvent(event);
}

} // namespace chronar
