// The fakes of the two servers the sign-in and the API talk to, both real HTTP on 127.0.0.1:
// the company server (its four endpoints) and the identity provider (authorization endpoint with
// its redirect to the loop-back receiver, token endpoint for both grants, PKCE checked).
#pragma once

#include "support/fake_http.h"

#include <QProcessEnvironment>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace chronar::test {

using FakeJson = nlohmann::ordered_json;

// What the company server answers for one ticket's sub-requirement.
inline FakeJson subRequirementRecord(const std::string& tno, const std::string& project,
                                     const std::string& desc, const std::string& task,
                                     const std::string& priority = "none") {
    return {{"tno", tno},
            {"subRequirementId", 1},
            {"requirementId", 2},
            {"requirementName", desc},
            {"projectName", project},
            {"subRequirementName", task},
            {"resolved", false},
            {"priority", priority}};
}

class FakeCompanyServer : public FakeHttpServer {
    Q_OBJECT
public:
    using FakeHttpServer::FakeHttpServer;

    // Answers consumed in order before the normal behaviour of that method and path (the path as
    // sent, still encoded).
    void script(const std::string& method, const std::string& path, HttpResponse response);
    // The answer to every call of that method and path, after the scripted ones, without a token
    // check (update checks and packages).
    void serve(const std::string& method, const std::string& path, HttpResponse response) {
        served_[method + " " + path] = std::move(response);
    }
    // The next n calls that carry a token are refused with 401, whatever the token.
    void refuseTokens(int n) { refuseTokens_ = n; }

    // The sign-in answer: the token lives this long (ms from now), or expiresAt is given verbatim.
    std::int64_t tokenLifetimeMs = 3600 * 1000;
    std::string expiresAtOverride;
    // While set, every sign-in answer breaks off right after the token it carries (announced whole).
    bool cutSignInAnswers = false;
    FakeJson user = {
        {"firstName", "Jana"}, {"lastName", "Nováková"}, {"shortName", "JNO"}, {"email", "jana@firma.test"}};

    FakeJson assignable = FakeJson::object();
    // Sub-requirement records by ticket number (decoded); unknown numbers get 404.
    std::map<std::string, FakeJson> subRequirements;
    int lookupDelayMs = 0;

    std::vector<std::string> idTokensReceived;
    std::vector<std::string> issuedTokens;
    std::vector<FakeJson> worklogBodies;
    // Decoded ticket numbers of the lookups, in arrival order.
    std::vector<std::string> lookedUp;

protected:
    HttpResponse handle(const HttpRequest& request) override;

private:
    HttpResponse signIn(const HttpRequest& request);
    bool tokenAccepted(const HttpRequest& request);

    std::map<std::string, std::deque<HttpResponse>> scripts_;
    std::map<std::string, HttpResponse> served_;
    int refuseTokens_ = 0;
};

class FakeIdentityProvider : public FakeHttpServer {
    Q_OBJECT
public:
    using FakeHttpServer::FakeHttpServer;

    enum class Redirect {
        Code,       // code and the state that was sent
        Error,      // error=<errorValue> and the state
        WrongState, // a code with a state that wasn't sent
        NoCode,     // the state only
    };

    std::string clientId = "chronar-test-client";
    std::string clientSecret = "chronar-test-secret";
    Redirect redirect = Redirect::Code;
    std::string errorValue = "access_denied";
    // Whether the authorization-code grant hands out a refresh token.
    bool issueRefreshToken = true;

    std::string authEndpoint() const { return baseUrl() + "/o/oauth2/v2/auth"; }
    std::string tokenEndpoint() const { return baseUrl() + "/token"; }

    // Token endpoint answers consumed in order before the normal behaviour.
    void scriptToken(HttpResponse response) { tokenScripts_.push_back(std::move(response)); }
    // A refresh token the token endpoint accepts.
    void acceptRefreshToken(const std::string& token) { refreshTokens_.insert(token); }

    int authorizations() const { return count("GET", "/o/oauth2/v2/auth"); }
    int grants(const std::string& grantType) const;
    // The decoded query of every authorization request and the decoded form of every token request.
    std::vector<std::map<std::string, std::string>> authQueries;
    std::vector<std::map<std::string, std::string>> tokenForms;
    std::vector<std::string> issuedRefreshTokens;
    std::vector<std::string> issuedIdTokens;

protected:
    HttpResponse handle(const HttpRequest& request) override;

private:
    HttpResponse authorize(const HttpRequest& request);
    HttpResponse token(const HttpRequest& request);

    struct Grant {
        std::string challenge;
        std::string redirectUri;
    };
    std::map<std::string, Grant> codes_;
    std::set<std::string> refreshTokens_;
    std::deque<HttpResponse> tokenScripts_;
    int serial_ = 0;
};

std::map<std::string, std::string> decodeForm(const std::string& text);

// Points a program's environment at these fakes: the company server and the identity provider
// (client, hosted domain "firma.test", endpoints).
inline void pointAtFakes(QProcessEnvironment& env, const FakeCompanyServer& company,
                         const FakeIdentityProvider& idp) {
    env.insert("CHRONAR_API_BASE_URL", QString::fromStdString(company.baseUrl()));
    env.insert("CHRONAR_GOOGLE_CLIENT_ID", QString::fromStdString(idp.clientId));
    env.insert("CHRONAR_GOOGLE_CLIENT_SECRET", QString::fromStdString(idp.clientSecret));
    env.insert("CHRONAR_GOOGLE_HOSTED_DOMAIN", "firma.test");
    env.insert("CHRONAR_GOOGLE_AUTH_ENDPOINT", QString::fromStdString(idp.authEndpoint()));
    env.insert("CHRONAR_GOOGLE_TOKEN_ENDPOINT", QString::fromStdString(idp.tokenEndpoint()));
}

} // namespace chronar::test
