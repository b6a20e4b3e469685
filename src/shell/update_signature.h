// Checks that an update package is signed by the key the program trusts: a minisign signature
// (Ed25519 over the package's BLAKE2b-512 hash, with a global signature over the trusted comment),
// verified with libsodium. Signatures of the legacy kind, over the raw package, are refused: every
// package is signed the prehashed way.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace chronar {

struct SignatureCheck {
    bool ok = false;
    std::string reason;         // why the package is refused; empty when ok
    std::string trustedComment; // the signed comment, when ok
};

// `publicKey`: the base64 line of a minisign public key (the content of its .pub file also works).
// `signature`: the text of the .minisig file.
SignatureCheck verifyPackageSignature(std::string_view publicKey, std::string_view signature,
                                      const std::filesystem::path& package);

} // namespace chronar
