// The status dot of the panel's card: 8 x 8 in the status colour with a 3 px ring, pulsing while
// time is collected. The pulse has 16 steps a cycle, and runs only while the dot can be seen. Where
// the window system keeps pictures of the 16 steps, it plays a whole cycle by itself, and the program
// wakes once a cycle to ask for the next; else each step (10 a second, on a coarse timer) shows the
// next picture, or where there are none repaints the dot. The dot paints itself the same way
// whenever it is repainted for another reason.
#pragma once

#include "shell/window_ops.h"
#include "ui/theme/theme.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <memory>

class QPainter;

namespace chronar {

class StatusDot : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPulseMs = 1600;
    static constexpr int kStepMs = 100;
    static constexpr int kSteps = kPulseMs / kStepMs;

    explicit StatusDot(QWidget* parent = nullptr);

    void set(ColorRole color, bool paused);
    void setNativeFrames(NativeFramesMaker make);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    // What the window system's pictures were drawn for.
    struct Look {
        ColorRole color;
        bool paused;
        const ThemeTokens* theme;
        qreal dpr;
        WId window;
        bool operator==(const Look&) const = default;
    };

    static double opacityAt(int step);
    void paintDot(QPainter& p, double opacity) const;
    void stepPulse();
    NativeFrames* nativeFrames();
    QPoint nativePlace() const;
    double refreshHz() const;
    void syncPulse();
    void holdStill();

    ColorRole color_ = ColorRole::Danger;
    bool paused_ = true;
    int step_ = 0;
    double opacity_ = 1;
    bool playing_ = false;
    // Until when the window system shows the still dot in place of a cycle that was under way.
    QDeadlineTimer held_{0};
    QTimer pulse_;
    QElapsedTimer clock_;
    NativeFramesMaker makeFrames_;
    std::unique_ptr<NativeFrames> frames_;
    Look framesLook_{};
};

} // namespace chronar
