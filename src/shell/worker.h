// Runs blocking work on a thread of its own and lets a coroutine on the GUI thread await it.
#pragma once

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QFuture>
#include <QPromise>

#include <exception>
#include <thread>
#include <type_traits>
#include <utility>

namespace chronar {

// The work runs on a new detached thread (a wait may last minutes, so it must not take a slot of a
// bounded pool). An exception of the work is rethrown to the awaiting coroutine.
template <class F>
auto runOnWorker(F work) -> QCoro::Task<std::invoke_result_t<F&>> {
    using T = std::invoke_result_t<F&>;
    QPromise<T> promise;
    QFuture<T> future = promise.future();
    std::thread([promise = std::move(promise), work = std::move(work)]() mutable {
        promise.start();
        try {
            promise.addResult(work());
        } catch (...) {
            promise.setException(std::current_exception());
        }
        promise.finish();
    }).detach();
    co_return co_await future;
}

} // namespace chronar
