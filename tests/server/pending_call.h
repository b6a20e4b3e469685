// Starts a coroutine now and keeps its outcome for later checks, so a test can act (connect,
// cancel, answer) while the call is still waiting.
#pragma once

#include "server/errors.h"
#include "shell/command_surface.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <string>

namespace chronar::test {

template <class T> struct Pending {
    bool done = false;
    std::optional<T> value;
    // The failure's text and what kind it was: "command", "AuthError", "ApiError", ... or "other".
    std::string failure;
    std::string kind;
    std::optional<std::string> authCode;
    int apiStatus = 0;
};

namespace detail {

template <class T> QCoro::Task<void> collect(std::shared_ptr<Pending<T>> pending, QCoro::Task<T> task) {
    try {
        pending->value.emplace(co_await task);
    } catch (const CommandFailure& e) {
        pending->failure = e.text();
        pending->kind = "command";
    } catch (const AuthError& e) {
        pending->failure = e.message();
        pending->kind = "AuthError";
        pending->authCode = e.code();
    } catch (const ApiError& e) {
        pending->failure = e.message();
        pending->kind = "ApiError";
        pending->apiStatus = e.status();
    } catch (const UiError& e) {
        pending->failure = e.message();
        pending->kind = e.name();
    } catch (const std::exception& e) {
        pending->failure = e.what();
        pending->kind = "other";
    }
    pending->done = true;
}

inline QCoro::Task<void> collectVoid(std::shared_ptr<Pending<bool>> pending, QCoro::Task<void> task) {
    try {
        co_await task;
        pending->value = true;
    } catch (const std::exception& e) {
        pending->failure = e.what();
        pending->kind = "other";
    }
    pending->done = true;
}

} // namespace detail

template <class T> std::shared_ptr<Pending<T>> start(QCoro::Task<T> task) {
    auto pending = std::make_shared<Pending<T>>();
    detail::collect(pending, std::move(task));
    return pending;
}

inline std::shared_ptr<Pending<bool>> startVoid(QCoro::Task<void> task) {
    auto pending = std::make_shared<Pending<bool>>();
    detail::collectVoid(pending, std::move(task));
    return pending;
}

} // namespace chronar::test
