// The kit's horizontal slider: it takes the mouse wheel only while it has the keyboard focus. A
// wheel turned over a slider on the way down a list scrolls the list; it must never move time.
#pragma once

#include <QSlider>

namespace chronar {

class Slider : public QSlider {
    Q_OBJECT
public:
    explicit Slider(QWidget* parent = nullptr);

protected:
    void wheelEvent(QWheelEvent* event) override;
};

} // namespace chronar
