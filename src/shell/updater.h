// The updater: asks the company server whether a newer version exists, and downloads, verifies
// and installs it beside the running one.
//
// Only a per-user installation updates itself:
//   <root>/<version>/bin/chronar   the installed tree of each version
//   <root>/current -> <version>    the one that starts
// A new version is unpacked into <root>/<new version>, checked (its program must run and say that
// version), and `current` is switched to it in one rename. The version that ran before stays
// until the next successful update, so a start that fails can go back to it. Any other place (the
// Debian package under /usr, a build folder) is updated by whoever put it there: the check answers
// that there is no update and says why in the log, once.
#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>

#include <QCoro/QCoroTask>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace chronar {

struct UpdateInfo {
    std::string version;
    std::string url;       // where the package is (HTTPS)
    std::string signature; // the text of the package's minisign signature
    std::string notes;
    std::string pubDate;
};

// A failed check, download or installation. `what()` is the message for the user (Czech, to
// follow "Aktualizace selhala: "); `detail()` is what the log adds to it.
class UpdateFailure : public std::runtime_error {
public:
    explicit UpdateFailure(const std::string& message, std::string detail = {})
        : std::runtime_error(message), detail_(std::move(detail)) {}
    const std::string& detail() const { return detail_; }

private:
    std::string detail_;
};

// Version texts: numbers separated by dots ("2.2.0"), optionally followed by "-" and a
// pre-release label of letters, digits and dots ("2.3.0-rc.1"), which comes before the plain
// version. Nothing else is a version (a version names a folder, so it is never a path).
struct Version {
    std::vector<std::uint64_t> numbers;
    std::string preRelease;
};
std::optional<Version> parseVersion(const std::string& text);
// <0, 0, >0 like strcmp; missing numbers count as 0 ("2.2" == "2.2.0").
int compareVersions(const Version& a, const Version& b);

// Where the running program is installed, when it is a per-user installation it may update.
struct InstallPlace {
    std::filesystem::path root;          // holds the version folders and `current`
    std::filesystem::path running;       // the running version's folder
    std::filesystem::path programInTree; // the program within a version's folder ("bin/chronar")
};
struct InstallProbe {
    std::optional<InstallPlace> place;
    std::string reason; // why this installation doesn't update itself
};
// `program`: the running executable, links resolved.
InstallProbe probeInstallation(const std::filesystem::path& program);

// "x86_64", "aarch64", … as the update server names them.
std::string updateArchitecture();

class Updater : public QObject {
    Q_OBJECT
public:
    static constexpr std::int64_t kDefaultMaxPackageBytes = 512LL * 1024 * 1024;

    struct Options {
        std::string apiBaseUrl;        // the company server; the endpoint is below it
        std::string publicKey;         // minisign public key (base64)
        std::string currentVersion;    // what the check compares with
        std::filesystem::path program; // the running executable
        std::string target = "linux";
        std::string arch = updateArchitecture();
        std::int64_t maxPackageBytes = kDefaultMaxPackageBytes;
        std::chrono::milliseconds downloadStallTimeout{60000};
    };
    using Headers = std::vector<std::pair<QByteArray, QByteArray>>;

    explicit Updater(Options options, QObject* parent = nullptr);

    const Options& options() const { return options_; }

    // The endpoint asked for this program.
    std::string checkUrl() const;

    // A newer version, or none (also when this installation doesn't update itself). Throws
    // UpdateFailure when the server can't be asked or its answer can't be read.
    QCoro::Task<std::optional<UpdateInfo>> check(Headers headers, std::chrono::milliseconds timeout);

    // Downloads the package, verifies its signature, installs it beside the running version and
    // makes it the current one. Gives the new program to start. Throws UpdateFailure; nothing of a
    // refused package stays behind and the running version stays current.
    QCoro::Task<std::filesystem::path> downloadAndInstall(UpdateInfo update);

private:
    std::optional<InstallPlace> updatablePlace();
    QCoro::Task<std::filesystem::path> download(const UpdateInfo& update, const InstallPlace& place);
    QCoro::Task<void> checkNewProgram(std::filesystem::path program, std::string version);

    Options options_;
    QNetworkAccessManager network_;
    bool reasonLogged_ = false;
};

} // namespace chronar
