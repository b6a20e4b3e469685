// Rounded cards in translucent windows (the dialogs, the main window, the panel) where no compositor
// blends translucent pixels with what lies below: there they come out black, so the window is cut to
// the card's shape. With a compositor the window stays whole and only the card takes the pointer.
#pragma once

#include "ui/view_context.h"

#include <QObject>
#include <QRegion>
#include <QSize>

#include <functional>
#include <optional>

class QWidget;

namespace chronar {

// The pixels of a card of `size` with corners of `radius` (logical pixels): those whose centre lies
// inside the rounded outline. The top corners stay square unless `roundTop`.
QRegion roundedCardRegion(QSize size, int radius, bool roundTop = true);

// Keeps the window of `view` (which fills it) shaped after the card: `card` gives the card's region
// for the view's size. `input`, when given, is where the pointer is taken with a compositor (the
// card without the room of its shadow); without one the cut window takes it only on the card anyway.
// Applied when the view is shown or resized; apply() again when a compositor may have come or gone.
class CardWindowShape : public QObject {
public:
    using Region = std::function<QRegion(QSize)>;
    CardWindowShape(QWidget* view, ViewWindow window, Region card, Region input = {});

    void apply();
    // Cut to the card (no compositor at the last application).
    bool cut() const { return appliedCut_.value_or(false); }
    // Told whenever the window is cut or made whole again.
    void setOnCutChanged(std::function<void(bool cut)> handler) { onCutChanged_ = std::move(handler); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* view_;
    ViewWindow window_;
    Region card_;
    Region input_;
    std::function<void(bool)> onCutChanged_;
    QSize appliedSize_;
    std::optional<bool> appliedCut_;
};

} // namespace chronar
