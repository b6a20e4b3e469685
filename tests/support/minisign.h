// Real minisign signatures for the updater's tests: keys and signatures made by the minisign
// command line (keys without a password).
#pragma once

#include <QProcess>
#include <QStringList>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace chronar::test {

// Runs the minisign command line to make key pairs and signatures at paths the caller gives, and
// reads the files back as text. Keys come first: signing takes the secret key's path from them,
// and the key line is read from the public one. A failed run shows as an empty result, and a file
// that can't be opened reads as an empty string, just like an empty file.
inline std::string readFileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void writeFileText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

inline bool hasMinisign() {
    // execute answers -2 when the program can't be started and -1 when it crashes, so whatever
    // exit code it gives counts as present.
    return QProcess::execute(QStringLiteral("minisign"), {"-v"}) >= 0;
}

inline bool runMinisign(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("minisign"), arguments);
    // Ends the program's standard input, so a prompt reading it meets end of file instead of
    // waiting out the 20 seconds.
    process.closeWriteChannel();
    return process.waitForFinished(20000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

struct MinisignKeys {
    std::filesystem::path publicKey;
    std::filesystem::path secretKey;

    // The base64 line of the public key file, as CHRONAR_UPDATER_PUBKEY holds it.
    std::string keyLine() const {
        std::istringstream lines(readFileText(publicKey));
        std::string line;
        std::string last;
        while (std::getline(lines, line)) {
            if (!line.empty()) {
                // The file has a comment line before the key, so the last line with text wins.
                last = line;
            }
        }
        return last;
    }
};

// Empty paths when minisign failed.
inline MinisignKeys makeMinisignKeys(const std::filesystem::path& dir, const std::string& name) {
    MinisignKeys keys{dir / (name + ".pub"), dir / (name + ".key")};
    if (!runMinisign({"-G", "-W", "-p", QString::fromStdString(keys.publicKey.string()), "-s",
                      QString::fromStdString(keys.secretKey.string())})) {
        return {};
    }
    return keys;
}

// The text of the signature of `file`; empty when minisign failed.
inline std::string minisignSign(const MinisignKeys& keys, const std::filesystem::path& file,
                                const std::filesystem::path& signature, const std::string& trustedComment,
                                const QStringList& extra = {}) {
    QStringList arguments = {"-S",
                             "-s",
                             QString::fromStdString(keys.secretKey.string()),
                             "-m",
                             QString::fromStdString(file.string()),
                             "-x",
                             QString::fromStdString(signature.string()),
                             "-t",
                             QString::fromStdString(trustedComment)};
    arguments += extra;
    // The file is read only after a zero exit code, so a signature left by an earlier run isn't
    // taken for this one's.
    return runMinisign(arguments) ? readFileText(signature) : std::string();
}

} // namespace chronar::test
