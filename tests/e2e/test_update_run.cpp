// Whole program, installed for one user: version 2.2.0 from scripts/install under a temporary home,
// signed in against a fake company server that speaks HTTPS and offers version 2.3.0 (this build
// under another version number, packaged and signed here). A package changed after signing is
// refused and the running version stays; the genuine one is installed from the panel's banner and
// the running program becomes version 2.3.0.
#include "desktop_steps.h"
#include "ledger/format.h"
#include "ledger/ledger_json.h"
#include "ledger/persistence.h"
#include "ledger/settings.h"
#include "shell/local_store.h"
#include "shell/secret_store.h"
#include "shell/updater.h"
#include "support/atspi.h"
#include "support/chronar_process.h"
#include "support/fake_servers.h"
#include "support/minisign.h"
#include "support/qt_wait.h"
#include "support/virtual_display.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using namespace chronar;

namespace {

QString qs(const char* text) {
    return QString::fromUtf8(text);
}

QString qs(const fs::path& path) {
    return QString::fromStdString(path.string());
}

// Runs a program to its end; its output, or nullopt when it failed.
std::optional<std::string> run(const QString& program, const QStringList& arguments,
                               const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(env);
    // Standard error joins the output, so a failure message shows both, and the exact version
    // comparisons below also demand that no warning is printed beside the version.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // Catches a program that cannot start, runs past 240000 ms (four minutes), crashes or returns
    // a non-zero code. The exit status comes first because the exit code has a meaning only after
    // a normal exit. The failure is non-fatal: the nullopt leaves it to the caller whether to go
    // on.
    if (!process.waitForFinished(240000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << process.readAll().toStdString();
        return std::nullopt;
    }
    return process.readAll().toStdString();
}

// What the running process's own executable says it is.
std::string runningVersion(pid_t pid) {
    // The kernel points this link at the binary the process is executing now, so it follows a
    // process that replaces itself under the same id. That binary is then run separately with
    // --version. read_symlink throws if the process is gone.
    const fs::path exe = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe");
    return run(qs(exe), {"--version"}).value_or("");
}

// Sums the time still held by the requests in the saved state; time already logged or in the
// history does not count.
double collected(const fs::path& dataDir) {
    double total = 0;
    for (const Request& r : parseLedgerState(test::readFile(dataDir / "state.json")).requests) {
        total += r.held;
    }
    return total;
}

} // namespace

TEST(UpdateRun, ARefusedPackageLeavesTheRunningVersionAndTheGenuineOneTakesOver) {
    if (!qEnvironmentVariableIsSet("CHRONAR_KEYRING_SESSION")) {
        GTEST_SKIP() << "runs inside tests/support/keyring_session.sh";
    }
    ASSERT_TRUE(test::hasMinisign());
    test::ChronarProcess chronar;
    const fs::path home = chronar.path("home").toStdString();
    const fs::path work = chronar.path("work").toStdString();
    fs::create_directories(work);
    const fs::path lib = home / ".local" / "lib" / "chronar";

    // Version A, installed the way a user installs it.
    QProcessEnvironment installEnv = QProcessEnvironment::systemEnvironment();
    // The install goes under the temporary home. The variables removed below could otherwise carry
    // a value from the caller's environment into the script.
    installEnv.insert("HOME", qs(home));
    installEnv.insert("CHRONAR_INSTALL_BUILD", CHRONAR_BUILD_DIR);
    installEnv.remove("CHRONAR_INSTALL_HOME");
    installEnv.remove("XDG_DATA_HOME");
    installEnv.remove("XDG_CONFIG_HOME");
    ASSERT_TRUE(run(CHRONAR_SOURCE_DIR "/scripts/install", {}, installEnv));
    // read_symlink gives the stored text unresolved, so the link has to be relative: 2.2.0, not a
    // full path.
    ASSERT_EQ(fs::read_symlink(lib / "current"), fs::path("2.2.0"));

    // Version B: the installed tree with this build as version 2.3.0, packed and signed.
    const fs::path tree = work / "tree";
    fs::copy(lib / "2.2.0", tree, fs::copy_options::recursive);
    // The copied tree already has the 2.2.0 binary at this path, so without overwrite_existing the
    // copy would throw.
    fs::copy_file(CHRONAR_NEXT_EXECUTABLE, tree / "bin" / "chronar", fs::copy_options::overwrite_existing);
    const fs::path package = work / "chronar-2.3.0-linux-x86_64.tar.gz";
    // Packing `.` from inside the tree puts bin at the root of the archive, with no leading tree
    // directory. Level 1 trades size for speed.
    ASSERT_TRUE(run("tar", {"-I", "gzip -1", "-cf", qs(package), "-C", qs(tree), "."}));
    const test::MinisignKeys keys = test::makeMinisignKeys(work, "release");
    ASSERT_FALSE(keys.publicKey.empty());
    // The signature is made over the unchanged package and is offered with both downloads, so only
    // the served bytes decide between refusal and install.
    const std::string signature =
        test::minisignSign(keys, package, work / "package.minisig", "chronar 2.3.0 linux");
    ASSERT_FALSE(signature.empty());
    const std::string genuine = test::readFile(package);
    std::string tampered = genuine;
    // Flips one bit of the middle byte, for example 0x41 to 0x61. The length stays the same, so
    // comparing sizes would not notice.
    tampered[tampered.size() / 2] ^= 0x20;

    test::VirtualDisplay display;
    ASSERT_TRUE(display.ready()) << display.error();
    ASSERT_TRUE(display.startClient("xcompmgr", {}));
    ASSERT_TRUE(test::Atspi::wake());
    test::Atspi atspi("Chronar");
    chronar.useDisplay(display.name());
    chronar.useSessionBus(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"));
    // Started through the installed launcher, not from the build directory, so that an update of
    // the install concerns this very process.
    chronar.useProgram(qs(home / ".local" / "bin" / "chronar"));

    const std::string dir = chronar.path("tls").toStdString();
    fs::create_directories(dir);
    // The certificate is signed by itself, so no system store vouches for it; the program gets its
    // file through CHRONAR_TEST_CA_FILE below.
    const test::TlsIdentity tls = test::makeSelfSignedIdentity(dir);
    test::FakeCompanyServer company(tls);
    test::FakeIdentityProvider idp;
    // The same token goes to the provider and to the secret store, so the program starts signed in
    // with no browser step. The write below has to be complete before that start.
    idp.acceptRefreshToken("1//update-refresh");
    SecretStore secrets(test::ChronarProcess::kAppId);
    test::await(secrets.write("google_refresh_token", "1//update-refresh"));

    const std::string checkPath = "/api/chronar/update/linux/" + updateArchitecture() + "/2.2.0";
    const std::string packagePath = "/packages/chronar-2.3.0-linux-x86_64.tar.gz";
    const auto offer = [&] {
        return test::HttpResponse::json(200, Json{{"version", "2.3.0"},
                                                  {"url", company.baseUrl() + packagePath},
                                                  {"signature", signature},
                                                  {"notes", "Opravy"},
                                                  {"pub_date", "2026-12-16T08:00:00Z"}}
                                                 .dump());
    };
    company.serve("GET", checkPath, offer());
    company.serve("GET", packagePath, test::HttpResponse(200, tampered, "application/gzip"));

    const fs::path dataDir = chronar.dataDir();
    fs::create_directories(dataDir);
    {
        // The block ends the store's life before the program opens the same file.
        LocalStore store(dataDir / kLocalStoreFileName);
        LedgerState state;
        Request r;
        r.id = "id-T124721";
        r.tno = "T124721";
        r.project = "Intranet";
        r.desc = "Opravy formulářů";
        r.status = "active";
        // The request is active and may gain time before the last check, which therefore asks for
        // at least 3600 and not for equality; a lost request would give 0.
        r.held = 3600;
        r.days = {{todayKey(), 1}};
        state.requests = {r};
        ASSERT_TRUE(store.set(kStateKey, toJsonText(state)));
    }
    auto& env = chronar.env();
    env.insert("HOME", qs(home));
    env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    test::pointAtFakes(env, company, idp);
    env.insert("CHRONAR_TEST_CA_FILE", QString::fromStdString(tls.certificateFile));
    // The key pair was made a moment ago, so the program can accept the genuine package only if it
    // is told this public key.
    env.insert("CHRONAR_UPDATER_PUBKEY", QString::fromStdString(keys.keyLine()));
    ASSERT_TRUE(chronar.start(20000)) << chronar.log() << chronar.output();
    const pid_t pid = static_cast<pid_t>(chronar.process().processId());
    EXPECT_EQ(runningVersion(pid), "Chronar 2.2.0\n");

    // The update window offers it on its own, checked once at its start.
    std::optional<QRect> window;
    ASSERT_TRUE(test::waitUntil(
        [&] { return (window = test::visibleWindow(display, "Nová verze")).has_value(); }, 15000))
        << chronar.log();
    EXPECT_EQ(window->width(), 440);
    // The condition is never true, so this is a plain pause of 300 ms before the picture is taken;
    // the false result is expected and ignored.
    test::waitUntil([] { return false; }, 300);
    test::saveShot(display, *window, "update-window");

    // The panel's banner: the changed package is refused, A stays and says why.
    ASSERT_TRUE(test::openPanel(display)) << "the panel did not open";
    ASSERT_TRUE(atspi.eventually([&] { return atspi.find(qs("v2.3.0")); })) << atspi.dump();
    ASSERT_TRUE(atspi.press(qs("Aktualizovat a restartovat"))) << atspi.dump();
    ASSERT_TRUE(atspi.eventually(
        [&] { return atspi.find(qs("Aktualizace selhala: podpis balíčku neplatí")); }, 60000))
        << atspi.dump() << chronar.log();
    // The picture is optional: a panel that has closed by now does not fail the test.
    if (const auto panel = test::visibleWindow(display, "^panel$")) {
        test::saveShot(display, *panel, "update-banner-failed");
    }
    // A refusal must leave no trace in the install: same process, same binary, same link and no
    // directory for 2.3.0.
    EXPECT_TRUE(chronar.running());
    EXPECT_EQ(runningVersion(pid), "Chronar 2.2.0\n");
    EXPECT_EQ(fs::read_symlink(lib / "current"), fs::path("2.2.0"));
    EXPECT_FALSE(fs::exists(lib / "2.3.0"));
    EXPECT_NE(chronar.log().find("Aktualizace selhala: podpis balíčku neplatí"), std::string::npos);

    // The genuine package: installed, the owner saves, and the same process becomes version B.
    company.serve("GET", packagePath, test::HttpResponse(200, genuine, "application/gzip"));
    // Counted before the press, because the restart raises the count and a quick one could
    // otherwise be missed.
    const std::size_t startsBefore = chronar.countRunning();
    ASSERT_TRUE(test::openPanel(display)) << "the panel did not open";
    ASSERT_TRUE(atspi.eventually([&] { return atspi.press(qs("Aktualizovat a restartovat")); }))
        << atspi.dump();
    // A program that dies ends the wait early, and the next check then prints its log.
    ASSERT_TRUE(
        test::waitUntil([&] { return chronar.countRunning() > startsBefore || !chronar.running(); }, 120000))
        << chronar.log();
    ASSERT_TRUE(chronar.running()) << chronar.log() << chronar.output();
    // The same id with another version means that the program was replaced inside its process, so
    // the handle held here still controls it.
    EXPECT_EQ(chronar.process().processId(), pid);
    EXPECT_EQ(runningVersion(pid), "Chronar 2.3.0\n");
    EXPECT_EQ(fs::read_symlink(lib / "current"), fs::path("2.3.0"));
    EXPECT_TRUE(fs::exists(lib / "2.2.0")) << "the version before stays for going back";
    EXPECT_EQ(run(qs(home / ".local" / "bin" / "chronar"), {"--version"}), "Chronar 2.3.0\n");
    const std::string log = chronar.log();
    EXPECT_NE(log.find("Chronar 2.3.0 starting"), std::string::npos) << log;
    // Nothing collected went missing over the restart: the saved time only grew.
    EXPECT_GE(collected(dataDir), 3600);
    EXPECT_TRUE(chronar.stop(SIGTERM, 10000));
}
