/*
 * Takes the key and signature texts apart into fixed-length binary fields, matches algorithm and
 * key id, and only then reads the package to hash it. Two signatures are checked with the same
 * key: one over the hash, then one over the first signature's bytes followed by the trusted
 * comment. Each failed step ends in a refusal with its reason, and the comment is handed out only
 * after both checks have passed.
 */
#include "shell/update_signature.h"

#include <sodium.h>

#include <QByteArray>

#include <array>
#include <cstring>
#include <fstream>
#include <optional>
#include <vector>

namespace chronar {

namespace {

constexpr std::size_t kKeyIdBytes = 8;
constexpr const char* kTrustedPrefix = "trusted comment: ";
constexpr const char* kUntrustedPrefix = "untrusted comment:";

// Text that isn't strict base64 decodes to nothing, so the empty test covers bad input as well as
// empty input.
std::optional<std::string> decodeBase64(std::string_view text) {
    const QByteArray bytes =
        QByteArray::fromBase64Encoding(QByteArray(text.data(), static_cast<qsizetype>(text.size())),
                                       QByteArray::AbortOnBase64DecodingErrors)
            .decoded;
    if (bytes.isEmpty()) {
        return std::nullopt;
    }
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Accepts LF and CRLF endings. "a\r\nb\n" is cut into "a", "b" and an empty piece after the last
// newline, which the final loop drops. Empty lines in the middle stay and count, so a blank line
// inside a signature breaks its four-line form.
std::vector<std::string> lines(std::string_view text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string line(text.substr(start, end - start));
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        out.push_back(std::move(line));
        start = end + 1;
    }
    while (!out.empty() && out.back().empty()) {
        out.pop_back();
    }
    return out;
}

// The key's algorithm ("Ed"), id and 32 bytes.
struct PublicKey {
    std::string id;
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> key{};
};

// Comment and blank lines are skipped and the last remaining line wins. With none left, the empty
// line fails to decode and there is no key.
std::optional<PublicKey> readPublicKey(std::string_view text) {
    std::string line;
    for (const std::string& l : lines(text)) {
        if (!l.empty() && l.rfind(kUntrustedPrefix, 0) != 0) {
            line = l;
        }
    }
    const auto bytes = decodeBase64(line);
    // 2 bytes of algorithm, 8 of key id and 32 of key: exactly 42. The fixed offsets below rely on
    // this check.
    if (!bytes || bytes->size() != 2 + kKeyIdBytes + crypto_sign_PUBLICKEYBYTES ||
        bytes->compare(0, 2, "Ed") != 0) {
        return std::nullopt;
    }
    PublicKey key;
    key.id = bytes->substr(2, kKeyIdBytes);
    std::memcpy(key.key.data(), bytes->data() + 2 + kKeyIdBytes, key.key.size());
    return key;
}

std::optional<std::array<unsigned char, crypto_generichash_BYTES_MAX>>
hashFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    crypto_generichash_state state;
    // The digest length is an input of BLAKE2b itself, so it must be the same here and in the
    // final call; a shorter setting would give a different hash, not a prefix of this one.
    crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
    std::vector<char> buffer(1 << 16);
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        // The last read usually falls short and ends the loop, yet its bytes still count: 100000
        // bytes arrive as 65536 and then 34464.
        const std::streamsize got = in.gcount();
        if (got > 0) {
            crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(buffer.data()),
                                      static_cast<unsigned long long>(got));
        }
    }
    // Reaching the end of the file sets eof and fail but not bad, so this singles out a real read
    // error, which would otherwise pass as a shorter file.
    if (in.bad()) {
        return std::nullopt;
    }
    std::array<unsigned char, crypto_generichash_BYTES_MAX> hash{};
    crypto_generichash_final(&state, hash.data(), hash.size());
    return hash;
}

SignatureCheck refused(std::string reason) {
    return SignatureCheck{false, std::move(reason), {}};
}

} // namespace

SignatureCheck verifyPackageSignature(std::string_view publicKey, std::string_view signature,
                                      const std::filesystem::path& package) {
    if (sodium_init() < 0) {
        return refused("the signature library could not start");
    }
    const auto key = readPublicKey(publicKey);
    if (!key) {
        return refused("no valid update key is configured");
    }
    const std::vector<std::string> sig = lines(signature);
    if (sig.size() != 4 || sig[0].rfind(kUntrustedPrefix, 0) != 0 || sig[2].rfind(kTrustedPrefix, 0) != 0) {
        return refused("the signature is malformed");
    }
    const auto main = decodeBase64(sig[1]);
    const auto global = decodeBase64(sig[3]);
    // The first blob is 2 + 8 + 64 = 74 bytes, the second a bare signature of 64.
    if (!main || main->size() != 2 + kKeyIdBytes + crypto_sign_BYTES || !global ||
        global->size() != crypto_sign_BYTES) {
        return refused("the signature is malformed");
    }
    const std::string algorithm = main->substr(0, 2);
    // Case matters: the public key is tagged "Ed" either way, while in a signature "ED" means the
    // hash was signed.
    if (algorithm == "Ed") {
        return refused("the signature is of the legacy kind, over the raw package");
    }
    if (algorithm != "ED") {
        return refused("the signature's algorithm is unknown");
    }
    if (main->compare(2, kKeyIdBytes, key->id) != 0) {
        return refused("the package is signed with another key");
    }
    // Points into main's buffer, which has to stay alive and unchanged until the second check.
    const auto* signatureBytes = reinterpret_cast<const unsigned char*>(main->data() + 2 + kKeyIdBytes);
    const auto hash = hashFile(package);
    if (!hash) {
        return refused("the package can't be read");
    }
    if (crypto_sign_verify_detached(signatureBytes, hash->data(), hash->size(), key->key.data()) != 0) {
        return refused("the package does not match its signature");
    }
    const std::string trusted = sig[2].substr(std::strlen(kTrustedPrefix));
    // Covering the signature's 64 raw bytes as well as the text ties the comment to this package:
    // one copied from another signature file fails. The prefix, with its trailing space, is not
    // part of the signed text.
    std::string signedComment(reinterpret_cast<const char*>(signatureBytes), crypto_sign_BYTES);
    signedComment += trusted;
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(global->data()),
                                    reinterpret_cast<const unsigned char*>(signedComment.data()),
                                    signedComment.size(), key->key.data()) != 0) {
        return refused("the trusted comment does not match its signature");
    }
    return SignatureCheck{true, {}, trusted};
}

} // namespace chronar
