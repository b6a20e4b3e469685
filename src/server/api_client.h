// The API client of the company server: puts the server token on every call, repeats a call once
// with a fresh token when the server refuses the token, and turns failure answers into ApiError.
#pragma once

#include "server/sign_in.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <string>

namespace chronar {

struct ApiOptions {
    std::string method = "GET";
    std::optional<Json> body;
    bool authenticated = true;
    // The token only from the cache or a silent refresh, never through the browser: for the calls
    // the program makes by itself. Without one the call fails with AuthError.
    bool silentSignIn = false;
};

// The failure of a silent-only call when no token could be had without the browser.
inline constexpr const char* kNotSignedIn = "Nepřihlášeno.";

class ApiClient {
public:
    explicit ApiClient(std::shared_ptr<SignInService> signIn) : signIn_(std::move(signIn)) {}

    // The parsed JSON body, or none for 204. Throws ApiError, the sign-in's failures, NetworkError
    // or JsonError.
    QCoro::Task<std::optional<Json>> request(std::string path, ApiOptions options) const;
    // A GET with the token. An overload rather than a default argument: GCC 12 miscompiles a
    // default argument inside a co_await expression.
    QCoro::Task<std::optional<Json>> request(std::string path) const {
        return request(std::move(path), ApiOptions{});
    }

private:
    static QCoro::Task<std::optional<Json>> run(std::shared_ptr<SignInService> signIn, std::string path,
                                                ApiOptions options);
    std::shared_ptr<SignInService> signIn_;
};

} // namespace chronar
