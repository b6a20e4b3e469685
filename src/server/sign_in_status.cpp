/*
 * Keeps a view's signed-in flag, busy mark and error text in step with the shared sign-in service.
 * check() tries only silently, login() may open the browser. After the wait both judge by
 * currentUser(), not by the token.
 */
#include "server/sign_in_status.h"

#include "server/errors.h"

#include <QPointer>

namespace chronar {

SignInStatus::SignInStatus(std::shared_ptr<SignInService> service, bool insideShell, QObject* parent)
    : QObject(parent), service_(std::move(service)), insideShell_(insideShell) {
    // Runs at once up to its first wait, so changed() can fire before anyone has connected: read
    // loggedIn() after construction.
    recheck();
}

void SignInStatus::recheck() {
    check();
}

QCoro::Task<void> SignInStatus::check() {
    QPointer<SignInStatus> guard(this);
    if (!insideShell_ || !service_->isConfigured() || service_->currentUser()) {
        loggedIn_ = true;
        Q_EMIT changed();
        co_return;
    }
    // The local copy keeps the service alive if this object is destroyed during the wait.
    auto service = service_;
    co_await service->trySilent();
    if (!guard) {
        co_return;
    }
    loggedIn_ = service->currentUser().has_value();
    Q_EMIT changed();
}

QCoro::Task<bool> SignInStatus::login() {
    if (busy_) {
        co_return false;
    }
    QPointer<SignInStatus> guard(this);
    auto service = service_;
    busy_ = true;
    error_.reset();
    Q_EMIT changed();
    std::optional<std::string> failure;
    try {
        co_await service->ensureToken();
    } catch (const UiError& e) {
        failure = e.message();
    } catch (const std::exception&) {
        // Command failures ("canceled", the receiver's time-out) get the fixed text.
        failure = kLoginFailedText;
    }
    // Taken before the guard, so the caller gets the real result even when this object is gone.
    const bool signedIn = service->currentUser().has_value();
    if (!guard) {
        co_return signedIn;
    }
    error_ = failure;
    loggedIn_ = signedIn;
    busy_ = false;
    Q_EMIT changed();
    co_return signedIn;
}

} // namespace chronar
