// The secret commands against a real Secret Service (gnome-keyring on a private bus), and the
// sign-in without any secret service at all.
#include "server/signin_fixture.h"

#include <QProcess>

using namespace chronar;
using chronar::test::SignInFixture;

namespace {

class SecretStore : public SignInFixture {
protected:
    void SetUp() override {
        if (!test::insideKeyringSession()) {
            GTEST_SKIP() << "runs inside tests/support/keyring_session.sh";
        }
        SignInFixture::SetUp();
    }

    Json get(CommandSurface& surface, const std::string& key) {
        return run(surface.invoke("secret_get", {{"key", key}}));
    }
    void set(CommandSurface& surface, const std::string& key, const std::string& value) {
        run(surface.invoke("secret_set", {{"key", key}, {"value", value}}));
    }
    void remove(CommandSurface& surface, const std::string& key) {
        run(surface.invoke("secret_delete", {{"key", key}}));
    }
};

class NoSecretService : public SignInFixture {
protected:
    void SetUp() override {
        if (!qEnvironmentVariableIsSet("CHRONAR_NO_SECRET_SERVICE")) {
            GTEST_SKIP() << "runs with DBUS_SESSION_BUS_ADDRESS pointing nowhere (see CMakeLists.txt)";
        }
        SignInFixture::SetUp();
    }
};

} // namespace

TEST_F(SecretStore, StoresReplacesAndDeletes) {
    EXPECT_EQ(get(commands, "google_refresh_token"), Json(nullptr)) << "nothing stored yet";
    set(commands, "google_refresh_token", "1//first");
    EXPECT_EQ(get(commands, "google_refresh_token"), "1//first");
    set(commands, "google_refresh_token", "1//second ✅");
    EXPECT_EQ(get(commands, "google_refresh_token"), "1//second ✅");
    remove(commands, "google_refresh_token");
    EXPECT_EQ(get(commands, "google_refresh_token"), Json(nullptr));
    EXPECT_NO_THROW(remove(commands, "google_refresh_token")) << "deleting what isn't there succeeds";
}

// Values live under their key and the application id: another key or another program's id sees
// nothing of them, and they are in the system's credential store, not in a file of ours.
TEST_F(SecretStore, KeysAndApplicationsAreSeparate) {
    set(commands, "a", "value-a");
    set(commands, "b", "value-b");
    EXPECT_EQ(get(commands, "a"), "value-a");
    EXPECT_EQ(get(commands, "b"), "value-b");

    Config other = config;
    other.appId = config.appId + ".other";
    OauthState otherState;
    CommandSurface otherCommands;
    registerSignInCommands(otherCommands, otherState, other);
    EXPECT_EQ(get(otherCommands, "a"), Json(nullptr));

    // The Secret Service itself holds the value (found by its attributes, outside our code).
    QProcess lookup;
    lookup.start("secret-tool", {"search", "--all", "server", QString::fromStdString(config.appId)});
    ASSERT_TRUE(lookup.waitForFinished(10000));
    const std::string found =
        lookup.readAllStandardOutput().toStdString() + lookup.readAllStandardError().toStdString();
    EXPECT_NE(found.find("value-a"), std::string::npos) << found;
}

TEST_F(NoSecretService, ReadingGivesNothingAndWritingFails) {
    EXPECT_EQ(run(commands.invoke("secret_get", {{"key", kRefreshTokenKey}})), Json(nullptr));
    auto set = test::start(commands.invoke("secret_set", {{"key", kRefreshTokenKey}, {"value", "1//x"}}));
    waitDone(set);
    EXPECT_EQ(set->kind, "command");
    EXPECT_FALSE(set->failure.empty());
    auto remove = test::start(commands.invoke("secret_delete", {{"key", kRefreshTokenKey}}));
    waitDone(remove);
    EXPECT_EQ(remove->kind, "command");
    EXPECT_FALSE(remove->failure.empty());
}

// Without a secret store the browser sign-in still works; only the silent way is lost, and
// logout completes.
TEST_F(NoSecretService, SignInToleratesEveryFailure) {
    auto service = makeService();
    EXPECT_EQ(run(service->ensureToken()), "server-token-1");
    EXPECT_EQ(idp.issuedRefreshTokens.size(), 1u) << "a refresh token was handed out and could not be kept";

    auto fresh = makeService();
    EXPECT_EQ(run(fresh->trySilent()), std::nullopt);
    EXPECT_EQ(idp.grants("refresh_token"), 0) << "nothing stored, so nothing to refresh";

    run(service->logout());
    EXPECT_FALSE(service->currentUser());
    EXPECT_EQ(run(service->trySilent()), std::nullopt);
}
