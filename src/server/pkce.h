// The pieces of the authorization-code flow with PKCE (S256): random values, the code challenge,
// the authorization URL and the reading of the loop-back redirect.
#pragma once

#include "shell/form_encoding.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace chronar {

inline constexpr const char* kOauthScope = "openid email profile";
inline constexpr std::size_t kVerifierBytes = 48;
inline constexpr std::size_t kStateBytes = 16;

// Unpadded base64url (RFC 4648).
std::string base64Url(std::string_view bytes);
// n bytes of the system's secure random source, base64url-encoded (48 bytes → 64 characters).
std::string randomValue(std::size_t bytes);
// base64url(SHA-256(verifier)): 43 characters.
std::string codeChallenge(std::string_view verifier);

std::string loopbackRedirectUri(int port);

struct AuthorizationRequest {
    std::string endpoint;
    std::string clientId;
    std::string redirectUri;
    std::string challenge;
    std::string state;
    std::string hostedDomain;
};
// The endpoint, "?" and the form-encoded parameters in their fixed order.
std::string authorizationUrl(const AuthorizationRequest& request);

// The pairs of a redirect's request target: the text after its first "?" up to a further "?".
FormPairs redirectQuery(std::string_view target);

} // namespace chronar
