// The on/off switch. It shows the value it is given; a click reports the negated value and leaves
// the shown value to the caller. Screen readers see a checkable control with its state; their
// toggle action reports like a click.
#pragma once

#include "ui/widgets/buttons.h"

#include <QVariantAnimation>

#include <functional>

namespace chronar {

class Switch : public PaintedButton {
    Q_OBJECT
public:
    enum class Size { Md, Sm };

    Switch(bool on, std::function<void(bool)> onChange, const QString& tooltip, Size size = Size::Md,
           QWidget* parent = nullptr);

    bool isOn() const { return isChecked(); }
    // Shows the value; the knob and the track colour move over 0.18 s while the switch is visible.
    void setOn(bool on);
    Size switchSize() const { return size_; }
    // 0 (off) .. 1 (on): where the knob and the track colour are right now.
    double position() const { return position_; }

    QSize sizeHint() const override;

Q_SIGNALS:
    void changeRequested(bool on);

protected:
    void nextCheckState() override;
    void paintEvent(QPaintEvent* event) override;

private:
    void report(bool requested);

    std::function<void(bool)> onChange_;
    bool showing_ = false;
    Size size_;
    double position_;
    QVariantAnimation animation_;
};

// A 16 px circle with a 2 px border (accent when on, border2 when off; the border colour moves over
// 0.15 s) and, when on, an 8 px accent dot inside. It only shows; the row around it is the control.
class RadioDot : public QWidget {
    Q_OBJECT
public:
    explicit RadioDot(bool on, QWidget* parent = nullptr);

    bool isOn() const { return on_; }
    void setOn(bool on);
    double position() const { return position_; }

    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool on_;
    double position_;
    QVariantAnimation animation_;
};

} // namespace chronar
