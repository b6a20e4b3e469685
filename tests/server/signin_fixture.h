// The whole sign-in set-up of one test: the real native commands (receiver, token request, secret
// store) on a command surface, the scripted browser as the opener, the fake identity provider and
// the fake company server, and a configuration pointing at them.
#pragma once

#include "server/pending_call.h"
#include "server/sign_in.h"
#include "shell/oauth_commands.h"
#include "support/fake_servers.h"
#include "support/qt_wait.h"
#include "support/scripted_browser.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace chronar::test {

inline bool insideKeyringSession() {
    return qEnvironmentVariableIsSet("CHRONAR_KEYRING_SESSION");
}

class SignInFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // Every test gets its own service name in the keyring, so stored tokens never leak over.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        config.appId = std::string("cz.chronar.test.") + info->test_suite_name() + "." + info->name();
        config.apiBaseUrl = company.baseUrl() + "/";
        config.googleClientId = idp.clientId;
        config.googleClientSecret = idp.clientSecret;
        config.googleHostedDomain = "firma.test";
        config.googleAuthEndpoint = idp.authEndpoint();
        config.googleTokenEndpoint = idp.tokenEndpoint();
        registerSignInCommands(commands, oauth, config);
        browser.install(commands);
    }

    std::shared_ptr<SignInService> makeService() { return SignInService::create(config, &commands); }

    template <class T> T run(QCoro::Task<T> task) { return test::await(std::move(task), 20000); }

    // Stores a refresh token the identity provider accepts, as an earlier sign-in would have.
    void storeRefreshToken(const std::string& token) {
        idp.acceptRefreshToken(token);
        run(commands.invoke("secret_set", {{"key", kRefreshTokenKey}, {"value", token}}));
    }

    Json storedRefreshToken() { return run(commands.invoke("secret_get", {{"key", kRefreshTokenKey}})); }

    template <class T> void waitDone(const std::shared_ptr<Pending<T>>& call, int ms = 20000) {
        ASSERT_TRUE(test::waitUntil([&] { return call->done; }, ms)) << "the call did not end";
    }

    Config config;
    OauthState oauth;
    CommandSurface commands;
    FakeIdentityProvider idp;
    FakeCompanyServer company;
    ScriptedBrowser browser;
};

} // namespace chronar::test
