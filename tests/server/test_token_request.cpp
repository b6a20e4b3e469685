// "oauth_token_request": a form POST whose answer body is the result whatever the status.
#include "server/pending_call.h"
#include "shell/oauth_commands.h"
#include "shell/token_request.h"
#include "support/fake_servers.h"
#include "support/qt_wait.h"

#include <QTcpServer>

#include <gtest/gtest.h>

using namespace chronar;
using test::HttpRequest;
using test::HttpResponse;

namespace {

// Gives the same answer to every request, whatever its path or body. The answer is copied out when
// a request is handled, so a test sets it before it posts.
class TokenEndpoint : public test::FakeHttpServer {
public:
    HttpResponse answer = HttpResponse::json(200, R"({"id_token":"x"})");

protected:
    HttpResponse handle(const HttpRequest&) override { return answer; }
};

// Each test gets its own command surface, sign-in state and endpoint, so the requests an endpoint
// has counted come from that one test.
class TokenRequest : public ::testing::Test {
protected:
    void SetUp() override {
        Config config;
        config.appId = "cz.chronar.token-test";
        registerSignInCommands(commands, state, config);
    }

    // Returns as soon as the command is started. The outcome lands in the shared Pending, so a
    // test calls waitDone before it reads value, kind or failure.
    std::shared_ptr<test::Pending<Json>> post(const std::string& url, Json form) {
        return test::start(
            commands.invoke("oauth_token_request", {{"tokenUrl", url}, {"form", std::move(form)}}));
    }

    // The ASSERT leaves this helper alone: after ten seconds without an outcome the test is marked
    // failed but goes on to its next line.
    void waitDone(const std::shared_ptr<test::Pending<Json>>& call) {
        ASSERT_TRUE(test::waitUntil([&] { return call->done; }, 10000));
    }

    CommandSurface commands;
    OauthState state;
    TokenEndpoint endpoint;
};

} // namespace

TEST_F(TokenRequest, PostsTheFormEncodedAndGivesTheBody) {
    // The code carries the characters that form encoding gives a meaning: a bare "&" would start
    // another field, and a bare "+" would be read back as a space.
    const Json form = {{"code", "4/0Ab+c d&e=f"},
                       {"redirect_uri", "http://127.0.0.1:5555/callback"},
                       {"note", "Přihlášení ✅"}};
    auto call = post(endpoint.baseUrl() + "/token", form);
    waitDone(call);
    ASSERT_TRUE(call->value) << call->failure;
    EXPECT_EQ(*call->value, R"({"id_token":"x"})");

    // Exactly one, so a repeated post would show here. It is an ASSERT because the next line takes
    // the first element.
    ASSERT_EQ(endpoint.requests().size(), 1u);
    const HttpRequest& request = endpoint.requests()[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/token");
    EXPECT_EQ(request.header("content-type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(request.body.find(' '), std::string::npos) << request.body;
    // Comparing decoded fields leaves their order in the body open.
    const auto decoded = test::decodeForm(request.body);
    EXPECT_EQ(decoded.at("code"), "4/0Ab+c d&e=f");
    EXPECT_EQ(decoded.at("redirect_uri"), "http://127.0.0.1:5555/callback");
    EXPECT_EQ(decoded.at("note"), "Přihlášení ✅");
    // A fourth field would mean that the "&" inside the code had split it.
    EXPECT_EQ(decoded.size(), 3u);
}

// A refusal is an answer like any other: the caller reads Google's error from the body.
TEST_F(TokenRequest, ErrorStatusesStillGiveTheBody) {
    for (const int status : {400, 401, 500}) {
        SCOPED_TRACE(status);
        endpoint.answer =
            HttpResponse::json(status, R"({"error":"invalid_grant","error_description":"Bad Request"})");
        auto call = post(endpoint.baseUrl() + "/token", Json::object());
        waitDone(call);
        ASSERT_TRUE(call->value) << call->failure;
        EXPECT_EQ(*call->value, R"({"error":"invalid_grant","error_description":"Bad Request"})");
    }
}

TEST_F(TokenRequest, NoAnswerFailsWithTheClientsErrorText) {
    // Listening on port 0 lets the system pick a free port. The number is read while the probe
    // still listens, and the end of the block closes it, so a connection there is refused.
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    auto call = post("http://127.0.0.1:" + std::to_string(closedPort) + "/token", Json::object());
    waitDone(call);
    EXPECT_FALSE(call->value);
    EXPECT_EQ(call->kind, "command");
    EXPECT_NE(call->failure.find("refused"), std::string::npos) << call->failure;
}

TEST_F(TokenRequest, BodyThatIsNotUtf8Fails) {
    // The bytes FF and FE occur nowhere in valid UTF-8, so this body can't be passed on as JSON
    // text even though the status is 200.
    endpoint.answer = HttpResponse{200, "{\"id_token\":\"\xFF\xFE\"}", "application/json"};
    auto call = post(endpoint.baseUrl() + "/token", Json::object());
    waitDone(call);
    EXPECT_FALSE(call->value);
    EXPECT_EQ(call->kind, "command");
    EXPECT_FALSE(call->failure.empty());
}

// An answer that ends before its announced length is no answer: its part goes nowhere.
TEST_F(TokenRequest, ACutOffAnswerFailsWithoutItsText) {
    const std::string body = R"({"id_token":"eyJ-cut-id-token","refresh_token":"1//cut-refresh"})";
    // Three cuts: nothing sent, 23 bytes (13 up to the token, then "eyJ-cut-id"), and all but the
    // closing brace.
    for (const std::size_t sent : {std::size_t{0}, body.find("eyJ") + 10, body.size() - 1}) {
        SCOPED_TRACE(sent);
        endpoint.answer = HttpResponse::cutOff(200, body, sent);
        auto call = post(endpoint.baseUrl() + "/token", Json::object());
        waitDone(call);
        // The streamed text is evaluated only if the check fails, which is just when there is a
        // value to dereference.
        EXPECT_FALSE(call->value) << *call->value;
        EXPECT_EQ(call->kind, "command");
        // Both token values contain "cut-", so one search finds either of them in the error text.
        EXPECT_EQ(call->failure.find("cut-"), std::string::npos) << call->failure;
    }
}

// Codes and secrets travel only over https; plain http is allowed to the loop-back interface.
TEST_F(TokenRequest, OnlyHttpsOrLoopbackEndpointsAreUsed) {
    const std::pair<const char*, bool> cases[] = {
        {"https://oauth2.googleapis.com/token", true},
        {"HTTPS://example.test/token", true},
        {"http://127.0.0.1:8080/token", true},
        {"http://localhost:8080/token", true},
        {"http://[::1]:8080/token", true},
        {"http://oauth2.googleapis.com/token", false},
        {"http://127.0.0.1.evil.test/token", false},
        {"ftp://127.0.0.1/token", false},
        {"not a url", false},
        {"", false},
    };
    for (const auto& [url, allowed] : cases) {
        SCOPED_TRACE(url);
        EXPECT_EQ(secureUrl(url), allowed);
    }
    // Goes through the command as well, to show that it applies the rule itself and fails with its
    // own text.
    auto call = post("http://oauth2.googleapis.com/token", Json{{"client_secret", "s"}});
    waitDone(call);
    EXPECT_EQ(call->failure, "token requests go over https only");
}
