// The build-time settings the configuration test is built with, in place of the generated ones:
// fixed and each different, so that the test names every value it expects and tells a setting
// taken from the wrong place, whatever this build was configured with.
#pragma once

namespace chronar::build {

inline constexpr const char* kApiBaseUrl = "https://api.built-in.test";
inline constexpr const char* kGoogleClientId = "built-in-client.apps.test";
inline constexpr const char* kGoogleClientSecret = "built-in-secret";
inline constexpr const char* kGoogleHostedDomain = "built-in.test";
inline constexpr const char* kAppId = "cz.chronar.built-in";
inline constexpr const char* kUpdaterPubkey = "RWBuiltInKey";
inline constexpr const char* kBrixWebBase = "https://brix.built-in.test";
// As a release build: the updater's key is the built-in one whatever the environment says.
inline constexpr bool kTestBuild = false;

} // namespace chronar::build
