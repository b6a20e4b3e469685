// A 1 px line in a theme token's colour that fills the rest of its row.
#pragma once

#include "ui/theme/theme.h"

#include <QWidget>

namespace chronar {

class Rule : public QWidget {
    Q_OBJECT
public:
    explicit Rule(QWidget* parent = nullptr);

    void setRole(ColorRole role);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ColorRole role_ = ColorRole::Border;
};

} // namespace chronar
