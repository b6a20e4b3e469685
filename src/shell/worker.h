// Runs blocking work on a thread of its own and lets a coroutine on the GUI thread await it.
#pragma once

#include <QCoro/QCoroTask>
#include <QMetaObject>
#include <QObject>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

namespace chronar {

namespace worker_detail {

template <class T, class F> class WorkerAwaiter {
public:
    explicit WorkerAwaiter(F work) : work_(std::move(work)), state_(std::make_shared<State>()) {}

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> waiter) {
        // The context lives on the awaiting thread; the worker posts the resumption to it.
        auto* context = new QObject;
        std::thread([work = std::move(work_), state = state_, waiter, context]() mutable {
            try {
                state->value.emplace(work());
            } catch (...) {
                state->error = std::current_exception();
            }
            QMetaObject::invokeMethod(
                context,
                [waiter, context] {
                    context->deleteLater();
                    waiter.resume();
                },
                Qt::QueuedConnection);
        }).detach();
    }

    T await_resume() {
        if (state_->error) {
            std::rethrow_exception(state_->error);
        }
        return std::move(*state_->value);
    }

private:
    struct State {
        std::optional<T> value;
        std::exception_ptr error;
    };
    F work_;
    std::shared_ptr<State> state_;
};

} // namespace worker_detail

// The work runs on a new detached thread (a wait may last minutes, so it must not take a slot of a
// bounded pool); the awaiting coroutine resumes on its own thread's event loop. An exception of
// the work is rethrown to the awaiting coroutine.
template <class F> auto runOnWorker(F work) -> QCoro::Task<std::invoke_result_t<F&>> {
    using T = std::invoke_result_t<F&>;
    co_return co_await worker_detail::WorkerAwaiter<T, F>(std::move(work));
}

} // namespace chronar
