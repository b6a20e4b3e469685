// The 11 x 11 accent square, radius 3, that marks a title (the main window's header, the update
// offer).
#pragma once

#include <QWidget>

namespace chronar {

class AccentMark : public QWidget {
    Q_OBJECT
public:
    explicit AccentMark(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace chronar
