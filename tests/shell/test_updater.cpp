// The updater against a fake update server speaking HTTPS with a self-signed certificate, and
// installations made in a temporary folder: the check's answers, and installing signed packages.
#include "shell/updater.h"

#include "core/json.h"

#include "support/fake_http.h"
#include "support/minisign.h"
#include "support/qt_wait.h"

#include <QProcess>
#include <QSslConfiguration>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace fs = std::filesystem;
using namespace chronar;
using namespace chronar::test;
using namespace std::chrono_literals;

namespace {

// A version's installed tree: its program only says which version it is.
void writeTree(const fs::path& folder, const std::string& version) {
    fs::create_directories(folder / "bin");
    const fs::path program = folder / "bin" / "chronar";
    writeFileText(program, "#!/bin/sh\necho \"Chronar " + version + "\"\n");
    // A script needs the execute bit to be started by its path. package() archives this tree with
    // tar, which records the mode, so the bit travels in the package too.
    fs::permissions(program, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    fs::create_directories(folder / "share" / "applications");
    writeFileText(folder / "share" / "applications" / "cz.chronar.app.desktop", "[Desktop Entry]\n");
}

// Looks one level deep and includes dot files such as .download-old. A set makes the comparison
// independent of the order in which the folder is read.
std::set<std::string> entries(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// Each test gets its own HTTPS server and its own installation of version 2.2.0 with a `current`
// link, all under one temporary folder. The one thing shared beyond the test is Qt's default TLS
// configuration, which is changed in SetUp and put back in TearDown.
class UpdaterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        dir = tmp.path().toStdString();
        // The identity comes first: the server is started with it, and its certificate is what the
        // TLS configuration below has to trust.
        tls = makeSelfSignedIdentity(dir.string());
        server = std::make_unique<ScriptedHttpServer>(tls);
        // The program's test builds trust the fake's certificate the same way.
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        // The copy is taken before the certificate is added; it is what TearDown restores and what
        // a test uses to get a client that doesn't trust the server.
        savedConfiguration = configuration;
        configuration.addCaCertificate(tls.certificate);
        QSslConfiguration::setDefaultConfiguration(configuration);

        root = dir / "home" / "lib" / "chronar";
        writeTree(root / "2.2.0", "2.2.0");
        // The link's target is relative and read from `root`, so the tests can compare
        // read_symlink with a bare version name.
        fs::create_directory_symlink("2.2.0", root / "current");
    }
    // The default configuration belongs to the whole process, so without this later tests would go
    // on trusting this test's certificate.
    void TearDown() override { QSslConfiguration::setDefaultConfiguration(savedConfiguration); }

    // Built anew at each call, so it takes up whatever `keys` holds by then. Tests change single
    // fields of the returned copy.
    Updater::Options options() const {
        Updater::Options o;
        // The base address ends with a slash here, and the expected request path still has a
        // single one, so joining the two must not double it.
        o.apiBaseUrl = server->baseUrl() + "/";
        // UpdaterTest itself makes no keys, and then there is no key file to read a line from; the
        // updater gets an empty key.
        o.publicKey = keys.publicKey.empty() ? std::string() : keys.keyLine();
        o.currentVersion = "2.2.0";
        // Named through the `current` link, as opposed to the version's own folder, so finding the
        // running version means resolving the link.
        o.program = root / "current" / "bin" / "chronar";
        o.arch = "x86_64";
        return o;
    }

    // The signature goes through Json because minisign's text has several lines, which must be
    // escaped inside a JSON string. The version and the address are pasted in as they are, so they
    // must hold no quotes or backslashes.
    static HttpResponse offer(const std::string& version, const std::string& url = "https://127.0.0.1:1/p",
                              const std::string& signature = "sig") {
        return HttpResponse::json(200, R"({"version":")" + version + R"(","url":")" + url +
                                           R"(","signature":)" + Json(signature).dump() +
                                           R"(,"notes":"Opravy","pub_date":"2026-12-01T10:00:00Z"})");
    }

    // Declared first and therefore destroyed last: the folder is removed after the server that was
    // set up from files in it is gone.
    QTemporaryDir tmp;
    fs::path dir;
    TlsIdentity tls;
    std::unique_ptr<ScriptedHttpServer> server;
    QSslConfiguration savedConfiguration;
    fs::path root;
    // Empty in plain UpdaterTest tests; UpdaterInstallTest fills it in its SetUp, before the test
    // asks for options().
    MinisignKeys keys;
};

} // namespace

// The pairs are picked where comparing text would go wrong: 2.10.0 is above 2.9.9 although '1'
// sorts before '9', a missing part counts as zero (2.2 equals 2.2.0), and a pre-release comes
// before its release but after any lower version.
TEST(UpdaterVersions, CompareAsNumbersAndRefuseAnythingElse) {
    struct Case {
        std::string a, b;
        int order;
    };
    for (const Case& c : std::vector<Case>{{"2.2.0", "2.2.0", 0},
                                           {"2.2", "2.2.0", 0},
                                           {"2.10.0", "2.9.9", 1},
                                           {"2.2.1", "2.3", -1},
                                           {"3.0.0-rc.1", "3.0.0", -1},
                                           {"3.0.0-rc.2", "3.0.0-rc.1", 1},
                                           {"3.0.0-rc.1", "2.9.0", 1}}) {
        SCOPED_TRACE(c.a + " vs " + c.b);
        const auto a = parseVersion(c.a);
        const auto b = parseVersion(c.b);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(compareVersions(*a, *b), c.order);
        // Swapping the sides must give the exact opposite, so the result is one of -1, 0 and 1 and
        // not just any number with the right sign.
        EXPECT_EQ(compareVersions(*b, *a), -c.order);
    }
    // A version names a folder: nothing that could be a path or an option is one.
    for (const std::string bad : {"", "v2.3.0", "2..3", "2.3.", "../../bin", "2.3.0/..", "2.3.0-",
                                  "2.3.0-a/b", "2.3.0 ", "-2.3", "2.3.0-.x", "12345678901.0"}) {
        // Besides paths and options, the list holds empty parts (2..3, 2.3., 2.3.0-, 2.3.0-.x), a
        // trailing space, a leading v and a number of eleven digits, which doesn't fit in 32 bits.
        EXPECT_FALSE(parseVersion(bad)) << bad;
    }
}

TEST_F(UpdaterTest, TheCheckAsksTheEndpointWithTheHeadersAndReadsItsAnswer) {
    struct Case {
        std::string name;
        HttpResponse answer;
        std::optional<std::string> found; // the version found; nullopt: none
        std::string failure;              // the failure's message; empty: none
    };
    HttpResponse slow = HttpResponse::empty(204);
    // The answer takes 3000 ms while the check below allows 500 ms, so the time-out is certain to
    // come first.
    slow.delayMs = 3000;
    const std::vector<Case> cases = {
        {"no update", HttpResponse::empty(204), std::nullopt, ""},
        {"a newer version", offer("2.3.0"), "2.3.0", ""},
        {"the same version", offer("2.2.0"), std::nullopt, ""},
        {"an older version", offer("2.1.9"), std::nullopt, ""},
        {"server error", HttpResponse::json(500, R"({"message":"down"})"), std::nullopt,
         "server aktualizací odpověděl chybou 500"},
        {"not JSON", HttpResponse::json(200, "<html>"), std::nullopt,
         "server aktualizací poslal nečitelnou odpověď"},
        {"no url", HttpResponse::json(200, R"({"version":"2.3.0","signature":"s"})"), std::nullopt,
         "server aktualizací poslal nečitelnou odpověď"},
        {"a version that is a path", offer("../../../bin"), std::nullopt,
         "server aktualizací nabízí neplatnou verzi"},
        {"time-out", slow, std::nullopt, "server aktualizací neodpověděl"},
    };
    // One updater goes through all the cases, so a failed or timed-out check must leave it able to
    // make the next one.
    Updater updater(options());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server->answer = [&](const HttpRequest&) { return c.answer; };
        // Forgets the requests of the case before, so that the count below is this case's alone.
        server->clearRequests();
        try {
            const auto found = await(updater.check({{"Authorization", "Bearer tok-1"}}, 500ms));
            // Reached only when the check didn't throw, so a case that expects a failure message
            // fails here.
            EXPECT_TRUE(c.failure.empty());
            ASSERT_EQ(found.has_value(), c.found.has_value());
            if (found) {
                EXPECT_EQ(found->version, *c.found);
                EXPECT_EQ(found->url, "https://127.0.0.1:1/p");
                EXPECT_EQ(found->signature, "sig");
                EXPECT_EQ(found->notes, "Opravy");
                EXPECT_EQ(found->pubDate, "2026-12-01T10:00:00Z");
            }
        } catch (const UpdateFailure& failure) {
            // Catches unexpected failures as well: for a case with an empty message, any text in
            // the exception is a mismatch.
            EXPECT_EQ(failure.what(), c.failure);
        }
        // Holds for the failing answers too: an error, an unreadable body or a time-out must not
        // lead to a second request.
        ASSERT_EQ(server->requests().size(), 1u);
        EXPECT_EQ(server->requests()[0].method, "GET");
        // The path ends with the architecture and the current version from options(), so the
        // server learns what is asking without a body or a query.
        EXPECT_EQ(server->requests()[0].path, "/api/chronar/update/linux/x86_64/2.2.0");
        EXPECT_EQ(server->requests()[0].header("authorization"), "Bearer tok-1");
    }
}

// The request lists matter as much as the exceptions: in both halves the server has a newer
// version ready, and the check must fail before any request reaches it.
TEST_F(UpdaterTest, OnlyATrustedHttpsServerIsAsked) {
    server->answer = [](const HttpRequest&) { return offer("2.3.0"); };
    // A certificate nobody vouches for.
    QSslConfiguration::setDefaultConfiguration(savedConfiguration);
    // Made after the default configuration is restored, so it works without the fake's
    // certificate. The TLS handshake then fails before the HTTP request, with its headers, is
    // sent.
    Updater untrusted(options());
    EXPECT_THROW(await(untrusted.check({}, 5000ms)), UpdateFailure);
    EXPECT_TRUE(server->requests().empty());

    // Plain HTTP is never asked.
    ScriptedHttpServer plain;
    plain.answer = [](const HttpRequest&) { return offer("2.3.0"); };
    Updater::Options o = options();
    o.apiBaseUrl = plain.baseUrl();
    Updater insecure(o);
    try {
        await(insecure.check({}, 5000ms));
        // ADD_FAILURE lets the test go on, so the check of the request list below still runs.
        ADD_FAILURE() << "an HTTP endpoint was accepted";
    } catch (const UpdateFailure& failure) {
        EXPECT_STREQ(failure.what(), "adresa aktualizací nepoužívá HTTPS");
    }
    EXPECT_TRUE(plain.requests().empty());
}

// The Debian package under /usr, a build folder: their package manager or builder updates them.
TEST_F(UpdaterTest, AnInstallationThatIsNotPerUserFindsNothingAndAsksNobody) {
    // The server does offer a newer version, so finding nothing comes from where the program lies
    // and not from the answer.
    server->answer = [](const HttpRequest&) { return offer("2.3.0"); };
    writeTree(dir / "usr", "2.2.0");
    // This folder has a version folder like a real installation but no `current` link beside it,
    // which is enough for it not to count.
    const fs::path otherCurrent = dir / "elsewhere";
    writeTree(otherCurrent / "2.2.0", "2.2.0");
    for (const fs::path& program :
         {dir / "usr" / "bin" / "chronar", otherCurrent / "2.2.0" / "bin" / "chronar"}) {
        SCOPED_TRACE(program.string());
        Updater::Options o = options();
        o.program = program;
        Updater updater(o);
        EXPECT_FALSE(probeInstallation(program).place);
        // The two calls differ on purpose: a check quietly finds no update, while asking for an
        // installation throws, since there is nowhere to put it.
        EXPECT_FALSE(await(updater.check({}, 5000ms)));
        EXPECT_THROW(await(updater.downloadAndInstall({"2.3.0", server->baseUrl() + "/p", "sig", "", ""})),
                     UpdateFailure);
    }
    EXPECT_TRUE(server->requests().empty());
    // The counterpart: the same probe accepts the fixture's installation, so the refusals above
    // aren't simply its answer to everything.
    const InstallProbe probe = probeInstallation(root / "current" / "bin" / "chronar");
    ASSERT_TRUE(probe.place) << probe.reason;
    // Canonical, because the probe reports the real folder behind `current`; the program's path is
    // kept relative to that folder, so it can be applied to another version's tree.
    EXPECT_EQ(probe.place->running, fs::canonical(root / "2.2.0"));
    EXPECT_EQ(probe.place->programInTree, fs::path("bin/chronar"));
}

// Adds release keys, an older version and a leftover download to the installation, and lets the
// same server hand out packages: package() builds and signs one and stores its bytes, serve()
// answers with what is stored.
class UpdaterInstallTest : public UpdaterTest {
protected:
    void SetUp() override {
        // Comes first because it creates `dir` and `root`, which the lines below write into.
        UpdaterTest::SetUp();
        if (!hasMinisign()) {
            // Skipping inside SetUp also keeps the test's body from running.
            GTEST_SKIP() << "no minisign";
        }
        keys = makeMinisignKeys(dir, "release");
        ASSERT_FALSE(keys.publicKey.empty());
        // An earlier version that the update before this one left, and a leftover download.
        writeTree(root / "2.1.0", "2.1.0");
        writeFileText(root / ".download-old", "partial");
    }

    // A package of a tree whose program says `says`, signed by `by`.
    UpdateInfo package(const std::string& version, const std::string& says, const MinisignKeys& by) {
        // The folder and the archive are named after `says`, so a second call with the same value
        // overwrites them. `version` is what the server claims and `says` what the program
        // reports; a test passes different values to make the two disagree.
        const fs::path tree = dir / ("tree-" + says);
        writeTree(tree, says);
        const fs::path file = dir / ("chronar-" + says + ".tar.gz");
        // With -C and "." the archive starts directly with bin and share, with no folder around
        // them.
        EXPECT_EQ(
            QProcess::execute(QStringLiteral("tar"), {"-czf", QString::fromStdString(file.string()), "-C",
                                                      QString::fromStdString(tree.string()), "."}),
            0);
        const std::string signature =
            minisignSign(by, file, dir / (file.filename().string() + ".minisig"), "chronar " + says);
        EXPECT_FALSE(signature.empty());
        const std::string path = "/packages/" + file.filename().string();
        // The signature is made from the file, while the server sends this copy, so a test can
        // alter the copy without touching what was signed.
        packages[path] = readFileText(file);
        return {version, server->baseUrl() + path, signature, "", ""};
    }

    void serve() {
        // The map is read at each request, not when serve() is called, so later changes to it are
        // served as well. An unknown path gets a 404.
        server->answer = [this](const HttpRequest& request) {
            const auto it = packages.find(request.path);
            return it == packages.end() ? HttpResponse::empty(404)
                                        : HttpResponse(200, it->second, "application/gzip");
        };
    }

    std::map<std::string, std::string> packages;
};

TEST_F(UpdaterInstallTest, ASignedPackageIsInstalledBesideTheRunningVersionAndBecomesCurrent) {
    const UpdateInfo update = package("2.3.0", "2.3.0", keys);
    serve();
    Updater updater(options());
    const fs::path program = await(updater.downloadAndInstall(update), 30000);
    EXPECT_EQ(program, fs::canonical(root) / "2.3.0" / "bin" / "chronar");
    // The link must stay relative, as the fixture made it; the returned program path, on the other
    // hand, is the resolved one.
    EXPECT_EQ(fs::read_symlink(root / "current"), fs::path("2.3.0"));
    // The running version stays for going back; the one before it and the leftovers go.
    EXPECT_EQ(entries(root), (std::set<std::string>{"2.2.0", "2.3.0", "current"}));
    EXPECT_TRUE(fs::exists(root / "2.3.0" / "share" / "applications" / "cz.chronar.app.desktop"));
}

TEST_F(UpdaterInstallTest, ARefusedPackageLeavesTheRunningVersionCurrentAndNothingBehind) {
    const MinisignKeys stranger = makeMinisignKeys(dir, "stranger");
    ASSERT_FALSE(stranger.publicKey.empty());
    struct Case {
        std::string name;
        // A function and not a ready value: the packages share file names and the map is cleared
        // for each case, so each one has to be built in its own turn.
        std::function<UpdateInfo()> make;
        std::string failure;
        std::int64_t limit = Updater::kDefaultMaxPackageBytes;
    };
    // The offer of 2.3.0 whose program says 2.4.0 carries a valid signature, so only a look at the
    // version inside can refuse it. The limit of 100 bytes is reported as 1 MB, so the message
    // gives whole megabytes rounded up.
    const std::vector<Case> cases = {
        {"changed after signing",
         [&] {
             UpdateInfo u = package("2.3.0", "2.3.0", keys);
             // The map was cleared before this case, so its first entry is the package just made.
             // Flipping the lowest bit of the last byte changes the content but not the length.
             packages.begin()->second.back() ^= 1;
             return u;
         },
         "podpis balíčku neplatí"},
        {"signed by another key", [&] { return package("2.3.0", "2.3.0", stranger); },
         "podpis balíčku neplatí"},
        {"its program is another version", [&] { return package("2.3.0", "2.4.0", keys); },
         "balíček obsahuje jinou verzi, než server nabízí"},
        {"larger than the limit", [&] { return package("2.3.0", "2.3.0", keys); },
         "balíček je větší než povolených 1 MB", 100},
        {"not on the server",
         [&] {
             UpdateInfo u = package("2.3.0", "2.3.0", keys);
             u.url += ".missing";
             return u;
         },
         "balíček se nepodařilo stáhnout"},
        {"downloaded over HTTP",
         [&] {
             UpdateInfo u = package("2.3.0", "2.3.0", keys);
             // Replaces the five letters of "https"; the rest of the address, with host, port and
             // path, stays the same.
             u.url.replace(0, 5, "http");
             return u;
         },
         "balíček se nestahuje přes HTTPS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        packages.clear();
        const UpdateInfo update = c.make();
        serve();
        Updater::Options o = options();
        o.maxPackageBytes = c.limit;
        Updater updater(o);
        try {
            await(updater.downloadAndInstall(update), 30000);
            ADD_FAILURE() << "installed";
        } catch (const UpdateFailure& failure) {
            // The detail is printed on a mismatch, because several causes share one message, such
            // as the two signature cases.
            EXPECT_EQ(failure.what(), c.failure) << failure.detail();
        }
        EXPECT_EQ(fs::read_symlink(root / "current"), fs::path("2.2.0"));
        // Unlike after a successful installation, 2.1.0 and the old download are still there:
        // cleaning up belongs to success. Neither a 2.3.0 folder nor a new download may have been
        // added.
        EXPECT_EQ(entries(root), (std::set<std::string>{"2.1.0", "2.2.0", ".download-old", "current"}));
    }
}
