// A one-line text field without a frame in the theme's colours (applyFieldPalette), which it takes
// again when the theme changes. What draws the box around it is up to its surroundings or a subclass.
#pragma once

#include <QLineEdit>

namespace chronar {

class ThemedField : public QLineEdit {
    Q_OBJECT
public:
    explicit ThemedField(QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;
};

} // namespace chronar
