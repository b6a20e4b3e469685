// A person's hands on widgets in tests: the mouse wheel turned with the pointer over a spot. The
// event goes to the window, which hands it to whatever lies under the pointer and on to its parents
// while they ignore it, as a real wheel's would.
#pragma once

#include <QCoreApplication>
#include <QSlider>
#include <QStringList>
#include <QWheelEvent>
#include <QWidget>

namespace chronar::test {

// Turns the wheel `notches` notches (positive: away from the user) over `at` in `widget`, one
// event a notch. Each goes where Qt takes a mouse's: to the widget under the pointer, then on to
// its parents while they ignore it, up to the window.
inline void turnWheel(QWidget* widget, QPoint at, int notches) {
    QWidget* top = widget->window();
    const QPoint inWindow = widget->mapTo(top, at);
    const QPointF global = widget->mapToGlobal(QPointF(at));
    QWidget* under = top->childAt(inWindow);
    for (int i = 0; i < (notches < 0 ? -notches : notches); ++i) {
        for (QWidget* w = under ? under : top; w; w = w->parentWidget()) {
            QWheelEvent event(QPointF(w->mapFrom(top, inWindow)), global, QPoint(),
                              QPoint(0, notches < 0 ? -120 : 120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(w, &event);
            if (event.isAccepted() || w->isWindow()) {
                break;
            }
        }
    }
    QCoreApplication::processEvents();
}

inline void turnWheel(QWidget* widget, int notches) {
    turnWheel(widget, widget->rect().center(), notches);
}

// Turns the wheel three notches each way over every slider of `root` in sight that has no focus, as
// a pointer on its way down a list would, and names the sliders whose value moved. None in sight
// is a mistake of the test's.
inline QStringList slidersMovedByTheWheel(QWidget* root) {
    QStringList moved;
    int tried = 0;
    for (QSlider* slider : root->findChildren<QSlider*>()) {
        // Only where the pointer can reach it: shown, and not scrolled out of sight.
        if (!slider->isVisible() || slider->hasFocus() ||
            !slider->visibleRegion().contains(slider->rect().center())) {
            continue;
        }
        ++tried;
        const int before = slider->value();
        turnWheel(slider, 3);
        turnWheel(slider, -3);
        turnWheel(slider, -3);
        QCoreApplication::processEvents();
        if (slider->value() != before) {
            moved << slider->accessibleName();
            slider->setValue(before);
        }
    }
    if (tried == 0) {
        moved << QStringLiteral("(no slider in sight)");
    }
    return moved;
}

} // namespace chronar::test
