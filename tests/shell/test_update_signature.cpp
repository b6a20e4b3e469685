// The signature check of update packages against signatures made by the minisign command line.
#include "shell/update_signature.h"

#include "support/minisign.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using namespace chronar;

using namespace chronar::test;

// The cases in the table run against the same unchanged package, so the key and the signature text
// decide them; the package itself is altered only after the loop. `trusted` and `other` are two
// separate key pairs, and a machine without minisign skips the test instead of failing it.
TEST(UpdateSignature, OnlyAPackageSignedByTheTrustedKeyPasses) {
    if (!hasMinisign()) {
        GTEST_SKIP() << "no minisign";
    }
    QTemporaryDir tmp;
    const fs::path dir = tmp.path().toStdString();
    const MinisignKeys trusted = makeMinisignKeys(dir, "trusted");
    const MinisignKeys other = makeMinisignKeys(dir, "other");
    ASSERT_FALSE(trusted.publicKey.empty());
    ASSERT_FALSE(other.publicKey.empty());
    const fs::path package = dir / "chronar-2.3.0.tar.gz";
    writeFileText(package, std::string(300000, 'x') + "the package");
    const auto sign = [&](const MinisignKeys& keys, const std::string& sigName, QStringList extra = {}) {
        const std::string text =
            minisignSign(keys, package, dir / sigName, "chronar 2.3.0 linux x86_64", extra);
        EXPECT_FALSE(text.empty());
        return text;
    };
    const std::string good = sign(trusted, "good.minisig");
    const std::string byOther = sign(other, "other.minisig");
    const std::string legacy = sign(trusted, "legacy.minisig", {"-l"});
    std::string changedComment = good;
    // Both strings are 13 characters long, so the signature file keeps its layout and only the
    // version in the comment changes. The signature over the package still fits, which is why the
    // expected reason names the trusted comment and not the package.
    changedComment.replace(changedComment.find("chronar 2.3.0"), 13, "chronar 9.9.9");

    const std::string key = trusted.keyLine();
    struct Case {
        std::string name;
        std::string key;
        std::string signature;
        bool ok;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"good", key, good, true, ""},
        {"the whole key file also works", readFileText(trusted.publicKey), good, true, ""},
        {"another key", key, byOther, false, "the package is signed with another key"},
        {"changed trusted comment", key, changedComment, false,
         "the trusted comment does not match its signature"},
        {"malformed", key, "untrusted comment: x\nnot base64 at all\n", false, "the signature is malformed"},
        {"legacy kind", key, legacy, false, "the signature is of the legacy kind, over the raw package"},
        {"no key configured", "", good, false, "no valid update key is configured"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SignatureCheck check = verifyPackageSignature(c.key, c.signature, package);
        EXPECT_EQ(check.ok, c.ok) << check.reason;
        // The whole text is compared, and a passing case must leave the reason empty.
        EXPECT_EQ(check.reason, c.reason);
        if (c.ok) {
            EXPECT_EQ(check.trustedComment, "chronar 2.3.0 linux x86_64");
        }
    }

    // One byte changed in the package.
    writeFileText(package, std::string(300000, 'x') + "the packagE");
    // The package still has 300011 bytes, with the last one turned from 'e' to 'E'. The change
    // sits behind 300000 filler bytes, so a check that read only the beginning would let it
    // through.
    const SignatureCheck changed = verifyPackageSignature(key, good, package);
    EXPECT_FALSE(changed.ok);
    EXPECT_EQ(changed.reason, "the package does not match its signature");
    // A file that isn't there must come back as a refusal and not as an exception.
    EXPECT_FALSE(verifyPackageSignature(key, good, dir / "missing.tar.gz").ok);
}
