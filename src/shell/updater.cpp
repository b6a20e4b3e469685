/*
 * Asks for a newer release, then fetches it, tests it and switches the installation to it, as
 * coroutines over Qt's network and process classes. `check` turns the server's JSON answer into an
 * UpdateInfo, which `downloadAndInstall` takes. That one keeps a strict order: download to a
 * hidden file, signature, unpacking into a hidden folder, trial run of the new program, rename to
 * the version's name, switch of the link, clean-up. Both first probe whether the program runs from
 * the folder that `current` points to. Problems that stop the work travel as UpdateFailure.
 */
#include "shell/updater.h"

#include "core/json.h"
#include "core/log.h"
#include "core/network_answer.h"
#include "shell/config.h"
#include "shell/update_signature.h"
#include "shell/update_unpack.h"

#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroProcess>
#include <QFile>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QSysInfo>
#include <QUrl>

#include <algorithm>
#include <memory>
#include <random>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace chronar {

namespace {

// Has no leading digit, so `parseVersion` refuses it and no version folder can take this name.
constexpr const char* kCurrentLink = "current";
// Leftovers of an interrupted update start with these (hidden, never a version).
constexpr const char* kDownloadPrefix = ".download-";
// The new tree while it is unpacked and tried out, before it gets its version's name.
constexpr const char* kPartialPrefix = ".partial-";
// The new link before it is renamed over `current`.
constexpr const char* kLinkPrefix = ".current-";
// An existing folder of the version being installed, moved out of the way.
constexpr const char* kAsidePrefix = ".aside-";

// The scheme alone is not enough: an address without a host is refused too.
bool isHttps(const std::string& url) {
    const QUrl parsed(QString::fromStdString(url));
    return parsed.isValid() && parsed.scheme().compare(QStringLiteral("https"), Qt::CaseInsensitive) == 0 &&
           !parsed.host().isEmpty();
}

// Ten characters out of 36 give about 3.7e15 names, so callers use the result without looking for
// an existing file. The generator is seeded once and shared by all calls without a lock, so calls
// must not overlap on different threads.
std::string uniqueSuffix() {
    static std::mt19937_64 random{std::random_device{}()};
    static const char* digits = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string suffix;
    for (int i = 0; i < 10; ++i) {
        suffix += digits[random() % 36];
    }
    return suffix;
}

// Lets the base address be configured with or without a final slash: `checkUrl` adds its path with
// a leading one, and "host//" becomes "host".
std::string trimSlashes(std::string url) {
    while (!url.empty() && url.back() == '/') {
        url.pop_back();
    }
    return url;
}

// Removes a file or a tree; failures stay quiet (a leftover is removed by the next update).
void removeQuietly(const fs::path& path) {
    // A path that doesn't exist is no error here, and a symbolic link is removed itself, not what
    // it points to.
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

// Searching backwards from position 0 can match only at the start, so the rest of the text isn't
// scanned.
bool startsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

UpdateInfo readAnswer(const QByteArray& body) {
    // The last argument turns parse exceptions off: broken JSON comes back as a discarded value
    // and is reported below as an UpdateFailure.
    const Json json = Json::parse(body.constBegin(), body.constEnd(), nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        throw UpdateFailure("server aktualizací poslal nečitelnou odpověď",
                            "the answer is not a JSON object");
    }
    UpdateInfo info;
    // Pairs each required member with its key, so an absent and an empty text end in the same
    // failure, whose detail names the key.
    for (auto [field, key] : {std::pair{&info.version, "version"}, std::pair{&info.url, "url"},
                              std::pair{&info.signature, "signature"}}) {
        const std::optional<std::string> text = textField(json, key);
        if (!text || text->empty()) {
            throw UpdateFailure("server aktualizací poslal nečitelnou odpověď",
                                std::string("no text \"") + key + "\" in the answer");
        }
        *field = *text;
    }
    info.notes = textOr(json, "notes");
    info.pubDate = textOr(json, "pub_date");
    return info;
}

} // namespace

// Reads a run of digits, goes on after each dot, and takes what is left as the label. "2.3.0-rc.1"
// gives numbers {2, 3, 0} and label "rc.1". With no slash and no leading dot possible, the
// accepted text can be used directly as a folder name.
std::optional<Version> parseVersion(const std::string& text) {
    Version version;
    std::size_t i = 0;
    while (true) {
        const std::size_t start = i;
        std::uint64_t number = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            // Nine digits at most, so a number stays below 1,000,000,000 and the sum can't
            // overflow.
            if (i - start >= 9) {
                return std::nullopt;
            }
            number = number * 10 + static_cast<std::uint64_t>(text[i] - '0');
            ++i;
        }
        // No digit where a number must start: an empty text, "2..1" or a final dot as in "2.2.".
        if (i == start) {
            return std::nullopt;
        }
        version.numbers.push_back(number);
        if (i < text.size() && text[i] == '.') {
            ++i;
            continue;
        }
        break;
    }
    if (i < text.size()) {
        // The limit of 64 includes the dash, so a label has 1 to 63 characters.
        if (text[i] != '-' || i + 1 == text.size() || text.size() - i > 64) {
            return std::nullopt;
        }
        version.preRelease = text.substr(i + 1);
        const bool plain = std::all_of(version.preRelease.begin(), version.preRelease.end(), [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.';
        });
        if (!plain || version.preRelease.front() == '.' || version.preRelease.back() == '.') {
            return std::nullopt;
        }
    }
    return version;
}

// Numbers decide first, from left to right and by value: 2.10 is newer than 2.9. Labels count only
// when all the numbers agree.
int compareVersions(const Version& a, const Version& b) {
    const std::size_t n = std::max(a.numbers.size(), b.numbers.size());
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t x = i < a.numbers.size() ? a.numbers[i] : 0;
        const std::uint64_t y = i < b.numbers.size() ? b.numbers[i] : 0;
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    if (a.preRelease == b.preRelease) {
        return 0;
    }
    // A pre-release comes before the version itself.
    if (a.preRelease.empty()) {
        // For example, 2.3.0 against 2.3.0-rc.1 gives 1.
        return 1;
    }
    if (b.preRelease.empty()) {
        return -1;
    }
    return a.preRelease < b.preRelease ? -1 : 1;
}

InstallProbe probeInstallation(const fs::path& program) {
    std::error_code error;
    const fs::path resolved = fs::canonical(program, error);
    if (error) {
        return {std::nullopt, "the program's own path can't be read: " + error.message()};
    }
    // Two levels up from the program: <root>/2.2.0/bin/chronar gives <root>/2.2.0, and its parent
    // is the root.
    const fs::path running = resolved.parent_path().parent_path();
    const fs::path root = running.parent_path();
    const fs::path link = root / kCurrentLink;
    // `current` must be a link and lead to the very folder this program runs from. A program
    // started from another version's folder therefore gets no place, even inside a proper root.
    if (!fs::is_symlink(fs::symlink_status(link, error)) || fs::canonical(link, error) != running || error) {
        return {std::nullopt, "not a per-user installation (no \"current\" link to " + running.string() +
                                  "): its package manager updates it"};
    }
    // Updating creates, renames and removes entries directly in the root, which needs write access
    // to that folder itself.
    if (::access(root.c_str(), W_OK) != 0) {
        return {std::nullopt, "the installation folder " + root.string() +
                                  " is not writable: its package manager updates it"};
    }
    return {InstallPlace{root, running, resolved.lexically_relative(running)}, {}};
}

// Qt's names differ from the server's for these two; other names pass unchanged, such as "x86_64".
std::string updateArchitecture() {
    const QString arch = QSysInfo::buildCpuArchitecture();
    if (arch == QLatin1String("arm64")) {
        return "aarch64";
    }
    if (arch == QLatin1String("i386")) {
        return "i686";
    }
    return arch.toStdString();
}

Updater::Updater(Options options, QObject* parent) : QObject(parent), options_(std::move(options)) {
    // Insecure transport is never allowed, redirects included.
    network_.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

std::string Updater::checkUrl() const {
    return trimSlashes(options_.apiBaseUrl) + "/api/chronar/update/" + options_.target + "/" + options_.arch +
           "/" + options_.currentVersion;
}

// Probes anew on each call, as the link can change while the program runs. Once
// `downloadAndInstall` has switched `current`, it no longer resolves to the running folder, so
// this process gets no place from then on.
std::optional<InstallPlace> Updater::updatablePlace() {
    InstallProbe probe = probeInstallation(options_.program);
    if (!probe.place && !reasonLogged_) {
        reasonLogged_ = true;
        log::shell.info("updates: none offered here: {}", probe.reason);
    }
    return probe.place;
}

QCoro::Task<std::optional<UpdateInfo>> Updater::check(Headers headers, std::chrono::milliseconds timeout) {
    if (options_.apiBaseUrl.empty() || !updatablePlace()) {
        co_return std::nullopt;
    }
    const std::string url = checkUrl();
    if (!isHttps(url)) {
        throw UpdateFailure("adresa aktualizací nepoužívá HTTPS", url);
    }
    const std::optional<Version> current = parseVersion(options_.currentVersion);
    if (!current) {
        throw UpdateFailure("verzi programu nelze přečíst", options_.currentVersion);
    }
    QNetworkRequest request{QUrl(QString::fromStdString(url))};
    for (const auto& [name, value] : headers) {
        request.setRawHeader(name, value);
    }
    // Limits the time without any transferred data, not the length of the whole request.
    request.setTransferTimeout(static_cast<int>(timeout.count()));
    ReplyPtr reply(network_.get(request));
    co_await reply.get();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Without a status no HTTP answer arrived at all. An error status such as 500 does have one
    // and is handled further down, with the start of its body as the detail.
    if (!status.isValid()) {
        throw UpdateFailure("server aktualizací neodpověděl", reply->errorString().toStdString());
    }
    // 204 No Content is the server's way to say that there is nothing newer.
    if (status.toInt() == 204) {
        co_return std::nullopt;
    }
    if (status.toInt() != 200) {
        throw UpdateFailure("server aktualizací odpověděl chybou " + std::to_string(status.toInt()),
                            reply->readAll().left(200).toStdString());
    }
    UpdateInfo info = readAnswer(reply->readAll());
    const std::optional<Version> offered = parseVersion(info.version);
    if (!offered) {
        throw UpdateFailure("server aktualizací nabízí neplatnou verzi", info.version);
    }
    // The server's offer is not taken at its word: the same version (2.2 for a running 2.2.0) or
    // an older one counts as no update.
    if (compareVersions(*offered, *current) <= 0) {
        co_return std::nullopt;
    }
    co_return info;
}

// Takes `update` by value, so the coroutine's own copy lives across the awaits and `download` can
// borrow it by reference.
QCoro::Task<fs::path> Updater::downloadAndInstall(UpdateInfo update) {
    const std::optional<InstallPlace> place = updatablePlace();
    if (!place) {
        throw UpdateFailure("tuto instalaci aktualizuje správce balíčků",
                            probeInstallation(options_.program).reason);
    }
    // Checked here again because the text becomes a folder name under the root and the target of
    // the link.
    const std::optional<Version> version = parseVersion(update.version);
    if (!version) {
        throw UpdateFailure("server aktualizací nabízí neplatnou verzi", update.version);
    }
    if (options_.publicKey.empty()) {
        throw UpdateFailure("není nastaven klíč, kterým musí být aktualizace podepsány");
    }
    if (!isHttps(update.url)) {
        throw UpdateFailure("balíček se nestahuje přes HTTPS", update.url);
    }
    const fs::path package = co_await download(update, *place);
    // Removes the package on each way out from here, success included. A failure inside `download`
    // comes before this guard exists, so that method removes its own file.
    struct RemoveLater {
        fs::path path;
        ~RemoveLater() { removeQuietly(path); }
    } removePackage{package};

    // Must come before unpacking and the trial run: until the signature holds, the package's
    // content is neither unpacked nor started.
    const SignatureCheck signature = verifyPackageSignature(options_.publicKey, update.signature, package);
    if (!signature.ok) {
        throw UpdateFailure("podpis balíčku neplatí", signature.reason);
    }
    // Lies in the root, beside its final place, so that the later rename stays a plain change of
    // name. The name must be unused, as `unpackPackage` makes the folder itself.
    const fs::path partial = place->root / (kPartialPrefix + uniqueSuffix());
    const UnpackResult unpacked = unpackPackage(package, partial);
    if (!unpacked.ok) {
        throw UpdateFailure("balíček nelze rozbalit", unpacked.reason);
    }
    try {
        co_await checkNewProgram(partial / place->programInTree, update.version);
    } catch (...) {
        // From here on the unpacked tree belongs to this method, and each later failure has to
        // remove it as well.
        removeQuietly(partial);
        throw;
    }
    std::error_code error;
    const fs::path target = place->root / update.version;
    // An earlier attempt at this version (never the running one: it is newer) makes room.
    if (fs::exists(fs::symlink_status(target, error))) {
        // A rename can't replace a folder that has content, so the old one is moved away first and
        // deleted under its hidden name.
        const fs::path aside = place->root / (kAsidePrefix + uniqueSuffix());
        fs::rename(target, aside, error);
        if (error) {
            removeQuietly(partial);
            throw UpdateFailure("novou verzi nelze nainstalovat",
                                "can't move " + target.string() + " aside: " + error.message());
        }
        removeQuietly(aside);
    }
    fs::rename(partial, target, error);
    if (error) {
        removeQuietly(partial);
        throw UpdateFailure("novou verzi nelze nainstalovat",
                            "can't rename into " + target.string() + ": " + error.message());
    }
    // The switch: a new link renamed over the old one, so `current` is never missing.
    const fs::path link = place->root / (kLinkPrefix + uniqueSuffix());
    // The link holds just the version's name, relative to the root, for example "2.3.0".
    fs::create_symlink(update.version, link, error);
    if (!error) {
        fs::rename(link, place->root / kCurrentLink, error);
    }
    if (error) {
        removeQuietly(link);
        // Nothing points to the new folder yet, so it can go; `current` still leads to the running
        // version.
        removeQuietly(target);
        throw UpdateFailure("novou verzi nelze nainstalovat", "can't switch \"current\": " + error.message());
    }
    ::sync();
    // The versions before the running one, and leftovers of interrupted updates, go now.
    const std::string runningName = place->running.filename().string();
    // With 2.2.0 running and 2.3.0 just installed, 2.1.0 goes and both of those stay. Names that
    // are neither a version nor one of the hidden prefixes are left alone.
    for (const auto& entry : fs::directory_iterator(place->root, error)) {
        const std::string name = entry.path().filename().string();
        if (name == runningName || name == update.version || name == kCurrentLink) {
            continue;
        }
        if (parseVersion(name) || startsWith(name, kDownloadPrefix) || startsWith(name, kPartialPrefix) ||
            startsWith(name, kLinkPrefix) || startsWith(name, kAsidePrefix)) {
            removeQuietly(entry.path());
        }
    }
    log::shell.info("updates: version {} installed in {}", update.version, target.string());
    // Goes through the version's own folder, not through `current`.
    co_return target / place->programInTree;
}

// Both references must outlive the awaits; `downloadAndInstall` keeps the objects in its own frame
// while it waits.
QCoro::Task<fs::path> Updater::download(const UpdateInfo& update, const InstallPlace& place) {
    const fs::path path = place.root / (kDownloadPrefix + uniqueSuffix());
    auto file = std::make_shared<QFile>(QString::fromStdString(path.string()));
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        throw UpdateFailure("balíček nelze uložit", file->errorString().toStdString());
    }
    QNetworkRequest request{QUrl(QString::fromStdString(update.url))};
    request.setTransferTimeout(static_cast<int>(options_.downloadStallTimeout.count()));
    ReplyPtr reply(network_.get(request));
    struct Progress {
        std::int64_t received = 0;
        bool tooLarge = false;
        bool writeFailed = false;
    };
    auto progress = std::make_shared<Progress>();
    const std::int64_t limit = options_.maxPackageBytes;
    QNetworkReply* raw = reply.get();
    // Refuses on the announced length, before the body is fetched. The header may be missing or
    // wrong, so the received bytes are counted as well.
    const auto refuse = [raw, progress, limit] {
        const QVariant length = raw->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > limit) {
            progress->tooLarge = true;
            raw->abort();
        }
    };
    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, refuse);
    // Writes each chunk as it comes, so the package never has to fit in memory. The flag is set
    // before abort(), which finishes the reply and lets the await below go on.
    QObject::connect(raw, &QNetworkReply::readyRead, raw, [raw, file, progress, limit] {
        if (progress->tooLarge || progress->writeFailed) {
            return;
        }
        const QByteArray chunk = raw->readAll();
        progress->received += chunk.size();
        if (progress->received > limit) {
            progress->tooLarge = true;
            raw->abort();
            return;
        }
        if (file->write(chunk) != chunk.size()) {
            progress->writeFailed = true;
            raw->abort();
        }
    });
    co_await reply.get();
    // Closes and deletes the partial file and hands back the exception for the caller to throw.
    // The detail is read from the file or reply beforehand, as an argument.
    const auto fail = [&](const std::string& message, const std::string& detail) {
        file->close();
        removeQuietly(path);
        return UpdateFailure(message, detail);
    };
    const std::string tooLarge =
        "balíček je větší než povolených " + std::to_string((limit + (1 << 20) - 1) >> 20) + " MB";
    // The flags come before the reply's own error: an abort made here also shows up as a network
    // error and would hide the real reason.
    if (progress->tooLarge) {
        throw fail(tooLarge, update.url);
    }
    if (progress->writeFailed) {
        throw fail("balíček nelze uložit", file->errorString().toStdString());
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A connection cut in the middle of the body can have status 200 and still an error, so both
    // are looked at.
    if (!status.isValid() || reply->error() != QNetworkReply::NoError) {
        throw fail("balíček se nepodařilo stáhnout", reply->errorString().toStdString());
    }
    if (status.toInt() != 200) {
        throw fail("balíček se nepodařilo stáhnout", "HTTP " + std::to_string(status.toInt()));
    }
    // Picks up what arrived after the last readyRead; it counts towards the limit too.
    const QByteArray rest = reply->readAll();
    progress->received += rest.size();
    if (progress->received > limit) {
        throw fail("balíček je větší než povolených " + std::to_string(limit / (1024 * 1024)) + " MB",
                   update.url);
    }
    // QFile buffers its writes, so a full disk may show only at the flush.
    if (file->write(rest) != rest.size() || !file->flush()) {
        throw fail("balíček nelze uložit", file->errorString().toStdString());
    }
    file->close();
    co_return path;
}

QCoro::Task<void> Updater::checkNewProgram(fs::path program, std::string version) {
    if (::access(program.c_str(), X_OK) != 0) {
        throw UpdateFailure("balíček neobsahuje program", program.string() + " is missing or not executable");
    }
    // The new program must run here and say which version it is (it answers before it opens
    // anything, so the running one is not disturbed).
    QProcess process;
    process.setProgram(QString::fromStdString(program.string()));
    process.setArguments({QStringLiteral("--version")});
    process.start();
    auto wrapped = qCoro(process);
    const bool started = co_await wrapped.waitForStarted(std::chrono::seconds(10));
    // Not awaited when the start failed. Together the two waits take at most 30 seconds.
    const bool finished = started && co_await wrapped.waitForFinished(std::chrono::seconds(20));
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        process.kill();
        throw UpdateFailure("nová verze se nespustila",
                            process.errorString().toStdString() + " " +
                                process.readAllStandardError().left(300).toStdString());
    }
    // Trimming drops the line end that the program prints after its version.
    const std::string said = process.readAllStandardOutput().trimmed().toStdString();
    const std::string expected = std::string(kProductName) + " " + version;
    // Compared as text, not with `compareVersions`: a program that says 2.3.0 is refused when the
    // server offered "2.3".
    if (said != expected) {
        throw UpdateFailure("balíček obsahuje jinou verzi, než server nabízí",
                            "the new program says \"" + said + "\", expected \"" + expected + "\"");
    }
}

} // namespace chronar
