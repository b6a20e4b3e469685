// Small helpers for tests that need the Qt event loop to run.
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>

#include <stdexcept>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>

namespace chronar::test {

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

template <class T>
QCoro::Task<void> capture(QCoro::Task<T> task, std::optional<T>* result, std::exception_ptr* error, bool* done) {
    try {
        *result = co_await task;
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
}

inline QCoro::Task<void> captureVoid(QCoro::Task<void> task, std::exception_ptr* error, bool* done) {
    try {
        co_await task;
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
}

} // namespace detail

// Runs the event loop until the task is done and gives its result or rethrows its exception.
// (QCoro::waitFor never returns when the task throws.)
template <class T>
T await(QCoro::Task<T> task, int timeoutMs = 10000) {
    bool done = false;
    std::exception_ptr error;
    if constexpr (std::is_void_v<T>) {
        auto runner = detail::captureVoid(std::move(task), &error, &done);
        if (!waitUntil([&] { return done; }, timeoutMs)) {
            throw std::runtime_error("task did not finish in time");
        }
        if (error) {
            std::rethrow_exception(error);
        }
    } else {
        std::optional<T> result;
        auto runner = detail::capture(std::move(task), &result, &error, &done);
        if (!waitUntil([&] { return done; }, timeoutMs)) {
            throw std::runtime_error("task did not finish in time");
        }
        if (error) {
            std::rethrow_exception(error);
        }
        return std::move(*result);
    }
}

} // namespace chronar::test
