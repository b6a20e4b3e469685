/*
 * Connects the command surface to the redirect receiver, the token request and the secret store.
 * The coroutines take arguments, store and network manager by value, because they can still be
 * suspended after the handler that started them has returned. Failures of the receiver and of
 * secret writes reach the caller as CommandFailure, while a failed secret read answers null.
 */
#include "shell/oauth_commands.h"

#include "core/log.h"
#include "shell/oauth_receiver.h"
#include "shell/secret_store.h"
#include "shell/token_request.h"

#include <QNetworkAccessManager>

#include <memory>

namespace chronar {

namespace {

// Read as a double so that both 12 and 12.0 are accepted. The cast relies on the range check, as
// converting an out-of-range double is undefined.
std::uint16_t portArgument(const Json& args) {
    // The surface has checked that it is a whole number within 0..65535 (possibly written as 12.0).
    return static_cast<std::uint16_t>(args.at("port").get<double>());
}

QCoro::Task<Json> redirect(OauthState& state, std::uint16_t port) {
    RedirectWait wait = claimRedirectWait(state, port);
    // Copied before the wait is moved away; releaseCancelFlag needs this pointer to tell the
    // wait's own flag from a newer one.
    const auto flag = wait.cancel;
    WaitOutcome outcome;
    try {
        outcome = co_await waitForRedirect(std::move(wait));
    } catch (const std::exception& e) {
        // Turned into an outcome rather than passed on, so the flag is released on this path too.
        outcome = {false, e.what()};
    }
    releaseCancelFlag(state, port, flag);
    if (!outcome.ok) {
        log::shell.info("oauth redirect on port {} ended: {}", port, outcome.text);
        throw CommandFailure(outcome.text);
    }
    // The target holds the authorization code: it is never logged.
    log::shell.info("oauth redirect on port {} received", port);
    co_return Json(outcome.text);
}

// Holding the shared pointer in the coroutine keeps the manager alive until the reply has come.
QCoro::Task<Json> tokenRequest(std::shared_ptr<QNetworkAccessManager> network, Json args) {
    FormPairs form;
    for (const auto& item : args.at("form").items()) {
        form.emplace_back(item.key(), item.value().get<std::string>());
    }
    co_return Json(co_await postTokenForm(*network, args.at("tokenUrl").get<std::string>(), std::move(form)));
}

QCoro::Task<Json> secretGet(SecretStore store, std::string key) {
    try {
        // A key with nothing stored gives null, the same answer as a failed read.
        auto value = co_await store.read(key);
        co_return value ? Json(*value) : Json(nullptr);
    } catch (const std::exception& e) {
        // Reading has no failure of its own: an unusable store holds nothing.
        log::shell.warn("secret store: can't read {}: {}", key, e.what());
        co_return Json(nullptr);
    }
}

QCoro::Task<Json> secretSet(SecretStore store, std::string key, std::string value) {
    try {
        co_await store.write(key, std::move(value));
    } catch (const std::exception& e) {
        // Only the key and the error are logged, not the value.
        log::shell.warn("secret store: can't store {}: {}", key, e.what());
        throw CommandFailure(e.what());
    }
    co_return Json(nullptr);
}

QCoro::Task<Json> secretDelete(SecretStore store, std::string key) {
    try {
        co_await store.remove(key);
    } catch (const std::exception& e) {
        log::shell.warn("secret store: can't delete {}: {}", key, e.what());
        throw CommandFailure(e.what());
    }
    co_return Json(nullptr);
}

} // namespace

void registerSignInCommands(CommandSurface& commands, OauthState& state, const Config& config) {
    commands.setSyncHandler("oauth_listen", [&state](const Json&) { return Json(oauthListen(state)); });
    commands.setHandler("oauth_redirect",
                        [&state](Json args) { return redirect(state, portArgument(args)); });
    commands.setSyncHandler("oauth_cancel", [&state](const Json& args) {
        oauthCancel(state, portArgument(args));
        return Json(nullptr);
    });

    // One manager serves the token requests; the handler and each running request share its
    // ownership.
    auto network = std::make_shared<QNetworkAccessManager>();
    commands.setHandler("oauth_token_request",
                        [network](Json args) { return tokenRequest(network, std::move(args)); });

    // Every secret command captures its own copy of the store and hands a further copy to the
    // coroutine.
    const SecretStore store(config.appId);
    commands.setHandler("secret_get",
                        [store](Json args) { return secretGet(store, args.at("key").get<std::string>()); });
    commands.setHandler("secret_set", [store](Json args) {
        return secretSet(store, args.at("key").get<std::string>(), args.at("value").get<std::string>());
    });
    commands.setHandler("secret_delete", [store](Json args) {
        return secretDelete(store, args.at("key").get<std::string>());
    });
}

} // namespace chronar
