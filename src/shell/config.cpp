/*
 * Builds the settings from build-time values and a lookup by variable name, and holds the version
 * the program reports. fromEnvironment hands fromLookup a lookup over std::getenv, so another
 * source goes through the same rules. An API address that secureUrl rejects is set aside during
 * this step, and later readers of apiBaseUrl see an empty text in its place.
 */
#include "shell/config.h"

#include "shell/build_config.h"

#include <QString>
#include <QUrl>

#include <cstdlib>
#include <utility>

namespace chronar {

bool secureUrl(const std::string& url) {
    const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty()) {
        return false;
    }
    const QString scheme = parsed.scheme().toLower();
    if (scheme == QLatin1String("https")) {
        return true;
    }
    // The host must match in full: plain http to "localhost" passes on any port, but not to a
    // longer name that merely begins with it. QUrl gives an IPv6 host without its brackets, hence
    // "::1".
    const QString host = parsed.host().toLower();
    return scheme == QLatin1String("http") &&
           (host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost") ||
            host == QLatin1String("::1"));
}

Config Config::fromEnvironment() {
    return fromLookup([](const char* name) -> std::optional<std::string> {
        if (const char* value = std::getenv(name)) {
            return std::string(value);
        }
        return std::nullopt;
    });
}

Config Config::fromLookup(const Lookup& lookup) {
    auto pick = [&](const char* name, const char* builtIn) {
        auto value = lookup(name);
        return value ? *value : std::string(builtIn);
    };
    Config c;
    c.apiBaseUrl = pick("CHRONAR_API_BASE_URL", build::kApiBaseUrl);
    // Every call to the server carries the user's token: never over a connection others can read.
    if (c.apiBaseUrl.find_first_not_of('/') != std::string::npos && !secureUrl(c.apiBaseUrl)) {
        // The exchange keeps the refused address for refusedApiBaseUrl and empties apiBaseUrl in
        // one step. An empty text never gets here, so a deliberate stub run isn't recorded as a
        // refusal.
        c.refusedApiBaseUrl = std::exchange(c.apiBaseUrl, std::string());
    }
    c.googleClientId = pick("CHRONAR_GOOGLE_CLIENT_ID", build::kGoogleClientId);
    c.googleClientSecret = pick("CHRONAR_GOOGLE_CLIENT_SECRET", build::kGoogleClientSecret);
    c.googleHostedDomain = pick("CHRONAR_GOOGLE_HOSTED_DOMAIN", build::kGoogleHostedDomain);
    c.appId = pick("CHRONAR_APP_ID", build::kAppId);
    // The key that update packages must be signed with is fixed when the program is built; only a
    // test build (whose updates come from the tests' own server) takes another one.
    c.updaterPubkey = build::kTestBuild ? pick("CHRONAR_UPDATER_PUBKEY", build::kUpdaterPubkey)
                                        : std::string(build::kUpdaterPubkey);
    c.brixWebBase = pick("CHRONAR_BRIX_WEB_BASE", build::kBrixWebBase);
    c.googleAuthEndpoint = pick("CHRONAR_GOOGLE_AUTH_ENDPOINT", kDefaultGoogleAuthEndpoint);
    c.googleTokenEndpoint = pick("CHRONAR_GOOGLE_TOKEN_ENDPOINT", kDefaultGoogleTokenEndpoint);
    return c;
}

std::string Config::summary() const {
    auto plain = [](const std::string& v) { return v.empty() ? std::string("(empty)") : v; };
    // For secrets: the line shows only whether there is a value, not its content or length. A new
    // secret field belongs here, not in plain.
    auto presence = [](const std::string& v) { return std::string(v.empty() ? "empty" : "set"); };
    return "app id " + plain(appId) + "; api base url " +
           (apiBaseUrl.empty() ? std::string("(empty: stub backend)") : apiBaseUrl) + "; google client id " +
           plain(googleClientId) + "; google client secret " + presence(googleClientSecret) +
           "; google hosted domain " + plain(googleHostedDomain) + "; google auth endpoint " +
           googleAuthEndpoint + "; google token endpoint " + googleTokenEndpoint + "; updater public key " +
           presence(updaterPubkey) + "; brix web base " + plain(brixWebBase);
}

namespace {
const char* currentVersion = kVersion;
} // namespace

const char* programVersion() {
    return currentVersion;
}

void setProgramVersion(const char* version) {
    // Only the pointer is kept, so the text must live as long as programVersion may be called; a
    // string literal does.
    currentVersion = version;
}

} // namespace chronar
