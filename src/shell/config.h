// The program's identity and its deployment settings. Settings are compiled in at build time and
// may be overridden by environment variables of the same name, so one binary can be pointed at a
// test server; the updater's public key only in a test build.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace chronar {

inline constexpr const char* kProductName = "Chronar";
inline constexpr const char* kVersion = "2.2.0";

// The version this program says it is and compares updates with: kVersion, unless the executable
// was built as another version of the same program (set first thing in main).
const char* programVersion();
void setProgramVersion(const char* version);

inline constexpr const char* kDefaultGoogleAuthEndpoint = "https://accounts.google.com/o/oauth2/v2/auth";
inline constexpr const char* kDefaultGoogleTokenEndpoint = "https://oauth2.googleapis.com/token";

// Whether bearer tokens and sign-in codes may travel to this address: https, or plain http to the
// loop-back interface (where nothing can read or alter them on the way; the test fakes run there).
bool secureUrl(const std::string& url);

struct Config {
    std::string apiBaseUrl; // empty: no server, the stub backend with sample data
    // A server address that was given but refused (not secureUrl): the program runs on the stub.
    std::string refusedApiBaseUrl;
    std::string googleClientId;
    std::string googleClientSecret; // never logged
    std::string googleHostedDomain;
    std::string appId;         // names the data and log directories
    std::string updaterPubkey; // minisign public key, base64
    std::string brixWebBase;
    std::string googleAuthEndpoint = kDefaultGoogleAuthEndpoint;
    std::string googleTokenEndpoint = kDefaultGoogleTokenEndpoint;

    // Reads an environment variable; nullopt when it is not set.
    using Lookup = std::function<std::optional<std::string>(const char* name)>;

    // The build-time values, each replaced by its environment variable when that is set (even to
    // an empty text, which is how a run is forced onto the stub backend); the updater's public key
    // only in a test build.
    static Config fromEnvironment();
    static Config fromLookup(const Lookup& lookup);

    // One line for the log. Secret values appear only as "set" or "empty".
    std::string summary() const;
};

} // namespace chronar
