// Which kind of Qt timer a delay or a period gets.
#pragma once

#include <Qt>

namespace chronar {

// Repeats of whole seconds fire on the whole second of the monotonic clock, all of them together
// and in every thread: the tick, the saves, the topmost refresh and the activity probe then wake
// the program once a second instead of each at its own moment. They are re-armed from their due
// second, so the tick does not drift. Everything else is precise.
inline Qt::TimerType timerTypeFor(int ms, bool once) {
    if (!once && ms > 0 && ms % 1000 == 0) {
        return Qt::VeryCoarseTimer;
    }
    return Qt::PreciseTimer;
}

} // namespace chronar
