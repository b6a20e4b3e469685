/*
 * Gets and keeps the token for the company server's API. A sign-in first tries the stored refresh
 * token, then the browser; both ways end in exchange, which trades Google's id_token for the
 * server's token and sets token_, expiry_ and user_. Callers share one running operation through
 * inFlight_, or through silentInFlight_ on the path that never opens the browser. Secrets, the
 * loop-back listener and Google's token endpoint are reached through shell commands, the company
 * server through sendHttp.
 */
#include "server/sign_in.h"

#include "ledger/clock.h"
#include "server/errors.h"
#include "server/http.h"
#include "server/pkce.h"
#include "shell/log_bridge.h"

#include <QDateTime>
#include <QNetworkAccessManager>

namespace chronar {

namespace {

QCoro::Task<void> cancelQuietly(CommandSurface* commands, std::uint16_t port) {
    if (!commands) {
        co_return;
    }
    // A failed cancel changes nothing the caller could act on.
    Json args = {{"port", port}};
    co_await invokeIgnoringFailure(commands, "oauth_cancel", std::move(args));
}

// The failure text for the log: error objects and command failures carry no secret.
std::string failureText(const std::exception& e) {
    return e.what();
}

// `expiresAt` as epoch milliseconds, or none when it isn't an ISO 8601 date-time.
std::optional<std::int64_t> readExpiry(const Json& answer) {
    const auto text = textField(answer, "expiresAt");
    if (!text) {
        return std::nullopt;
    }
    const QDateTime when = QDateTime::fromString(QString::fromStdString(*text), Qt::ISODateWithMs);
    if (!when.isValid()) {
        return std::nullopt;
    }
    // "1970-01-01T00:00:01.500Z" gives 1500; a text without a Z or an offset is read as local
    // time.
    return when.toMSecsSinceEpoch();
}

bool nonEmpty(const std::optional<std::string>& text) {
    return text && !text->empty();
}

} // namespace

std::shared_ptr<SignInService> SignInService::create(const Config& config, CommandSurface* commands) {
    // The methods call shared_from_this, which needs the object to be owned by a shared_ptr.
    return std::shared_ptr<SignInService>(new SignInService(config, commands));
}

SignInService::SignInService(const Config& config, CommandSurface* commands)
    : apiBaseUrl_(trimTrailingSlashes(config.apiBaseUrl)), config_(config), commands_(commands),
      network_(std::make_unique<QNetworkAccessManager>()) {}

SignInService::~SignInService() = default;

bool SignInService::isConfigured() const {
    // A base URL of slashes alone counts as unset, since the constructor trims it.
    return !apiBaseUrl_.empty() && !config_.googleClientId.empty();
}

bool SignInService::tokenValid() const {
    // A token without a readable expiry counts as expired, so the next request for one signs in
    // again. The margin ends its use early, which leaves a call time to arrive before the real
    // expiry.
    return token_ && expiry_ && nowMs() < *expiry_ - kExpiryMarginMs;
}

QCoro::Task<std::string> SignInService::ensureToken() {
    return obtain(false);
}

QCoro::Task<std::string> SignInService::forceRefresh() {
    return obtain(true);
}

QCoro::Task<std::string> SignInService::obtain(bool force) {
    auto self = shared_from_this();
    if (!force && tokenValid()) {
        // A copy: QCoro moves from an lvalue handed to co_return.
        co_return std::string(*token_);
    }
    // Joins a sign-in that is already running, also when forced, so that several callers at once
    // don't open several browser windows. Force skips just the cached token.
    SharedTask<std::string> op = inFlight_;
    if (!op.valid()) {
        // Numbers the operation, so that its end clears the slot only while the slot is still its
        // own. Example: cancel() empties the slot during operation 1 and operation 2 takes it;
        // when 1 ends, its number differs from the stored 2, and 2 stays.
        const std::uint64_t generation = ++nextGeneration_;
        std::weak_ptr<SignInService> weak = self;
        op = SharedTask<std::string>::start(signIn(), [weak, generation] {
            if (auto service = weak.lock(); service && service->inFlightGeneration_ == generation) {
                service->inFlight_ = {};
                service->inFlightGeneration_ = 0;
            }
        });
        // The task can end inside start(), before the slot is filled. Its callback then had
        // nothing to clear, and storing the finished operation would hand its old result to later
        // callers.
        if (!op.done()) {
            inFlight_ = op;
            inFlightGeneration_ = generation;
        }
    }
    co_return co_await op;
}

QCoro::Task<std::string> SignInService::signIn() {
    auto self = shared_from_this();
    try {
        // An empty result leads on to the browser. An exception here, such as a network failure,
        // ends the sign-in instead.
        if (auto token = co_await silentRefresh()) {
            co_return *token;
        }
        co_return co_await interactiveSignIn();
    } catch (const std::exception& e) {
        logRecord("warn", {"sign-in failed:", failureText(e)});
        throw;
    }
}

QCoro::Task<std::optional<std::string>> SignInService::trySilent() {
    auto self = shared_from_this();
    if (tokenValid()) {
        co_return std::optional<std::string>(token_);
    }
    // This path has its own slot, because joining inFlight_ could mean waiting for a sign-in in
    // the browser.
    SharedTask<std::optional<std::string>> op = silentInFlight_;
    if (!op.valid()) {
        const std::uint64_t generation = ++nextGeneration_;
        std::weak_ptr<SignInService> weak = self;
        op = SharedTask<std::optional<std::string>>::start(silentOrNone(), [weak, generation] {
            if (auto service = weak.lock(); service && service->silentGeneration_ == generation) {
                service->silentInFlight_ = {};
                service->silentGeneration_ = 0;
            }
        });
        if (!op.done()) {
            silentInFlight_ = op;
            silentGeneration_ = generation;
        }
    }
    co_return co_await op;
}

QCoro::Task<std::optional<std::string>> SignInService::silentOrNone() {
    auto self = shared_from_this();
    // A failure and a missing refresh token look the same to the caller: no token.
    try {
        co_return co_await silentRefresh();
    } catch (const std::exception& e) {
        logRecord("info", {"silent sign-in failed:", failureText(e)});
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<std::string>> SignInService::refreshSilently() {
    auto self = shared_from_this();
    // Dropped first, since trySilent would otherwise return the refused token while its expiry is
    // still ahead. user_ stays until the renewal has failed, so a successful one doesn't pass
    // through a signed-out state.
    token_.reset();
    expiry_.reset();
    auto token = co_await trySilent();
    if (!token) {
        user_.reset();
        logRecord("info", {"the server refused the token and no silent sign-in followed: signed out"});
    }
    co_return token;
}

QCoro::Task<Json> SignInService::ensureAuthenticated() {
    auto self = shared_from_this();
    co_await obtain(false);
    // A server answer without a user leaves user_ empty; the caller then gets a JSON null.
    co_return user_.value_or(Json(nullptr));
}

void SignInService::cancel() {
    if (pendingPort_) {
        // Started and not awaited; the coroutine works on its arguments and doesn't use this
        // object.
        cancelQuietly(commands_, *pendingPort_);
    }
    // Frees the slot at once, so the next request starts a new sign-in instead of joining the
    // cancelled one. Those already waiting keep their own handle and get its outcome.
    inFlight_ = {};
    inFlightGeneration_ = 0;
}

QCoro::Task<void> SignInService::logout() {
    auto self = shared_from_this();
    // Cleared before the wait, so a caller who comes during the deletion isn't given the old
    // token.
    token_.reset();
    expiry_.reset();
    user_.reset();
    co_await deleteRefreshToken();
    logRecord("info", {"signed out"});
}

QCoro::Task<Json> SignInService::command(std::string name, Json args) {
    // Surfaces when the task is awaited: silentRefresh takes it as no stored token,
    // interactiveSignIn passes it on.
    if (!commands_) {
        throw CommandFailure("no native shell");
    }
    co_return co_await commands_->invoke(std::move(name), std::move(args));
}

QCoro::Task<Json> SignInService::tokenRequest(FormPairs form) {
    Json formObject = Json::object();
    // A name that occurs twice keeps its last value, since the JSON object holds each name once.
    for (auto& [name, value] : form) {
        formObject[name] = value;
    }
    Json args = {{"tokenUrl", config_.googleTokenEndpoint}, {"form", std::move(formObject)}};
    const Json body = co_await command("oauth_token_request", std::move(args));
    // A body that isn't a string becomes empty text, which parseJsonBody then rejects with
    // JsonError.
    const std::string text = body.is_string() ? body.get<std::string>() : std::string();
    co_return parseJsonBody(QByteArray::fromStdString(text));
}

QCoro::Task<void> SignInService::storeRefreshToken(std::string token) {
    try {
        Json args = {{"key", kRefreshTokenKey}, {"value", std::move(token)}};
        co_await command("secret_set", std::move(args));
    } catch (const std::exception& e) {
        // Without a secret store the next start signs in through the browser again.
        logRecord("info", {"refresh token not stored:", failureText(e)});
    }
}

QCoro::Task<void> SignInService::deleteRefreshToken() {
    // A failure ends here in the log, so logout and silentRefresh go on without it.
    try {
        Json args = {{"key", kRefreshTokenKey}};
        co_await command("secret_delete", std::move(args));
    } catch (const std::exception& e) {
        logRecord("info", {"refresh token not deleted:", failureText(e)});
    }
}

QCoro::Task<std::optional<std::string>> SignInService::silentRefresh() {
    std::optional<std::string> refreshToken;
    try {
        Json args = {{"key", kRefreshTokenKey}};
        const Json stored = co_await command("secret_get", std::move(args));
        if (stored.is_string()) {
            refreshToken = stored.get<std::string>();
        }
    } catch (const std::exception&) {
        // A store that can't be read holds nothing.
    }
    if (!nonEmpty(refreshToken)) {
        co_return std::nullopt;
    }
    FormPairs form = {
        {"client_id", config_.googleClientId},
        {"client_secret", config_.googleClientSecret},
        {"refresh_token", *refreshToken},
        {"grant_type", "refresh_token"},
    };
    // An exception from this request leaves the stored token in place; the deletion below needs an
    // answer that holds an error or no id_token.
    const Json answer = co_await tokenRequest(std::move(form));
    const auto idToken = textField(answer, "id_token");
    if (nonEmpty(textField(answer, "error")) || !nonEmpty(idToken)) {
        logRecord("info", {"stored refresh token refused; it is deleted"});
        co_await deleteRefreshToken();
        co_return std::nullopt;
    }
    if (const auto renewed = textField(answer, "refresh_token"); nonEmpty(renewed)) {
        // Stored before the exchange, so the renewed token is kept even if the company server
        // refuses or can't be reached.
        co_await storeRefreshToken(*renewed);
    }
    co_return co_await exchange(*idToken);
}

QCoro::Task<std::string> SignInService::interactiveSignIn() {
    // The verifier stays here until the code is traded in; the state must come back unchanged in
    // the redirect.
    const std::string verifier = randomValue(kVerifierBytes);
    const std::string challenge = codeChallenge(verifier);
    const std::string state = randomValue(kStateBytes);

    const Json portValue = co_await command("oauth_listen", Json::object());
    const auto port = portValue.get<std::uint16_t>();
    // From here on cancel() knows which listener to stop.
    pendingPort_ = port;
    const std::string redirectUri = loopbackRedirectUri(port);
    const std::string url = authorizationUrl({config_.googleAuthEndpoint, config_.googleClientId, redirectUri,
                                              challenge, state, config_.googleHostedDomain});

    // Listen before the browser opens, so that a fast redirect can't come too early.
    Json redirectArgs = {{"port", port}};
    // QCoro starts the command at this call, not at the co_await further down.
    QCoro::Task<Json> redirect = command("oauth_redirect", std::move(redirectArgs));
    logRecord("info", {"interactive sign-in: opening the browser, loop-back port", std::to_string(port)});
    Json openArgs = {{"url", url}};
    co_await command("open_external", std::move(openArgs));
    const Json targetValue = co_await redirect;
    const std::string target = targetValue.is_string() ? targetValue.get<std::string>() : std::string();

    const FormPairs query = redirectQuery(target);
    // Checked before the code, because a refusal carries none and its reason says more than a
    // missing code would.
    if (const std::string* error = formValue(query, "error"); error && !error->empty()) {
        throw AuthError("Google odmítl přihlášení: " + *error);
    }
    // The state ties the redirect to this attempt; without the check, a code from another sign-in
    // would be accepted.
    if (const std::string* returned = formValue(query, "state"); !returned || *returned != state) {
        throw AuthError("Neplatný state v OAuth odpovědi.");
    }
    const std::string* code = formValue(query, "code");
    if (!code || code->empty()) {
        throw AuthError("Google nevrátil autorizační kód.");
    }

    // Google compares redirect_uri with the one in the authorization URL and the hash of
    // code_verifier with the challenge, so both must come from this same attempt.
    FormPairs form = {
        {"client_id", config_.googleClientId},
        {"client_secret", config_.googleClientSecret},
        {"code", *code},
        {"code_verifier", verifier},
        {"grant_type", "authorization_code"},
        {"redirect_uri", redirectUri},
    };
    const Json answer = co_await tokenRequest(std::move(form));
    if (const auto error = textField(answer, "error"); nonEmpty(error)) {
        std::string text = *error;
        // The description replaces the short error code in the message. One that isn't a string is
        // shown as its JSON text, so the number 5 appears as 5.
        if (answer.contains("error_description")) {
            const Json& description = answer["error_description"];
            text = description.is_string() ? description.get<std::string>() : description.dump();
        }
        throw AuthError("Google token: " + text);
    }
    if (const auto refreshToken = textField(answer, "refresh_token"); nonEmpty(refreshToken)) {
        co_await storeRefreshToken(*refreshToken);
    }
    const auto idToken = textField(answer, "id_token");
    if (!nonEmpty(idToken)) {
        throw AuthError("Google nevrátil id_token.");
    }
    co_return co_await exchange(*idToken);
}

QCoro::Task<std::string> SignInService::exchange(std::string idToken) {
    HttpCall call;
    call.method = "POST";
    call.url = apiBaseUrl_ + "/api/v1/auth/google";
    call.headers = {{"Content-Type", "application/json"}};
    call.body = Json{{"idToken", std::move(idToken)}}.dump();
    const HttpAnswer answer = co_await sendHttp(*network_, std::move(call));
    // A 403 refuses the account, not the attempt, so it gets its own code. A body that isn't JSON
    // or has no detail falls back to the fixed text.
    if (answer.status == 403) {
        const auto body = tryParseJson(answer.body);
        const auto detail = body ? textField(*body, "detail") : std::nullopt;
        throw AuthError(nonEmpty(detail) ? *detail : std::string("Tento účet nemá přístup (není v brixu)."),
                        "not_in_brix");
    }
    if (answer.status < 200 || answer.status > 299) {
        throw AuthError("Přihlášení selhalo (HTTP " + std::to_string(answer.status) + ").");
    }
    const Json body = parseJsonBody(answer.body);
    const auto token = textField(body, "token");
    if (!token) {
        throw JsonError("the server's sign-in answer holds no token");
    }
    // Set after the token has been read, so a refused or unreadable answer leaves the earlier
    // token, expiry and user as they were. With an unreadable expiry this caller still gets the
    // token, but tokenValid() stays false.
    token_ = *token;
    expiry_ = readExpiry(body);
    if (body.contains("user") && !body["user"].is_null()) {
        user_ = body["user"];
    } else {
        // Without this, the user of an earlier sign-in would remain beside the new token.
        user_.reset();
    }
    logRecord("info", {"signed in to the company server"});
    co_return *token;
}

} // namespace chronar
