// One running operation that any number of coroutines may wait for, each getting a copy of its
// result or its exception. (A QCoro::Task gives its result to one awaiter only.)
#pragma once

#include <QCoro/QCoroTask>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace chronar {

template <class T> class SharedTask {
    struct State {
        bool done = false;
        std::optional<T> value;
        std::exception_ptr error;
        std::vector<std::coroutine_handle<>> waiters;
    };

public:
    SharedTask() = default;

    // Starts driving the task. `onDone` runs when it has ended, before any waiter resumes.
    static SharedTask start(QCoro::Task<T> task, std::function<void()> onDone) {
        SharedTask shared;
        shared.state_ = std::make_shared<State>();
        drive(shared.state_, std::move(task), std::move(onDone));
        return shared;
    }

    bool valid() const { return static_cast<bool>(state_); }
    bool done() const { return state_ && state_->done; }
    // Identity: two handles of the same operation compare equal.
    bool operator==(const SharedTask& other) const { return state_ == other.state_; }

    auto operator co_await() const {
        struct Awaiter {
            std::shared_ptr<State> state;
            bool await_ready() const noexcept { return state->done; }
            void await_suspend(std::coroutine_handle<> waiter) { state->waiters.push_back(waiter); }
            T await_resume() const {
                if (state->error) {
                    std::rethrow_exception(state->error);
                }
                return *state->value;
            }
        };
        return Awaiter{state_};
    }

private:
    static QCoro::Task<void> drive(std::shared_ptr<State> state, QCoro::Task<T> task,
                                   std::function<void()> onDone) {
        try {
            state->value.emplace(co_await task);
        } catch (...) {
            state->error = std::current_exception();
        }
        state->done = true;
        if (onDone) {
            onDone();
        }
        auto waiters = std::move(state->waiters);
        state->waiters.clear();
        for (auto waiter : waiters) {
            waiter.resume();
        }
    }

    std::shared_ptr<State> state_;
};

} // namespace chronar
