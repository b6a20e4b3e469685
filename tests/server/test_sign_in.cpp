// The sign-in service end to end: real HTTP to the fake identity provider and company server, the
// real loop-back receiver, the real secret store (gnome-keyring on a private bus).
#include "ledger/clock.h"
#include "server/errors.h"
#include "server/sign_in_status.h"
#include "server/signin_fixture.h"
#include "shell/logging.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fstream>
#include <functional>
#include <sstream>

using namespace chronar;
using chronar::test::FakeIdentityProvider;
using chronar::test::HttpResponse;
using chronar::test::ScriptedBrowser;

namespace {

class SignIn : public test::SignInFixture {
protected:
    // The check comes before the base set-up, so a skipped test starts none of the fixture.
    // Outside the private bus the tests would work on the user's own secret store.
    void SetUp() override {
        if (!test::insideKeyringSession()) {
            GTEST_SKIP() << "runs inside tests/support/keyring_session.sh";
        }
        SignInFixture::SetUp();
    }

    // The outcome of one ensureToken from a fresh service.
    std::shared_ptr<test::Pending<std::string>> signInOnce(std::shared_ptr<SignInService>& service) {
        service = makeService();
        auto call = test::start(service->ensureToken());
        waitDone(call);
        return call;
    }

    // The parameter names of the authorization URL, in their order.
    static std::vector<std::string> parameterNames(const std::string& url) {
        std::vector<std::string> names;
        const std::string query = url.substr(url.find('?') + 1);
        std::stringstream in(query);
        std::string piece;
        while (std::getline(in, piece, '&')) {
            names.push_back(piece.substr(0, piece.find('=')));
        }
        return names;
    }
};

} // namespace

TEST_F(SignIn, InteractiveSignInGetsTheServerToken) {
    auto service = makeService();
    EXPECT_TRUE(service->isConfigured());
    EXPECT_EQ(run(service->ensureToken()), "server-token-1");

    // The authorization request.
    ASSERT_EQ(browser.opened.size(), 1u);
    const std::string& url = browser.opened[0];
    // rfind with position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(url.rfind(idp.authEndpoint() + "?", 0), 0u) << url;
    EXPECT_EQ(
        parameterNames(url),
        (std::vector<std::string>{"client_id", "redirect_uri", "response_type", "scope", "code_challenge",
                                  "code_challenge_method", "state", "access_type", "prompt", "hd"}));
    ASSERT_EQ(idp.authQueries.size(), 1u);
    // A copy, so that operator[] may be used freely: a parameter that is missing reads as an empty
    // string and fails its check.
    auto query = idp.authQueries[0];
    // The port stays readable after the sign-in has ended, which lets the test rebuild the
    // redirect address it must have used.
    ASSERT_TRUE(service->pendingPort());
    const std::string redirectUri =
        "http://127.0.0.1:" + std::to_string(*service->pendingPort()) + "/callback";
    EXPECT_EQ(query["redirect_uri"], redirectUri);
    EXPECT_EQ(query["scope"], "openid email profile");
    EXPECT_EQ(query["prompt"], "select_account consent");
    EXPECT_EQ(query["access_type"], "offline");
    EXPECT_EQ(query["hd"], "firma.test");
    EXPECT_EQ(query["state"].size(), 22u);

    // The code grant (the fake checked the verifier against the challenge).
    ASSERT_EQ(idp.tokenForms.size(), 1u);
    auto form = idp.tokenForms[0];
    EXPECT_EQ(form["grant_type"], "authorization_code");
    // OAuth requires the code grant to repeat the redirect address of the authorization request,
    // so both are compared with the same string.
    EXPECT_EQ(form["redirect_uri"], redirectUri);
    EXPECT_EQ(form["code_verifier"].size(), 64u);
    // Decoding the code twice would turn its '+' into a space, and the grant would then carry
    // another code.
    EXPECT_EQ(form["code"], "4/code-1+x") << "the code arrives decoded, '/' and '+' intact";

    // The exchange, the stored refresh token, the user and the browser's page.
    EXPECT_EQ(company.idTokensReceived, idp.issuedIdTokens);
    EXPECT_EQ(storedRefreshToken(), idp.issuedRefreshTokens.at(0));
    ASSERT_TRUE(service->currentUser());
    EXPECT_EQ((*service->currentUser())["lastName"], "Nováková");
    EXPECT_EQ(run(service->ensureAuthenticated())["shortName"], "JNO");
    // The browser reads its page independently of the token exchange, so the page may arrive after
    // the sign-in has finished.
    ASSERT_TRUE(test::waitUntil([&] { return !browser.loopbackPages.empty(); }));
    EXPECT_NE(browser.loopbackPages[0].find("Přihlášení dokončeno"), std::string::npos);

    // Cached from now on.
    EXPECT_EQ(run(service->ensureToken()), "server-token-1");
    EXPECT_EQ(idp.authorizations(), 1);
    EXPECT_EQ(company.idTokensReceived.size(), 1u);
}

TEST_F(SignIn, ConcurrentCallersShareOneBrowserSignIn) {
    // All four calls start before the first one is waited for, so they overlap. A forced refresh
    // also joins the attempt under way instead of starting another; otherwise a second server
    // token would be issued.
    auto service = makeService();
    auto a = test::start(service->ensureToken());
    auto b = test::start(service->ensureToken());
    auto forced = test::start(service->forceRefresh());
    auto user = test::start(service->ensureAuthenticated());
    for (const auto& call : {a, b, forced}) {
        waitDone(call);
        EXPECT_EQ(call->value.value_or(""), "server-token-1") << call->failure;
    }
    waitDone(user);
    EXPECT_EQ(user->value.value_or(Json())["email"], "jana@firma.test");
    EXPECT_EQ(browser.opened.size(), 1u);
    EXPECT_EQ(idp.authorizations(), 1);
    EXPECT_EQ(company.issuedTokens.size(), 1u);
}

TEST_F(SignIn, RedirectFailuresEndTheSignInBeforeAnyTokenRequest) {
    struct Case {
        FakeIdentityProvider::Redirect redirect;
        std::string message;
    };
    // An error reported by the provider, a state that isn't the one sent, and a missing code are
    // told apart by their messages. None carries an authCode, which the tests see only for refused
    // accounts.
    const Case cases[] = {
        {FakeIdentityProvider::Redirect::Error, "Google odmítl přihlášení: access_denied"},
        {FakeIdentityProvider::Redirect::WrongState, "Neplatný state v OAuth odpovědi."},
        {FakeIdentityProvider::Redirect::NoCode, "Google nevrátil autorizační kód."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        idp.redirect = c.redirect;
        std::shared_ptr<SignInService> service;
        auto call = signInOnce(service);
        EXPECT_EQ(call->kind, "AuthError");
        EXPECT_EQ(call->failure, c.message);
        EXPECT_EQ(call->authCode, std::nullopt);
        EXPECT_FALSE(service->currentUser());
    }
    // Checked after all three cases: the redirect is judged completely before its code is used, so
    // an answer with a foreign state never leads to a token request.
    EXPECT_TRUE(idp.tokenForms.empty());
}

TEST_F(SignIn, TokenResponseFailures) {
    struct Case {
        HttpResponse answer;
        std::string kind;
        std::string message;
    };
    // The description wins over the error code whenever it is present, even when empty: the third
    // case ends in "Google token: " with nothing after it. A body that isn't JSON fails as a
    // JsonError, and its empty message here means that only the kind is compared.
    const Case cases[] = {
        {HttpResponse::json(400, R"({"error":"invalid_grant","error_description":"Bad Request"})"),
         "AuthError", "Google token: Bad Request"},
        {HttpResponse::json(400, R"({"error":"invalid_grant"})"), "AuthError", "Google token: invalid_grant"},
        {HttpResponse::json(400, R"({"error":"invalid_grant","error_description":""})"), "AuthError",
         "Google token: "},
        {HttpResponse::json(200, R"({"access_token":"a"})"), "AuthError", "Google nevrátil id_token."},
        {HttpResponse(502, "<html>Bad Gateway</html>", "text/html"), "JsonError", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer.body);
        // Each scripted answer serves one token request, so every case sets its own.
        idp.scriptToken(c.answer);
        std::shared_ptr<SignInService> service;
        auto call = signInOnce(service);
        EXPECT_EQ(call->kind, c.kind);
        if (!c.message.empty()) {
            EXPECT_EQ(call->failure, c.message);
        }
        EXPECT_FALSE(service->currentUser());
    }
    EXPECT_TRUE(company.idTokensReceived.empty());
}

TEST_F(SignIn, RefreshTokenIsStoredEvenWhenTheIdTokenIsMissing) {
    // The refresh token has to be saved before the ID token is looked for. In the other order,
    // this failure would lose a token that a later silent sign-in could use.
    idp.scriptToken(HttpResponse::json(200, R"({"refresh_token":"1//kept"})"));
    std::shared_ptr<SignInService> service;
    auto call = signInOnce(service);
    EXPECT_EQ(call->failure, "Google nevrátil id_token.");
    EXPECT_EQ(storedRefreshToken(), "1//kept");
}

TEST_F(SignIn, ServerTokenExchangeFailures) {
    struct Case {
        HttpResponse answer;
        std::string message;
        std::optional<std::string> code;
    };
    // A 403 means an account without access: the server's detail is shown if the body has one, a
    // fixed text if the body is empty or not JSON, and the code is not_in_brix each time. Other
    // statuses give only their number; the detail "boom" isn't shown.
    const Case cases[] = {
        {HttpResponse::json(403, R"({"detail":"Účet jana@firma.test není v brixu."})"),
         "Účet jana@firma.test není v brixu.", "not_in_brix"},
        {HttpResponse::empty(403), "Tento účet nemá přístup (není v brixu).", "not_in_brix"},
        {HttpResponse(403, "Forbidden", "text/plain"), "Tento účet nemá přístup (není v brixu).",
         "not_in_brix"},
        {HttpResponse::json(500, R"({"detail":"boom"})"), "Přihlášení selhalo (HTTP 500).", std::nullopt},
        {HttpResponse::json(401, "{}"), "Přihlášení selhalo (HTTP 401).", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        company.script("POST", "/api/v1/auth/google", c.answer);
        // The first case goes through the browser and leaves a refresh token behind, so later ones
        // can start silently. The exchange that follows is the same on both ways, and so must be
        // its failures.
        std::shared_ptr<SignInService> service;
        auto call = signInOnce(service);
        EXPECT_EQ(call->kind, "AuthError");
        EXPECT_EQ(call->failure, c.message);
        EXPECT_EQ(call->authCode, c.code);
        EXPECT_FALSE(service->tokenValid());
    }
}

// A failed sign-in leaves the earlier token, its expiry and the user as they were.
TEST_F(SignIn, FailedSignInKeepsTheEarlierToken) {
    auto service = makeService();
    EXPECT_EQ(run(service->ensureToken()), "server-token-1");
    // The failure is scripted for the exchange with the company server, after the refresh with the
    // identity provider has succeeded.
    company.script("POST", "/api/v1/auth/google", HttpResponse::json(500, "{}"));
    auto forced = test::start(service->forceRefresh());
    waitDone(forced);
    EXPECT_EQ(forced->failure, "Přihlášení selhalo (HTTP 500).");
    EXPECT_EQ(idp.grants("refresh_token"), 1) << "the forced sign-in went the silent way";
    EXPECT_TRUE(service->tokenValid());
    EXPECT_TRUE(service->currentUser());
    // Answered from the kept token. Had the failure cleared it, this call would sign in again and
    // return a different one.
    EXPECT_EQ(run(service->ensureToken()), "server-token-1");
}

// From 30 s before its expiry on, a token counts as absent and the next call signs in again; a
// millisecond earlier it is still used.
TEST_F(SignIn, ExpiryMarginOfThirtySeconds) {
    // The server names the expiry; the service's clock stands still at each distance before it.
    company.expiresAtOverride = "2026-05-04T10:00:00.000Z";
    // The same instant as the expiry above, in milliseconds since 1970.
    constexpr std::int64_t kExpiryMs = 1777888800000;
    struct Case {
        std::int64_t leftMs;
        bool reused;
    };
    // The limit lies between two neighboring values: with 30000 ms left the token is already too
    // old, with 30001 ms it is still used.
    for (const Case c : {Case{20000, false}, Case{29000, false}, Case{29999, false}, Case{30000, false},
                         Case{30001, true}, Case{31000, true}, Case{45000, true}}) {
        SCOPED_TRACE(c.leftMs);
        // Set before the service is created and kept for the whole pass, so that both calls see
        // the same time and no real delay can move a case across the limit.
        ScopedFakeClock clock(kExpiryMs - c.leftMs);
        auto service = makeService();
        const std::string first = run(service->ensureToken());
        EXPECT_EQ(service->tokenValid(), c.reused);
        // Tokens add up over all cases, so each case counts from here. With 20000 ms left the
        // second call issues one more; with 45000 ms left it issues none.
        const auto before = company.issuedTokens.size();
        const std::string second = run(service->ensureToken());
        EXPECT_EQ(second == first, c.reused);
        EXPECT_EQ(company.issuedTokens.size() - before, c.reused ? 0u : 1u);
    }
    // The refresh token stored by the first case serves the sign-ins of all later ones.
    EXPECT_EQ(browser.opened.size(), 1u) << "later sign-ins went the silent way";
}

// An expiry that can't be parsed doesn't fail the sign-in: the caller still gets its token, but it
// isn't reused. Three calls therefore cost three exchanges.
TEST_F(SignIn, UnreadableExpiryMeansTheTokenIsNeverValid) {
    company.expiresAtOverride = "next tuesday";
    auto service = makeService();
    run(service->ensureToken());
    EXPECT_FALSE(service->tokenValid());
    run(service->ensureToken());
    run(service->ensureToken());
    EXPECT_EQ(company.issuedTokens.size(), 3u);
}

TEST_F(SignIn, TrySilentWithNothingStoredGivesNone) {
    auto service = makeService();
    EXPECT_EQ(run(service->trySilent()), std::nullopt);
    // No browser, no token request and no call to the company server: with nothing stored, the
    // silent way ends before it touches the network.
    EXPECT_TRUE(browser.opened.empty());
    EXPECT_TRUE(idp.tokenForms.empty());
    EXPECT_TRUE(company.requests().empty());
}

TEST_F(SignIn, SilentRefreshFromTheStoredToken) {
    storeRefreshToken("1//stored");
    // The answer brings a new refresh token along, which has to replace the stored one.
    idp.scriptToken(HttpResponse::json(200, R"({"id_token":"id-silent","refresh_token":"1//rotated"})"));
    auto service = makeService();
    // Both start before either is waited for. A second refresh would show up as a second token
    // form below.
    const auto a = test::start(service->trySilent());
    const auto b = test::start(service->trySilent());
    waitDone(a);
    waitDone(b);
    EXPECT_EQ(a->value, std::optional<std::string>("server-token-1"));
    EXPECT_EQ(b->value, a->value) << "both waited for the same silent attempt";
    ASSERT_EQ(idp.tokenForms.size(), 1u);
    EXPECT_EQ(idp.tokenForms[0]["refresh_token"], "1//stored");
    EXPECT_EQ(idp.tokenForms[0]["grant_type"], "refresh_token");
    EXPECT_EQ(idp.tokenForms[0]["client_secret"], idp.clientSecret);
    EXPECT_EQ(company.idTokensReceived, std::vector<std::string>{"id-silent"});
    EXPECT_EQ(storedRefreshToken(), "1//rotated");
    EXPECT_TRUE(browser.opened.empty());
    // The silent way has to load the user too, not just the token.
    EXPECT_TRUE(service->currentUser());
}

// A refused refresh token is deleted; ensureToken goes on to the browser, trySilent gives none.
TEST_F(SignIn, RefusedRefreshTokenIsDeletedAndTheBrowserFollows) {
    run(commands.invoke("secret_set", {{"key", kRefreshTokenKey}, {"value", "1//revoked"}}));
    auto silent = makeService();
    EXPECT_EQ(run(silent->trySilent()), std::nullopt);
    // A refused token would fail again on each start, so it is removed even though trySilent
    // reports nothing but "none".
    EXPECT_EQ(storedRefreshToken(), Json(nullptr));
    EXPECT_TRUE(browser.opened.empty());

    // Stored again, because the refusal above has deleted it.
    run(commands.invoke("secret_set", {{"key", kRefreshTokenKey}, {"value", "1//revoked"}}));
    auto service = makeService();
    EXPECT_EQ(run(service->ensureToken()), "server-token-1");
    EXPECT_EQ(browser.opened.size(), 1u);
    // One refresh from each of the two services: ensureToken also tried the silent way before it
    // opened the browser.
    EXPECT_EQ(idp.grants("refresh_token"), 2);
    // The browser sign-in has put its own refresh token in the place of the refused one.
    EXPECT_EQ(storedRefreshToken(), idp.issuedRefreshTokens.at(0));
}

// A failing token request (not a refusal) fails the whole sign-in: no browser.
TEST_F(SignIn, SilentRefreshThatCannotReachTheTokenEndpointFailsTheSignIn) {
    storeRefreshToken("1//stored");
    // Nothing is expected to listen on this port, so the connection is refused at once. The
    // address is changed before makeService so that the new service gets it.
    config.googleTokenEndpoint = "http://127.0.0.1:9/token";
    auto service = makeService();
    auto call = test::start(service->ensureToken());
    waitDone(call);
    EXPECT_EQ(call->kind, "command");
    EXPECT_NE(call->failure.find("refused"), std::string::npos) << call->failure;
    EXPECT_TRUE(browser.opened.empty());
    // The same failure that ensureToken reports is turned into "none" here: trySilent doesn't pass
    // it on.
    EXPECT_EQ(run(service->trySilent()), std::nullopt);
    // Deleting it here would force the user back to the browser after a mere network outage.
    EXPECT_EQ(storedRefreshToken(), "1//stored") << "an unreachable endpoint is no refusal";
}

TEST_F(SignIn, OpenerFailureEndsTheSignIn) {
    browser.mode = ScriptedBrowser::Mode::Fail;
    std::shared_ptr<SignInService> service;
    auto call = signInOnce(service);
    EXPECT_EQ(call->kind, "command");
    // The opener's own text reaches the caller unchanged, as a command failure and not as an
    // AuthError.
    EXPECT_EQ(call->failure, "no browser");
}

// Cancel while the browser is open: the waiting callers fail with "canceled", the status shows
// the fixed text, and the next call starts a fresh sign-in.
TEST_F(SignIn, CancelWhileTheBrowserIsOpen) {
    // The browser is opened but never follows the address, so the sign-in stays in its wait until
    // it is canceled.
    browser.mode = ScriptedBrowser::Mode::Ignore;
    auto service = makeService();
    SignInStatus status(service, true);
    // Creating the status starts a silent check. It has to end first, so that the login below is
    // the attempt being tested.
    ASSERT_TRUE(test::waitUntil([&] { return status.loggedIn().has_value(); }));
    EXPECT_EQ(status.loggedIn(), false);

    auto login = test::start(status.login());
    auto call = test::start(service->ensureToken());
    // Only when the browser has been opened is there a sign-in to interrupt at the point meant
    // here; an earlier cancel would test something else.
    ASSERT_TRUE(test::waitUntil([&] { return !browser.opened.empty(); }));
    EXPECT_TRUE(status.busy());
    EXPECT_EQ(test::await(status.login()), false) << "a second login while busy gives false at once";
    service->cancel();
    waitDone(call);
    waitDone(login);
    // The cancel arrives as a command failure, not as an AuthError. The status therefore shows its
    // fixed text instead of "canceled", and login() gives false rather than failing.
    EXPECT_EQ(call->kind, "command");
    EXPECT_EQ(call->failure, "canceled");
    EXPECT_EQ(login->value, false);
    EXPECT_EQ(status.error(), std::optional<std::string>("Přihlášení selhalo."));
    EXPECT_FALSE(status.busy());

    // The same service and status are used again: the cancel must not stick to the next attempt,
    // and a success must clear the earlier error text.
    browser.mode = ScriptedBrowser::Mode::Follow;
    EXPECT_EQ(test::await(status.login(), 20000), true);
    EXPECT_EQ(status.error(), std::nullopt);
    EXPECT_EQ(status.loggedIn(), true);
    EXPECT_EQ(browser.opened.size(), 2u);
}

TEST_F(SignIn, StatusShowsTheMessageOfAnErrorObject) {
    company.script("POST", "/api/v1/auth/google", HttpResponse::json(403, R"({"detail":"Nemáte přístup."})"));
    auto service = makeService();
    SignInStatus status(service, true);
    EXPECT_EQ(test::await(status.login(), 20000), false);
    // An AuthError carries a message meant for the user, so it is shown as it came, unlike the
    // failure of a canceled command.
    EXPECT_EQ(status.error(), std::optional<std::string>("Nemáte přístup."));
    EXPECT_EQ(status.loggedIn(), false);
}

TEST_F(SignIn, StatusCheck) {
    // Outside the shell, or without configuration, nothing is gated.
    {
        // The second argument tells whether the program runs in the shell. Without it, or without
        // a client ID below, the status is true from the start and no check is waited for.
        SignInStatus outside(makeService(), false);
        EXPECT_EQ(outside.loggedIn(), true);
        Config bare = config;
        bare.googleClientId.clear();
        SignInStatus unconfigured(SignInService::create(bare, &commands), true);
        EXPECT_EQ(unconfigured.loggedIn(), true);
    }
    // Nothing stored: signed out after the check. A stored refresh token: signed in silently.
    SignInStatus none(makeService(), true);
    // Read before the event loop has had a chance to run, so the check can't have ended yet. The
    // empty value lets a caller tell "not known yet" from "signed out".
    EXPECT_EQ(none.loggedIn(), std::nullopt) << "pending until the check ends";
    ASSERT_TRUE(test::waitUntil([&] { return none.loggedIn().has_value(); }));
    EXPECT_EQ(none.loggedIn(), false);

    storeRefreshToken("1//stored");
    // A fresh service, so the result must come from the stored refresh token and not from a token
    // in memory.
    SignInStatus stored(makeService(), true);
    ASSERT_TRUE(test::waitUntil([&] { return stored.loggedIn().has_value(); }, 10000));
    EXPECT_EQ(stored.loggedIn(), true);
    EXPECT_TRUE(browser.opened.empty());

    // After a logout, a recheck signs out.
    auto service = makeService();
    SignInStatus status(service, true);
    run(service->ensureToken());
    status.recheck();
    // Read without waiting: while the service holds a valid token, a recheck must not fall back to
    // "pending" or "signed out" in between.
    EXPECT_EQ(status.loggedIn(), true);
    run(service->logout());
    status.recheck();
    // With the token and the stored refresh token gone, the result comes later than recheck()
    // returns, hence the wait.
    ASSERT_TRUE(test::waitUntil([&] { return status.loggedIn() == false; }, 10000));
}

TEST_F(SignIn, LogoutDropsTheTokenAndTheStoredRefreshToken) {
    auto service = makeService();
    run(service->ensureToken());
    EXPECT_NE(storedRefreshToken(), Json(nullptr));
    run(service->logout());
    EXPECT_FALSE(service->tokenValid());
    EXPECT_FALSE(service->currentUser());
    EXPECT_EQ(storedRefreshToken(), Json(nullptr));
    // Without a stored refresh token a logged-out user stays logged out; a token left behind would
    // sign them in again here without being asked.
    EXPECT_EQ(run(service->trySilent()), std::nullopt);
    EXPECT_TRUE(service->pendingPort()) << "the pending port stays";
}

TEST_F(SignIn, ConfiguredNeedsBaseUrlAndClientId) {
    struct Case {
        std::string base, client;
        bool configured;
    };
    // Both settings must be present. A base URL made of slashes alone counts as empty.
    for (const Case& c : {Case{"http://x", "id", true}, Case{"", "id", false}, Case{"///", "id", false},
                          Case{"http://x", "", false}}) {
        Config cfg = config;
        cfg.apiBaseUrl = c.base;
        cfg.googleClientId = c.client;
        EXPECT_EQ(SignInService::create(cfg, &commands)->isConfigured(), c.configured)
            << c.base << " " << c.client;
    }
}

// Nothing secret reaches the log: no code, verifier, ID token, refresh token, server token or
// client secret.
TEST_F(SignIn, NoSecretReachesTheLog) {
    QTemporaryDir logDir;
    // From here on the log goes to a file in the temporary directory, where it is read back at the
    // end.
    setupLogging(std::filesystem::path(logDir.path().toStdString()), kLogMaxBytes, false);
    auto service = makeService();
    run(service->ensureToken());
    // Refuses the stored refresh token, so the forced sign-in below goes through both the silent
    // way and the browser. The log then covers a refusal and a second code grant.
    idp.scriptToken(HttpResponse::json(400, R"({"error":"invalid_grant"})"));
    run(service->forceRefresh());
    shellLog()->flush();
    uiLog()->flush();

    // Answers cut off inside a token, and one that is not JSON where a token stands: the failures
    // are told, never the text that came.
    const std::string cutServerToken = "cut-server-token-0123456789";
    const std::string cutIdToken = "eyJ-cut-id-token-0123456789";
    const std::string unfinishedToken = "unfinished-server-token-0123456789";
    const std::string exchange =
        R"({"token":")" + cutServerToken + R"(","expiresAt":"2030-01-01T00:00:00Z"})";
    const std::string grant = R"({"id_token":")" + cutIdToken + R"(","refresh_token":"1//cut-refresh"})";
    // Three ways for a token to end up inside an error: a server answer cut off in transit, the
    // same from the identity provider, and a complete answer whose JSON stops inside the token.
    const struct {
        std::function<void()> script;
        std::string kind;
    } failures[] = {
        {[&] {
             company.script("POST", "/api/v1/auth/google",
                            HttpResponse::cutOff(200, exchange, exchange.find(cutServerToken) + 20));
         },
         "NetworkError"},
        {[&] { idp.scriptToken(HttpResponse::cutOff(200, grant, grant.find(cutIdToken) + 20)); }, "command"},
        {[&] {
             company.script("POST", "/api/v1/auth/google",
                            HttpResponse::json(200, R"({"token":")" + unfinishedToken));
         },
         "JsonError"},
    };
    // A refresh token is stored by now, so these sign-ins start silently and the count must not
    // grow.
    const std::size_t browsersBefore = browser.opened.size();
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.kind);
        // Once for a call of its own, twice for a sign-in status (its check, then its login).
        for (int i = 0; i < 3; ++i) {
            failure.script();
        }
        auto call = test::start(makeService()->ensureToken());
        waitDone(call);
        EXPECT_FALSE(call->value);
        EXPECT_EQ(call->kind, failure.kind) << call->failure;
        SignInStatus status(makeService(), true);
        ASSERT_TRUE(test::waitUntil([&] { return status.loggedIn() == false; }, 20000));
        EXPECT_FALSE(test::await(status.login(), 20000));
        // Asserted because the loop below dereferences the message.
        ASSERT_TRUE(status.error());
        for (const std::string& text :
             {cutServerToken.substr(0, 12), cutIdToken.substr(0, 12), unfinishedToken.substr(0, 12)}) {
            EXPECT_EQ(call->failure.find(text), std::string::npos) << call->failure;
            EXPECT_EQ(status.error()->find(text), std::string::npos) << *status.error();
        }
    }
    EXPECT_EQ(browser.opened.size(), browsersBefore) << "a failed silent refresh opens no browser";
    // Both loggers are flushed before the file is read; text still in their buffers would escape
    // the search.
    shellLog()->flush();
    uiLog()->flush();

    std::ifstream in(std::filesystem::path(logDir.path().toStdString()) / kLogFileName);
    std::stringstream text;
    text << in.rdbuf();
    const std::string log = text.str();
    // Shows that the log was really written. An empty file would pass all the searches below.
    EXPECT_NE(log.find("signed in"), std::string::npos) << log;
    // The codes are given without the characters around them, so they are found whether a code was
    // logged plain or percent-encoded.
    std::vector<std::string> secrets = {idp.clientSecret, "code-1", "code-2"};
    for (const auto& form : idp.tokenForms) {
        // Refresh grants have no verifier, and at() would throw for them.
        if (form.contains("code_verifier")) {
            secrets.push_back(form.at("code_verifier"));
        }
    }
    secrets.insert(secrets.end(), idp.issuedIdTokens.begin(), idp.issuedIdTokens.end());
    secrets.insert(secrets.end(), idp.issuedRefreshTokens.begin(), idp.issuedRefreshTokens.end());
    secrets.insert(secrets.end(), company.issuedTokens.begin(), company.issuedTokens.end());
    secrets.insert(secrets.end(),
                   {cutServerToken.substr(0, 12), cutIdToken.substr(0, 12), unfinishedToken.substr(0, 12)});
    // Six entries are fixed above: the client secret, two codes and three token beginnings. Ten or
    // more means that values from the fakes were collected too.
    ASSERT_GE(secrets.size(), 10u);
    for (const auto& secret : secrets) {
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
    }
    // Takes the log file out of use before the temporary directory is deleted at the end of the
    // test, and keeps later tests from writing there.
    setupLogging(std::nullopt, kLogMaxBytes, false);
}
