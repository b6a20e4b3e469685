/*
 * Carries one API call from path to parsed answer: get a token, send, perhaps send again, then
 * sort the answer by status. The request method only passes its sign-in service on to the static
 * coroutine, which shares ownership of it and touches no client member, so a running call does not
 * depend on the ApiClient staying alive. Base address, network access and tokens all come from
 * that service.
 */
#include "server/api_client.h"

#include "ledger/ledger_json.h"
#include "server/errors.h"
#include "server/http.h"

namespace chronar {

namespace {

HttpCall makeCall(const std::string& url, const ApiOptions& options,
                  const std::optional<std::string>& token) {
    HttpCall call;
    call.method = options.method;
    call.url = url;
    if (options.body) {
        call.headers.emplace_back("Content-Type", "application/json");
        call.body = dumpJson(*options.body);
    }
    if (token) {
        call.headers.emplace_back("Authorization", QByteArray::fromStdString("Bearer " + *token));
    }
    return call;
}

// The cached token, or after a refusal a new one, without the browser.
QCoro::Task<std::string> silentToken(std::shared_ptr<SignInService> signIn, bool refused) {
    std::optional<std::string> token;
    // After a refusal the cached token is the one the server just rejected, so asking trySilent
    // again could return it unchanged.
    if (refused) {
        token = co_await signIn->refreshSilently();
    } else {
        token = co_await signIn->trySilent();
    }
    if (!token) {
        throw AuthError(kNotSignedIn);
    }
    co_return std::move(*token);
}

} // namespace

QCoro::Task<std::optional<Json>> ApiClient::request(std::string path, ApiOptions options) const {
    return run(signIn_, std::move(path), std::move(options));
}

QCoro::Task<std::optional<Json>> ApiClient::run(std::shared_ptr<SignInService> signIn, std::string path,
                                                ApiOptions options) {
    // The two parts are joined as they are, so the path must bring its leading slash and be
    // percent-encoded already.
    const std::string url = signIn->apiBaseUrl() + path;
    std::optional<std::string> token;
    // Plain ifs: GCC 12 evaluates both sides of a conditional operator whose branches co_await.
    if (options.authenticated && options.silentSignIn) {
        token = co_await silentToken(signIn, false);
    } else if (options.authenticated) {
        token = co_await signIn->ensureToken();
    }
    HttpAnswer answer = co_await sendHttp(signIn->network(), makeCall(url, options, token));
    // A 401 on an unauthenticated call is an ordinary failure. The repeated answer is not tested
    // for 401 again, so a second refusal ends as ApiError below instead of looping.
    if (answer.status == 401 && options.authenticated) {
        // The server refused the token: one new token, one repetition.
        if (options.silentSignIn) {
            token = co_await silentToken(signIn, true);
        } else {
            token = co_await signIn->forceRefresh();
        }
        answer = co_await sendHttp(signIn->network(), makeCall(url, options, token));
    }
    if (answer.status < 200 || answer.status > 299) {
        // An error body need not be JSON, so a failed parse is tolerated and the message stays,
        // for example, "HTTP 502". An empty detail is passed over in favour of the title.
        const auto body = tryParseJson(answer.body);
        std::string message = "HTTP " + std::to_string(answer.status);
        std::optional<std::string> code;
        if (body) {
            const auto detail = textField(*body, "detail");
            const auto title = textField(*body, "title");
            if (detail && !detail->empty()) {
                message = *detail;
            } else if (title && !title->empty()) {
                message = *title;
            }
            code = textField(*body, "code");
        }
        throw ApiError(answer.status, message, code);
    }
    // A 204 has no body to parse. Any other success must carry valid JSON, or parseJsonBody fails
    // the call.
    if (answer.status == 204) {
        co_return std::nullopt;
    }
    co_return parseJsonBody(answer.body);
}

} // namespace chronar
