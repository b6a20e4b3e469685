// Whole program: with a refresh token in the secret service and the server settings pointing at
// the fakes, a started chronar refreshes the names of its requests from the company server
// without opening a browser, and the state it saves on SIGTERM holds the new names.
#include "ledger/ledger_json.h"
#include "ledger/persistence.h"
#include "shell/local_store.h"
#include "shell/secret_store.h"
#include "support/fake_servers.h"
#include "support/qt_wait.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <signal.h>

namespace fs = std::filesystem;
using namespace chronar;

namespace {

constexpr const char* kAppId = "cz.chronar.e2e-names";

Request seededRequest(const std::string& tno, const std::string& status) {
    Request r;
    r.id = "id-" + tno;
    r.tno = tno;
    r.project = "Starý projekt";
    r.desc = "Starý popis";
    r.status = status;
    r.held = 120;
    r.days = {{"2026-05-04", 1}};
    return r;
}

void writeExecutable(const QString& path, const QByteArray& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

} // namespace

TEST(NameRefreshRun, StartedProgramRefreshesNamesSilentlyAndSavesThem) {
    if (!qEnvironmentVariableIsSet("CHRONAR_KEYRING_SESSION")) {
        GTEST_SKIP() << "runs inside tests/support/keyring_session.sh";
    }
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    for (const char* sub : {"home", "data", "state", "runtime", "bin"}) {
        QDir().mkpath(tmp.filePath(sub));
    }
    QFile::setPermissions(tmp.filePath("runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    test::FakeIdentityProvider idp;
    test::FakeCompanyServer company;
    company.subRequirements = {
        {"T124720",
         test::subRequirementRecord("T124720", "Rezervační portál", "Storno s voucherem", "Oprava", "high")},
        {"T124630",
         test::subRequirementRecord("T124630", "Fakturace", "Export ISDOC", "Implementace", "high")}};

    // A refresh token from an earlier sign-in, in the system's secret service.
    idp.acceptRefreshToken("1//e2e-refresh");
    SecretStore secrets(kAppId);
    test::await(secrets.write("google_refresh_token", "1//e2e-refresh"));

    // The ledger the program finds at start.
    const fs::path dataDir = fs::path(tmp.filePath("data").toStdString()) / kAppId;
    fs::create_directories(dataDir);
    {
        LocalStore store(dataDir / kLocalStoreFileName);
        LedgerState seeded;
        seeded.requests = {seededRequest("T124720", "active"), seededRequest("T124630", "paused")};
        ASSERT_TRUE(store.set(kStateKey, toJsonText(seeded)));
    }

    // Any attempt to open a browser leaves a mark.
    const QString opened = tmp.filePath("browser-opened");
    const QString opener = tmp.filePath("bin/xdg-open");
    writeExecutable(opener, QByteArray("#!/bin/sh\necho \"$@\" >> '") + opened.toUtf8() + "'\n");

    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("HOME", tmp.filePath("home"));
    env.insert("XDG_DATA_HOME", tmp.filePath("data"));
    env.insert("XDG_STATE_HOME", tmp.filePath("state"));
    env.insert("XDG_RUNTIME_DIR", tmp.filePath("runtime"));
    env.insert("PATH", tmp.filePath("bin") + ":" + env.value("PATH"));
    env.insert("BROWSER", opener);
    env.insert("CHRONAR_APP_ID", kAppId);
    env.insert("CHRONAR_API_BASE_URL", QString::fromStdString(company.baseUrl()));
    env.insert("CHRONAR_GOOGLE_CLIENT_ID", QString::fromStdString(idp.clientId));
    env.insert("CHRONAR_GOOGLE_CLIENT_SECRET", QString::fromStdString(idp.clientSecret));
    env.insert("CHRONAR_GOOGLE_HOSTED_DOMAIN", "firma.test");
    env.insert("CHRONAR_GOOGLE_AUTH_ENDPOINT", QString::fromStdString(idp.authEndpoint()));
    env.insert("CHRONAR_GOOGLE_TOKEN_ENDPOINT", QString::fromStdString(idp.tokenEndpoint()));

    QProcess chronar;
    chronar.setProcessEnvironment(env);
    chronar.setProcessChannelMode(QProcess::MergedChannels);
    chronar.start(CHRONAR_EXECUTABLE, {});
    ASSERT_TRUE(chronar.waitForStarted(5000));

    // The fakes answer from this process's event loop while we wait.
    const bool refreshed = test::waitUntil([&] { return company.lookedUp.size() >= 2; }, 20000);
    const bool settled =
        refreshed && !test::waitUntil([&] { return chronar.state() == QProcess::NotRunning; }, 1500);
    ::kill(static_cast<pid_t>(chronar.processId()), SIGTERM);
    ASSERT_TRUE(test::waitUntil([&] { return chronar.state() == QProcess::NotRunning; }, 5000));
    const std::string output = chronar.readAll().toStdString();
    ASSERT_TRUE(refreshed) << "no lookups reached the server; output:\n" << output;
    EXPECT_TRUE(settled) << output;
    EXPECT_EQ(chronar.exitCode(), 0) << output;

    EXPECT_FALSE(QFile::exists(opened)) << "a browser was opened";
    EXPECT_EQ(idp.authorizations(), 0);
    EXPECT_GE(idp.grants("refresh_token"), 1);
    EXPECT_EQ(company.idTokensReceived.size(), 1u);

    LocalStore store(dataDir / kLocalStoreFileName);
    const StoreRead saved = store.get(kStateKey);
    ASSERT_TRUE(saved.ok());
    const LedgerState state = parseLedgerState(saved.value);
    ASSERT_EQ(state.requests.size(), 2u);
    EXPECT_EQ(state.requests[0].project, "Rezervační portál");
    EXPECT_EQ(state.requests[0].desc, "Storno s voucherem");
    EXPECT_EQ(state.requests[0].task, std::optional<std::string>("Oprava"));
    EXPECT_EQ(state.requests[1].project, "Fakturace");
    EXPECT_EQ(state.requests[1].task, std::optional<std::string>("Implementace"));
    EXPECT_GE(state.requests[0].held, 120) << "the rest of the ledger is kept";

    // No token of any kind in the log.
    QFile log(QDir(tmp.filePath("state")).filePath(QString(kAppId) + "/logs/Chronar.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const std::string text = log.readAll().toStdString();
    for (const std::string& secret : {std::string("1//e2e-refresh"), idp.clientSecret}) {
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;
        EXPECT_EQ(output.find(secret), std::string::npos) << secret;
    }
    for (const auto& token : company.issuedTokens) {
        EXPECT_EQ(text.find(token), std::string::npos) << token;
    }
    test::await(secrets.remove("google_refresh_token"));
}
