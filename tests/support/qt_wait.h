// Small helpers for tests that need the Qt event loop to run.
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace chronar::test {

// Counts the events of one type that an object it watches receives.
class EventCount : public QObject {
public:
    explicit EventCount(QEvent::Type type) : type_(type) {}

    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == type_) {
            ++count;
        }
        return false;
    }

private:
    QEvent::Type type_;
};

// Runs the event loop until the condition holds or the time is up; returns the condition.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Handles everything already queued (posted calls, zero timers), a few rounds deep.
inline void settle(int rounds = 5) {
    for (int i = 0; i < rounds; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents();
    }
}

namespace detail {

// What a task left behind. Owned jointly by the waiter and the coroutine that collects the
// outcome, so a task that ends after its waiter gave up still writes into live memory.
template <class T> struct Outcome {
    bool done = false;
    std::optional<T> value;
    std::exception_ptr error;
};

template <class T> QCoro::Task<void> collect(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> outcome) {
    try {
        outcome->value.emplace(co_await task);
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
}

inline QCoro::Task<void> collectVoid(QCoro::Task<void> task, std::shared_ptr<Outcome<bool>> outcome) {
    try {
        co_await task;
        outcome->value = true;
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
}

} // namespace detail

// Runs the event loop until the task is done and gives its result or rethrows its exception;
// throws std::runtime_error when it does not end in time. A task still running then goes on by
// itself and ends into memory of its own. (QCoro::waitFor never returns when the task throws.)
template <class T> T await(QCoro::Task<T> task, int timeoutMs = 10000) {
    using Kept = std::conditional_t<std::is_void_v<T>, bool, T>;
    auto outcome = std::make_shared<detail::Outcome<Kept>>();
    if constexpr (std::is_void_v<T>) {
        detail::collectVoid(std::move(task), outcome);
    } else {
        detail::collect(std::move(task), outcome);
    }
    if (!waitUntil([&] { return outcome->done; }, timeoutMs)) {
        throw std::runtime_error("task did not finish in time");
    }
    if (outcome->error) {
        std::rethrow_exception(outcome->error);
    }
    if constexpr (!std::is_void_v<T>) {
        return std::move(*outcome->value);
    }
}

// Exit codes of runUntilQuit when nothing under test ended the loop.
inline constexpr int kLoopFallbackExit = 101; // the fall-back: no quit came in time
inline constexpr int kLoopSettledExit = 102;  // everything `begin` queued was handled, and no quit

struct LoopRun {
    // The loop to run; QCoreApplication::exec unless given (e.g. a shell's own exec).
    std::function<int()> exec = nullptr;
    // After this long the loop ends with kLoopFallbackExit, so a missing quit fails a test
    // instead of hanging it.
    int fallbackMs = 10000;
    // When above 0: the loop ends with kLoopSettledExit once this many rounds of posted work after
    // `begin` have gone by without a quit. Work posted in one round runs in the next, and a quit
    // ends the loop before the next round, so a quit `begin` queued always wins.
    int settleRounds = 0;
};

// Runs the event loop with `begin` as its first piece of work until something quits it, and gives
// the loop's exit code.
inline int runUntilQuit(const std::function<void()>& begin, const LoopRun& run = {}) {
    // Work still queued when the loop ends goes with this object and never reaches a later loop.
    QObject guard;
    std::function<void(int)> settleAfter = [&](int rounds) {
        QMetaObject::invokeMethod(
            &guard,
            [&, rounds] {
                if (rounds <= 1) {
                    QCoreApplication::exit(kLoopSettledExit);
                } else {
                    settleAfter(rounds - 1);
                }
            },
            Qt::QueuedConnection);
    };
    QMetaObject::invokeMethod(
        &guard,
        [&] {
            begin();
            if (run.settleRounds > 0) {
                settleAfter(run.settleRounds);
            }
        },
        Qt::QueuedConnection);
    QTimer::singleShot(run.fallbackMs, &guard, [] { QCoreApplication::exit(kLoopFallbackExit); });
    return run.exec ? run.exec() : QCoreApplication::exec();
}

} // namespace chronar::test
