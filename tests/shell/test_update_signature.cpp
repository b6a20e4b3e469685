// The signature check of update packages against signatures made by the minisign command line.
#include "shell/update_signature.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using namespace chronar;

namespace {

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

bool minisign(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("minisign"), arguments);
    process.closeWriteChannel();
    return process.waitForFinished(20000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

struct Keys {
    fs::path publicKey;
    fs::path secretKey;
};

Keys makeKeys(const fs::path& dir, const std::string& name) {
    Keys keys{dir / (name + ".pub"), dir / (name + ".key")};
    EXPECT_TRUE(minisign({"-G", "-W", "-p", QString::fromStdString(keys.publicKey.string()), "-s",
                          QString::fromStdString(keys.secretKey.string())}));
    return keys;
}

// The base64 line of a public key file, as CHRONAR_UPDATER_PUBKEY holds it.
std::string keyLine(const fs::path& publicKey) {
    std::istringstream lines(readText(publicKey));
    std::string line;
    std::string last;
    while (std::getline(lines, line)) {
        if (!line.empty()) {
            last = line;
        }
    }
    return last;
}

} // namespace

TEST(UpdateSignature, OnlyAPackageSignedByTheTrustedKeyPasses) {
    if (QProcess::execute(QStringLiteral("minisign"), {"-v"}) < 0) {
        GTEST_SKIP() << "no minisign";
    }
    QTemporaryDir tmp;
    const fs::path dir = tmp.path().toStdString();
    const Keys trusted = makeKeys(dir, "trusted");
    const Keys other = makeKeys(dir, "other");
    const fs::path package = dir / "chronar-2.3.0.tar.gz";
    writeText(package, std::string(300000, 'x') + "the package");
    const auto sign = [&](const Keys& keys, const std::string& sigName, QStringList extra = {}) {
        const fs::path sig = dir / sigName;
        QStringList args = {"-S",
                            "-s",
                            QString::fromStdString(keys.secretKey.string()),
                            "-m",
                            QString::fromStdString(package.string()),
                            "-x",
                            QString::fromStdString(sig.string()),
                            "-t",
                            "chronar 2.3.0 linux x86_64"};
        args += extra;
        EXPECT_TRUE(minisign(args));
        return readText(sig);
    };
    const std::string good = sign(trusted, "good.minisig");
    const std::string byOther = sign(other, "other.minisig");
    const std::string legacy = sign(trusted, "legacy.minisig", {"-l"});
    std::string changedComment = good;
    changedComment.replace(changedComment.find("chronar 2.3.0"), 13, "chronar 9.9.9");

    const std::string key = keyLine(trusted.publicKey);
    struct Case {
        std::string name;
        std::string key;
        std::string signature;
        bool ok;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"good", key, good, true, ""},
        {"the whole key file also works", readText(trusted.publicKey), good, true, ""},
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
        EXPECT_EQ(check.reason, c.reason);
        if (c.ok) {
            EXPECT_EQ(check.trustedComment, "chronar 2.3.0 linux x86_64");
        }
    }

    // One byte changed in the package.
    writeText(package, std::string(300000, 'x') + "the packagE");
    const SignatureCheck changed = verifyPackageSignature(key, good, package);
    EXPECT_FALSE(changed.ok);
    EXPECT_EQ(changed.reason, "the package does not match its signature");
    EXPECT_FALSE(verifyPackageSignature(key, good, dir / "missing.tar.gz").ok);
}
