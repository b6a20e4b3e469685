// Whole program: with a refresh token in the secret service and the server settings pointing at
// the fakes, a started chronar refreshes the names of its requests from the company server
// without opening a browser, saves them, and the state it saves on SIGTERM still holds them.
#include "ledger/ledger_json.h"
#include "ledger/persistence.h"
#include "shell/local_store.h"
#include "shell/secret_store.h"
#include "support/chronar_process.h"
#include "support/fake_servers.h"
#include "support/qt_wait.h"
#include "support/requests.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace fs = std::filesystem;
using namespace chronar;

namespace {

void writeExecutable(const QString& path, const QByteArray& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

bool namesRefreshed(const LedgerState& state) {
    return state.requests.size() == 2 && state.requests[0].project == "Rezervační portál" &&
           state.requests[1].project == "Fakturace";
}

} // namespace

TEST(NameRefreshRun, StartedProgramRefreshesNamesSilentlyAndSavesThem) {
    if (!qEnvironmentVariableIsSet("CHRONAR_KEYRING_SESSION")) {
        GTEST_SKIP() << "runs inside tests/support/keyring_session.sh";
    }
    test::ChronarProcess chronar;
    // The secret service of the keyring session.
    chronar.useSessionBus(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"));

    test::FakeIdentityProvider idp;
    test::FakeCompanyServer company;
    company.subRequirements = {
        {"T124720",
         test::subRequirementRecord("T124720", "Rezervační portál", "Storno s voucherem", "Oprava", "high")},
        {"T124630",
         test::subRequirementRecord("T124630", "Fakturace", "Export ISDOC", "Implementace", "high")}};

    // A refresh token from an earlier sign-in, in the system's secret service.
    idp.acceptRefreshToken("1//e2e-refresh");
    SecretStore secrets(test::ChronarProcess::kAppId);
    test::await(secrets.write("google_refresh_token", "1//e2e-refresh"));

    // The ledger the program finds at start.
    const fs::path dataDir = chronar.dataDir();
    fs::create_directories(dataDir);
    {
        LocalStore store(dataDir / kLocalStoreFileName);
        LedgerState seeded;
        seeded.requests = {
            test::request("124720", "active", 120).named("Starý projekt", "Starý popis").on("2026-05-04"),
            test::request("124630", "paused", 120).named("Starý projekt", "Starý popis").on("2026-05-04")};
        ASSERT_TRUE(store.set(kStateKey, toJsonText(seeded)));
    }

    // Any attempt to open a browser leaves a mark.
    QDir().mkpath(chronar.path("bin"));
    const QString opened = chronar.path("browser-opened");
    const QString opener = chronar.path("bin/xdg-open");
    writeExecutable(opener, QByteArray("#!/bin/sh\necho \"$@\" >> '") + opened.toUtf8() + "'\n");

    auto& env = chronar.env();
    env.insert("PATH", chronar.path("bin") + ":" + env.value("PATH"));
    env.insert("BROWSER", opener);
    test::pointAtFakes(env, company, idp);

    // First a start in which every sign-in answer of the server breaks off right after its token:
    // each window's silent sign-in fails as on a network failure, and nothing of the answers may
    // reach the log or a file (checked below with the rest).
    company.cutSignInAnswers = true;
    ASSERT_TRUE(chronar.start(20000)) << chronar.log() << chronar.output();
    const bool failedQuietly = test::waitUntil(
        [&] { return chronar.log().find("silent sign-in failed") != std::string::npos; }, 20000);
    ASSERT_TRUE(chronar.stop(SIGTERM, 5000));
    const std::string cutOffOutput = chronar.output();
    ASSERT_TRUE(failedQuietly) << cutOffOutput;
    ASSERT_FALSE(company.issuedTokens.empty());
    EXPECT_TRUE(company.lookedUp.empty());
    const std::size_t cutOffSignIns = company.idTokensReceived.size();
    company.cutSignInAnswers = false;

    // The fakes answer from this process's event loop while we wait.
    ASSERT_TRUE(chronar.start(20000)) << chronar.log() << chronar.output();
    // The refresh ends with the new names in the ledger, which the program then saves.
    const bool saved = test::waitUntil(
        [&] { return namesRefreshed(parseLedgerState(test::readFile(dataDir / "state.json"))); }, 20000);
    const bool stillRunning = chronar.running();
    const bool stopped = chronar.stop(SIGTERM, 5000);
    const std::string output = cutOffOutput + chronar.output();
    ASSERT_TRUE(saved) << "no saved state with the new names; lookups at the server: "
                       << company.lookedUp.size() << "; output:\n"
                       << output;
    EXPECT_TRUE(stillRunning) << output;
    ASSERT_TRUE(stopped) << output;
    EXPECT_EQ(chronar.process().exitCode(), 0) << output;

    EXPECT_FALSE(QFile::exists(opened)) << "a browser was opened";
    EXPECT_EQ(idp.authorizations(), 0);
    EXPECT_GE(idp.grants("refresh_token"), 1);
    // Each window has a sign-in of its own: the owner's for the refresh, and the silent ones of the
    // panel (its sign-in status and update check), the main window (the user's name in its header,
    // its update check) and the update window (its update check) at their start, which may still be
    // under way when the program is stopped.
    EXPECT_GE(company.idTokensReceived.size() - cutOffSignIns, 1u);
    EXPECT_LE(company.idTokensReceived.size() - cutOffSignIns, 4u);
    EXPECT_EQ(company.lookedUp.size(), 2u);

    LocalStore store(dataDir / kLocalStoreFileName);
    const StoreRead stored = store.get(kStateKey);
    ASSERT_TRUE(stored.ok());
    const LedgerState state = parseLedgerState(stored.value);
    ASSERT_EQ(state.requests.size(), 2u);
    EXPECT_EQ(state.requests[0].project, "Rezervační portál");
    EXPECT_EQ(state.requests[0].desc, "Storno s voucherem");
    EXPECT_EQ(state.requests[0].task, std::optional<std::string>("Oprava"));
    EXPECT_EQ(state.requests[1].project, "Fakturace");
    EXPECT_EQ(state.requests[1].task, std::optional<std::string>("Implementace"));
    EXPECT_GE(state.requests[0].held, 120) << "the rest of the ledger is kept";

    // No token of any kind in the log.
    const std::string text = chronar.log();
    ASSERT_FALSE(text.empty());
    for (const std::string& secret : {std::string("1//e2e-refresh"), idp.clientSecret}) {
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;
        EXPECT_EQ(output.find(secret), std::string::npos) << secret;
    }
    for (const auto& token : company.issuedTokens) {
        EXPECT_EQ(text.find(token), std::string::npos) << token;
    }
    // Nor anywhere in the program's files: data, state, configuration and cache folders (the
    // refresh token lives in the secret service only, the other tokens in memory only).
    std::vector<std::string> secretsAtRest = {"1//e2e-refresh", idp.clientSecret};
    secretsAtRest.insert(secretsAtRest.end(), company.issuedTokens.begin(), company.issuedTokens.end());
    secretsAtRest.insert(secretsAtRest.end(), idp.issuedIdTokens.begin(), idp.issuedIdTokens.end());
    int filesRead = 0;
    for (const char* folder : {"data", "state", "config", "home", "runtime"}) {
        const fs::path root = chronar.path(folder).toStdString();
        if (!fs::exists(root)) {
            continue;
        }
        for (const auto& item : fs::recursive_directory_iterator(root)) {
            if (!item.is_regular_file()) {
                continue;
            }
            ++filesRead;
            const std::string content = test::readFile(item.path());
            for (const auto& secret : secretsAtRest) {
                EXPECT_EQ(content.find(secret), std::string::npos) << secret << " in " << item.path();
            }
        }
    }
    EXPECT_GE(filesRead, 2) << "the store and the log at least";
    test::await(secrets.remove("google_refresh_token"));
}
