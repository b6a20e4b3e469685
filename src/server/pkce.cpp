/*
 * Builds and reads the texts of an OAuth sign-in in the browser. randomValue supplies the verifier
 * and the state; codeChallenge hashes the verifier, and authorizationUrl carries that hash and the
 * state, but not the verifier itself. redirectQuery later splits the request that comes back to
 * the loop-back address, so that the caller can compare the state.
 */
#include "server/pkce.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QRandomGenerator>

#include <vector>

namespace chronar {

std::string base64Url(std::string_view bytes) {
    const QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
    return data.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals).toStdString();
}

std::string randomValue(std::size_t bytes) {
    // Rounded up to whole 32-bit words: 5 bytes need (5 + 3) / 4 = 2 words, of which the last 3
    // bytes stay unused.
    std::vector<quint32> words((bytes + 3) / 4);
    QRandomGenerator::system()->fillRange(words.data(), static_cast<qsizetype>(words.size()));
    return base64Url(std::string_view(reinterpret_cast<const char*>(words.data()), bytes));
}

std::string codeChallenge(std::string_view verifier) {
    const QByteArray digest = QCryptographicHash::hash(
        QByteArray(verifier.data(), static_cast<qsizetype>(verifier.size())), QCryptographicHash::Sha256);
    return base64Url(std::string_view(digest.constData(), static_cast<std::size_t>(digest.size())));
}

std::string loopbackRedirectUri(int port) {
    return "http://127.0.0.1:" + std::to_string(port) + "/callback";
}

std::string authorizationUrl(const AuthorizationRequest& r) {
    // Google gives a refresh token for offline access; asking for consent makes it give one again
    // to an account that has agreed before.
    const FormPairs query = {
        {"client_id", r.clientId}, {"redirect_uri", r.redirectUri}, {"response_type", "code"},
        {"scope", kOauthScope},    {"code_challenge", r.challenge}, {"code_challenge_method", "S256"},
        {"state", r.state},        {"access_type", "offline"},      {"prompt", "select_account consent"},
        {"hd", r.hostedDomain},
    };
    return r.endpoint + "?" + formEncode(query);
}

FormPairs redirectQuery(std::string_view target) {
    const std::size_t first = target.find('?');
    if (first == std::string_view::npos) {
        return {};
    }
    std::string_view query = target.substr(first + 1);
    // "/callback?a=1?b=2" is read as a=1.
    if (const std::size_t second = query.find('?'); second != std::string_view::npos) {
        query = query.substr(0, second);
    }
    return formDecode(query);
}

} // namespace chronar
