// The sign-in service of one page: gets a server token from the company server in exchange for a
// Google ID token, keeps it while it is valid and lets every caller of the page share one sign-in.
// Three ways to a token, in this order: the cached token, a silent refresh from the refresh token
// in the secret store, and the interactive sign-in in the user's browser (authorization code with
// PKCE, caught by the shell's loop-back receiver).
#pragma once

#include "server/shared_task.h"
#include "shell/command_surface.h"
#include "shell/config.h"
#include "shell/form_encoding.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class QNetworkAccessManager;

namespace chronar {

inline constexpr const char* kRefreshTokenKey = "google_refresh_token";
inline constexpr std::int64_t kExpiryMarginMs = 30000;

class SignInService : public std::enable_shared_from_this<SignInService> {
public:
    // `commands` is null outside the native shell: every native step then fails.
    static std::shared_ptr<SignInService> create(const Config& config, CommandSurface* commands);
    ~SignInService();
    SignInService(const SignInService&) = delete;
    SignInService& operator=(const SignInService&) = delete;

    // The valid cached token at once, else the shared sign-in's token (which may open the browser).
    QCoro::Task<std::string> ensureToken();
    // The server token or none; never opens the browser and never fails.
    QCoro::Task<std::optional<std::string>> trySilent();
    // Like ensureToken, ignoring the cached token.
    QCoro::Task<std::string> forceRefresh();
    // After the server refused the cached token: drops it and tries the silent refresh only. When
    // that gives none the user is dropped too (the window counts as signed out); never fails.
    QCoro::Task<std::optional<std::string>> refreshSilently();
    // The current user (the server's `user` object) after ensureToken.
    QCoro::Task<Json> ensureAuthenticated();
    std::optional<Json> currentUser() const { return user_; }
    // API_BASE_URL and GOOGLE_CLIENT_ID are both set.
    bool isConfigured() const;
    // Stops a sign-in that waits for the browser and forgets it; returns at once.
    void cancel();
    // Drops the server token and deletes the stored refresh token.
    QCoro::Task<void> logout();

    // The token is present and now is earlier than its expiry minus the margin.
    bool tokenValid() const;
    // The loop-back port of the latest interactive sign-in.
    std::optional<std::uint16_t> pendingPort() const { return pendingPort_; }
    const std::string& apiBaseUrl() const { return apiBaseUrl_; }
    QNetworkAccessManager& network() { return *network_; }

private:
    SignInService(const Config& config, CommandSurface* commands);

    QCoro::Task<std::string> obtain(bool force);
    QCoro::Task<std::string> signIn();
    QCoro::Task<std::optional<std::string>> silentRefresh();
    QCoro::Task<std::optional<std::string>> silentOrNone();
    QCoro::Task<std::string> interactiveSignIn();
    QCoro::Task<Json> tokenRequest(FormPairs form);
    QCoro::Task<void> storeRefreshToken(std::string token);
    QCoro::Task<void> deleteRefreshToken();
    QCoro::Task<std::string> exchange(std::string idToken);
    QCoro::Task<Json> command(std::string name, Json args);

    std::string apiBaseUrl_;
    Config config_;
    CommandSurface* commands_;
    std::unique_ptr<QNetworkAccessManager> network_;

    std::optional<std::string> token_;
    // None while there is no token, and when the server's expiry couldn't be read (never valid).
    std::optional<std::int64_t> expiry_;
    std::optional<Json> user_;
    std::optional<std::uint16_t> pendingPort_;

    SharedTask<std::string> inFlight_;
    std::uint64_t inFlightGeneration_ = 0;
    SharedTask<std::optional<std::string>> silentInFlight_;
    std::uint64_t silentGeneration_ = 0;
    std::uint64_t nextGeneration_ = 0;
};

} // namespace chronar
