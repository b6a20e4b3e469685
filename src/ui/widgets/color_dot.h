// A round dot in a request's colour, at 40 % unless the request is active; or in a theme token's
// colour, at full strength.
#pragma once

#include "ui/theme/theme.h"

#include <QWidget>

#include <optional>

namespace chronar {

class ColorDot : public QWidget {
    Q_OBJECT
public:
    explicit ColorDot(int size, QWidget* parent = nullptr);
    // `colorIndex`: the request's position in the ledger's request list.
    void set(long long colorIndex, bool active);
    // Always at full strength, whatever the request's status.
    void setAlwaysFull(bool full);
    // The token's colour instead of a request's (e.g. the accent dot of today).
    void setColorRole(ColorRole role);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    long long colorIndex_ = -1;
    bool active_ = false;
    bool alwaysFull_ = false;
    std::optional<ColorRole> role_;
};

} // namespace chronar
