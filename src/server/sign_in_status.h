// The sign-in status a view keeps to decide whether to offer a sign-in: pending until the first
// check ends, then signed in or not; busy while a sign-in the user started runs; the last failure.
#pragma once

#include "server/sign_in.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <memory>
#include <optional>
#include <string>

namespace chronar {

inline constexpr const char* kLoginFailedText = "Přihlášení selhalo.";

class SignInStatus : public QObject {
    Q_OBJECT
public:
    // Runs the first check at once. Outside the native shell nothing is gated.
    SignInStatus(std::shared_ptr<SignInService> service, bool insideShell, QObject* parent = nullptr);

    // None until the first check has ended.
    std::optional<bool> loggedIn() const { return loggedIn_; }
    bool busy() const { return busy_; }
    const std::optional<std::string>& error() const { return error_; }

    // Runs the check again.
    void recheck();
    // Signs in if needed; true when the window is signed in afterwards. While busy, false at once.
    QCoro::Task<bool> login();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> check();

    std::shared_ptr<SignInService> service_;
    bool insideShell_;
    std::optional<bool> loggedIn_;
    bool busy_ = false;
    std::optional<std::string> error_;
};

} // namespace chronar
