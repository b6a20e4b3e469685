/*
 * Answers requests for two in-process test servers and records what they were sent, so that a test
 * can check a sign-in from both ends. FakeCompanyServer tries scripted answers first, then served
 * ones, then the sign-in, and past that point demands a bearer token from its own list.
 * FakeIdentityProvider runs the code flow in two calls: authorize() stores the PKCE challenge and
 * redirect URI under a new code, and token() spends that code after comparing both. The two
 * servers share no state, so the company server takes any string as an ID token.
 */
#include "support/fake_servers.h"

#include "core/text.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDateTime>

#include <cctype>

namespace chronar::test {

namespace {

// Percent-encodes everything but the unreserved characters (RFC 3986).
std::string encoded(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // The byte has to be unsigned: isalnum() is undefined for negative values, and c >> 4 must
    // stay within 0 to 15 to index hex. A slash (0x2F) becomes %2F, and a two-byte UTF-8 letter
    // becomes two escapes.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// A SHA-256 digest is 32 bytes, which is 44 base64 characters with one padding sign. Without the
// padding 43 remain, the challenge length authorize() insists on.
std::string base64UrlSha256(const std::string& text) {
    return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Sha256)
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
        .toStdString();
}

// The refusals built by token() share status 400, so a client has to tell them apart by the error
// field.
HttpResponse tokenError(const std::string& error, const std::string& description) {
    return HttpResponse::json(400, FakeJson{{"error", error}, {"error_description", description}}.dump());
}

} // namespace

// Splits at each ampersand before decoding, so an encoded one stays inside its value. A repeated
// name keeps its last value, and empty pieces are skipped: "a=1&&b" gives a with "1" and b with an
// empty string.
std::map<std::string, std::string> decodeForm(const std::string& text) {
    std::map<std::string, std::string> form;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('&', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string piece = text.substr(start, end - start);
        // Only the first equals sign separates, so "a=b=c" gives a the value "b=c". Without one,
        // substr(0, npos) takes the whole piece as the name.
        const auto eq = piece.find('=');
        if (!piece.empty()) {
            form[percentDecode(piece.substr(0, eq), true)] =
                eq == std::string::npos ? std::string() : percentDecode(piece.substr(eq + 1), true);
        }
        // After the last piece end equals the text's size, so start passes it and the loop ends.
        start = end + 1;
    }
    return form;
}

// ---------------------------------------------------------------------------------------------

void FakeCompanyServer::script(const std::string& method, const std::string& path, HttpResponse response) {
    scripts_[method + " " + path].push_back(std::move(response));
}

bool FakeCompanyServer::tokenAccepted(const HttpRequest& request) {
    const std::string auth = request.header("authorization");
    // Only requests with an authorization header use up a refusal. Scripted, served and sign-in
    // calls are answered before this check and leave the counter alone.
    if (refuseTokens_ > 0 && !auth.empty()) {
        --refuseTokens_;
        return false;
    }
    const std::string prefix = "Bearer ";
    if (auth.rfind(prefix, 0) != 0) {
        return false;
    }
    const std::string token = auth.substr(prefix.size());
    // Membership in the list is all that counts. The expiresAt told to the client isn't enforced
    // here, so a token past its time is still accepted.
    for (const auto& issued : issuedTokens) {
        if (issued == token) {
            return true;
        }
    }
    return false;
}

HttpResponse FakeCompanyServer::signIn(const HttpRequest& request) {
    // With exceptions off, malformed JSON yields a discarded value, which is not an object and so
    // ends in the 400 below.
    const FakeJson body = FakeJson::parse(request.body, nullptr, false);
    if (!body.is_object() || !body.contains("idToken") || !body["idToken"].is_string() ||
        request.header("content-type") != "application/json" || !request.header("authorization").empty()) {
        return HttpResponse::json(400, R"({"detail":"bad sign-in request"})");
    }
    idTokensReceived.push_back(body["idToken"].get<std::string>());
    const std::string token = "server-token-" + std::to_string(issuedTokens.size() + 1);
    issuedTokens.push_back(token);
    const std::string expiresAt =
        !expiresAtOverride.empty()
            ? expiresAtOverride
            : QDateTime::fromMSecsSinceEpoch(QDateTime::currentMSecsSinceEpoch() + tokenLifetimeMs, Qt::UTC)
                  .toString(Qt::ISODateWithMs)
                  .toStdString();
    HttpResponse answer =
        HttpResponse::json(200, FakeJson{{"token", token}, {"expiresAt", expiresAt}, {"user", user}}.dump());
    // Cuts before the token's closing quote, so what arrives isn't complete JSON. The body starts
    // with {"token":" (10 characters), so with server-token-1 (14 characters) the cut comes after
    // 24.
    if (cutSignInAnswers) {
        answer.cutAfter = answer.body.find(token) + token.size();
    }
    return answer;
}

HttpResponse FakeCompanyServer::handle(const HttpRequest& request) {
    // A used-up queue stays in the map, hence the check for empty. A scripted answer bypasses
    // everything below, so such a call isn't recorded in idTokensReceived, worklogBodies or
    // lookedUp.
    if (auto it = scripts_.find(request.method + " " + request.path);
        it != scripts_.end() && !it->second.empty()) {
        HttpResponse response = it->second.front();
        it->second.pop_front();
        return response;
    }
    if (auto it = served_.find(request.method + " " + request.path); it != served_.end()) {
        return it->second;
    }
    // This has to come before the token check, because a client signing in has no token yet and
    // signIn() refuses one that sends an authorization header.
    if (request.method == "POST" && request.path == "/api/v1/auth/google") {
        return signIn(request);
    }
    if (!tokenAccepted(request)) {
        return HttpResponse::json(401, R"({"detail":"token refused","code":"unauthorized"})");
    }
    if (request.method == "GET" && request.path == "/api/v1/assignable") {
        return HttpResponse::json(200, assignable.dump());
    }
    if (request.method == "POST" && request.path == "/api/v1/worklogs") {
        if (request.header("content-type") != "application/json") {
            return HttpResponse::json(415, R"({"detail":"JSON only"})");
        }
        // A body that doesn't parse is kept as a discarded value and still gets 204, so a test has
        // to look at the stored body.
        worklogBodies.push_back(FakeJson::parse(request.body, nullptr, false));
        return HttpResponse::empty(204);
    }
    const std::string lookupPrefix = "/api/v1/subrequirements/";
    if (request.method == "GET" && request.path.rfind(lookupPrefix, 0) == 0) {
        const std::string segment = request.path.substr(lookupPrefix.size());
        // Checked before decoding: a raw slash means a longer path, while an encoded one belongs
        // to the ticket number, so "A%2F1" looks up "A/1".
        if (segment.find('/') != std::string::npos) {
            return HttpResponse::json(404, R"({"detail":"no such path"})");
        }
        const std::string tno = percentDecode(segment, false);
        lookedUp.push_back(tno);
        // Starts from the 404 so that the delay below applies to found and unknown tickets alike.
        HttpResponse response =
            HttpResponse::json(404, R"({"detail":"Požadavek neexistuje.","code":"not_found"})");
        if (auto record = subRequirements.find(tno); record != subRequirements.end()) {
            response = HttpResponse::json(200, record->second.dump());
        }
        response.delayMs = lookupDelayMs;
        return response;
    }
    return HttpResponse::json(404, R"({"title":"Not Found"})");
}

// ---------------------------------------------------------------------------------------------

int FakeIdentityProvider::grants(const std::string& grantType) const {
    // Counts requests, not successes: token() stores the form before it answers, so refused and
    // scripted calls are included.
    int n = 0;
    for (const auto& form : tokenForms) {
        if (auto it = form.find("grant_type"); it != form.end() && it->second == grantType) {
            ++n;
        }
    }
    return n;
}

HttpResponse FakeIdentityProvider::handle(const HttpRequest& request) {
    if (request.method == "GET" && request.path == "/o/oauth2/v2/auth") {
        return authorize(request);
    }
    if (request.method == "POST" && request.path == "/token") {
        return token(request);
    }
    return HttpResponse{404, "not found", "text/plain"};
}

HttpResponse FakeIdentityProvider::authorize(const HttpRequest& request) {
    const auto query = decodeForm(request.query);
    // Stored before validation, so a test can also inspect a query that is then refused.
    authQueries.push_back(query);
    auto value = [&](const char* name) {
        auto it = query.find(name);
        return it == query.end() ? std::string() : it->second;
    };
    const std::string redirectUri = value("redirect_uri");
    const bool loopback = redirectUri.rfind("http://127.0.0.1:", 0) == 0 && redirectUri.size() > 9 &&
                          redirectUri.substr(redirectUri.size() - 9) == "/callback";
    if (value("client_id") != clientId || value("response_type") != "code" || !loopback ||
        value("code_challenge_method") != "S256" || value("code_challenge").size() != 43 ||
        value("scope") != "openid email profile") {
        return HttpResponse{400, "invalid authorization request", "text/plain"};
    }
    // The slash and plus make the code depend on correct encoding: "4/code-1+x" travels as
    // "4%2Fcode-1%2Bx", and a client that returns it undecoded gets invalid_grant.
    const std::string code = "4/code-" + std::to_string(++serial_) + "+x";
    // Stored whatever the redirect mode, so the code sent along with a wrong state could still be
    // redeemed.
    codes_[code] = {value("code_challenge"), redirectUri};
    const std::string state = value("state");
    std::string location = redirectUri + "?";
    switch (redirect) {
    case Redirect::Code:
        location += "state=" + encoded(state) + "&code=" + encoded(code) + "&scope=email%20openid";
        break;
    case Redirect::Error:
        location += "error=" + encoded(errorValue) + "&state=" + encoded(state);
        break;
    case Redirect::WrongState:
        location += "state=" + encoded(state + "x") + "&code=" + encoded(code);
        break;
    case Redirect::NoCode:
        location += "state=" + encoded(state);
        break;
    }
    return HttpResponse::redirect(location);
}

HttpResponse FakeIdentityProvider::token(const HttpRequest& request) {
    const auto form = decodeForm(request.body);
    tokenForms.push_back(form);
    // A scripted answer leaves codes_ untouched, so a client that retries after a scripted failure
    // can still redeem its code.
    if (!tokenScripts_.empty()) {
        HttpResponse response = tokenScripts_.front();
        tokenScripts_.pop_front();
        return response;
    }
    auto value = [&](const char* name) {
        auto it = form.find(name);
        return it == form.end() ? std::string() : it->second;
    };
    if (request.header("content-type") != "application/x-www-form-urlencoded") {
        return tokenError("invalid_request", "form expected");
    }
    if (value("client_id") != clientId || value("client_secret") != clientSecret) {
        return tokenError("invalid_client", "The OAuth client was not found.");
    }
    // Codes and ID tokens draw on one counter, and a refused grant uses up a number too. After
    // code 1 the first ID token is id-token-2.
    const std::string idToken = "id-token-" + std::to_string(++serial_);
    if (value("grant_type") == "authorization_code") {
        auto grant = codes_.find(value("code"));
        if (grant == codes_.end()) {
            return tokenError("invalid_grant", "Malformed auth code.");
        }
        // Copied because erase() invalidates the iterator. The code goes before the checks below,
        // so it works once and a wrong verifier or redirect URI spends it as well.
        const Grant g = grant->second;
        codes_.erase(grant);
        if (base64UrlSha256(value("code_verifier")) != g.challenge) {
            return tokenError("invalid_grant", "Invalid code verifier.");
        }
        if (value("redirect_uri") != g.redirectUri) {
            return tokenError("redirect_uri_mismatch", "Bad Request");
        }
        issuedIdTokens.push_back(idToken);
        FakeJson answer = {{"access_token", "access-" + idToken},
                           {"expires_in", 3599},
                           {"id_token", idToken},
                           {"token_type", "Bearer"}};
        if (issueRefreshToken) {
            // Carries the number of the ID token issued with it, since serial_ isn't raised again.
            const std::string refresh = "1//refresh-" + std::to_string(serial_);
            refreshTokens_.insert(refresh);
            issuedRefreshTokens.push_back(refresh);
            answer["refresh_token"] = refresh;
        }
        return HttpResponse::json(200, answer.dump());
    }
    if (value("grant_type") == "refresh_token") {
        // The token stays in the set and the answer carries no new one, so the same refresh token
        // can be used repeatedly.
        if (!refreshTokens_.contains(value("refresh_token"))) {
            return tokenError("invalid_grant", "Token has been expired or revoked.");
        }
        issuedIdTokens.push_back(idToken);
        return HttpResponse::json(
            200, FakeJson{{"access_token", "access-" + idToken}, {"id_token", idToken}}.dump());
    }
    return tokenError("unsupported_grant_type", "Invalid grant_type.");
}

} // namespace chronar::test
