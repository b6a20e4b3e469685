// The API client over real HTTP: headers, 204, failure bodies and the one repetition after 401.
#include "server/api_client.h"
#include "server/errors.h"
#include "server/signin_fixture.h"

#include <QTcpServer>

using namespace chronar;
using chronar::test::HttpResponse;

namespace {

// Keeps one sign-in service for the whole test while each request gets its own short-lived
// ApiClient. A token obtained by one call is therefore still there for the next, which the tests
// on reuse and renewal depend on.
class Api : public test::SignInFixture {
protected:
    // GTEST_SKIP returns from SetUp at once and the test body is not run, so no test sees the null
    // service.
    void SetUp() override {
        if (!test::insideKeyringSession()) {
            GTEST_SKIP() << "runs inside tests/support/keyring_session.sh";
        }
        SignInFixture::SetUp();
        service = makeService();
    }

    // Waits for the request to end and hands back its result without throwing. Success fills
    // value; failure is read from kind, failure and apiStatus. The optional is doubled because
    // value wraps what request() returns, which can itself be none.
    std::shared_ptr<test::Pending<std::optional<Json>>> call(const std::string& path,
                                                             ApiOptions options = {}) {
        auto pending = test::start(ApiClient(service).request(path, std::move(options)));
        waitDone(pending);
        return pending;
    }

    std::shared_ptr<SignInService> service;
};

} // namespace

TEST_F(Api, SendsTheTokenAndJsonBodies) {
    company.assignable = {{"helpdesk", Json::array()}, {"plan", Json::array()}};
    // No token exists yet, so this call goes through the sign-in before its own GET is sent.
    auto get = call("/api/v1/assignable");
    ASSERT_TRUE(get->value) << get->failure;
    EXPECT_EQ(**get->value, company.assignable);

    ApiOptions post;
    post.method = "POST";
    post.body = Json{{"entries", Json::array()}, {"x", 0.5}};
    auto sent = call("/api/v1/worklogs", post);
    ASSERT_TRUE(sent->value) << sent->failure;
    // The outer optional is set because the call succeeded; the inner one is empty because a 204
    // has no body to parse.
    EXPECT_EQ(*sent->value, std::nullopt) << "204 gives none";

    // The sign-in exchange also reaches the company server. Leaving its path out keeps the indexes
    // below on the two calls under test: 0 is the GET, 1 the POST.
    std::vector<test::HttpRequest> api;
    for (const auto& r : company.requests()) {
        if (r.path != "/api/v1/auth/google") {
            api.push_back(r);
        }
    }
    ASSERT_EQ(api.size(), 2u);
    EXPECT_EQ(api[0].method, "GET");
    EXPECT_EQ(api[0].target, "/api/v1/assignable") << "the base URL's trailing slash is dropped";
    EXPECT_EQ(api[0].header("authorization"), "Bearer server-token-1");
    EXPECT_EQ(api[0].header("content-type"), "");
    EXPECT_EQ(api[0].body, "");
    EXPECT_EQ(api[1].method, "POST");
    EXPECT_EQ(api[1].header("authorization"), "Bearer server-token-1");
    EXPECT_EQ(api[1].header("content-type"), "application/json");
    EXPECT_EQ(api[1].body, R"({"entries":[],"x":0.5})");
    EXPECT_EQ(browser.opened.size(), 1u) << "the first call signed in";
}

TEST_F(Api, FailureAnswersBecomeApiErrors) {
    struct Case {
        HttpResponse answer;
        std::string message;
        std::optional<std::string> code;
    };
    // The message is the first one present of detail, title and "HTTP" with the status. The 422
    // answer has both texts and yields its detail, the 409 yields "Conflict", and the 400 has only
    // a code, so it reads "HTTP 400". HTML and empty bodies end at the status too.
    const Case cases[] = {
        {HttpResponse::json(422,
                            R"({"detail":"Den je uzavřen.","title":"Unprocessable","code":"day_closed"})"),
         "Den je uzavřen.", "day_closed"},
        {HttpResponse::json(409, R"({"title":"Conflict"})"), "Conflict", std::nullopt},
        {HttpResponse::json(400, R"({"code":"bad"})"), "HTTP 400", "bad"},
        {HttpResponse(500, "<h1>oops</h1>", "text/html"), "HTTP 500", std::nullopt},
        {HttpResponse::empty(403), "HTTP 403", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        company.script("GET", "/api/v1/assignable", c.answer);
        auto failed = call("/api/v1/assignable");
        EXPECT_EQ(failed->kind, "ApiError");
        EXPECT_EQ(failed->failure, c.message);
        EXPECT_EQ(failed->apiStatus, c.answer.status);
    }
    // The code travels on the error object.
    company.script("GET", "/api/v1/assignable", cases[0].answer);
    // Awaiting directly lets the exception itself through, so its code() and name() can be read.
    try {
        test::await(ApiClient(service).request("/api/v1/assignable"));
        FAIL() << "no failure";
    } catch (const ApiError& e) {
        EXPECT_EQ(e.code(), std::optional<std::string>("day_closed"));
        EXPECT_EQ(e.name(), "ApiError");
    }
}

// A refused token costs one new token and one repetition; the caller sees only the second answer.
TEST_F(Api, RefusedTokenIsRenewedAndTheCallRepeatedOnce) {
    company.assignable = {{"helpdesk", Json::array()}, {"plan", Json::array()}};
    // Signing in beforehand puts server-token-1 in place, so the refusal below meets a token that
    // was already held.
    EXPECT_EQ(test::await(service->ensureToken(), 20000), "server-token-1");
    company.refuseTokens(1);
    auto repeated = call("/api/v1/assignable");
    ASSERT_TRUE(repeated->value) << repeated->failure;
    EXPECT_EQ(**repeated->value, company.assignable);
    EXPECT_EQ(company.count("GET", "/api/v1/assignable"), 2);
    EXPECT_EQ(company.requests().back().header("authorization"), "Bearer server-token-2");
    EXPECT_EQ(idp.grants("refresh_token"), 1) << "the new token came the silent way";
    EXPECT_EQ(browser.opened.size(), 1u);

    // Now the repetition is refused as well: server-token-2 fails, its replacement fails, and the
    // second 401 reaches the caller. The count is cumulative, two GETs from the first part plus
    // two here.
    company.refuseTokens(2);
    auto refused = call("/api/v1/assignable");
    EXPECT_EQ(refused->kind, "ApiError");
    EXPECT_EQ(refused->apiStatus, 401);
    EXPECT_EQ(refused->failure, "token refused");
    EXPECT_EQ(company.count("GET", "/api/v1/assignable"), 4) << "one repetition only";
}

// With authenticated off, a 401 is final: no sign-in starts and no second GET follows.
TEST_F(Api, UnauthenticatedCallsCarryNoTokenAndAreNotRepeated) {
    ApiOptions options;
    options.authenticated = false;
    auto refused = call("/api/v1/assignable", options);
    EXPECT_EQ(refused->apiStatus, 401);
    EXPECT_EQ(company.count("GET", "/api/v1/assignable"), 1);
    EXPECT_EQ(company.requests().back().header("authorization"), "");
    EXPECT_TRUE(browser.opened.empty());
}

TEST_F(Api, NetworkAndJsonFailures) {
    // The status is a success, so the unparsable body is reported as JsonError and not as
    // ApiError.
    company.script("GET", "/api/v1/assignable", HttpResponse(200, "not json", "application/json"));
    auto notJson = call("/api/v1/assignable");
    EXPECT_EQ(notJson->kind, "JsonError");

    quint16 closedPort = 0;
    {
        // Port 0 lets the system pick a free port. The probe stops listening when its scope ends,
        // which leaves a port number where a connection should find no listener.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    config.apiBaseUrl = "http://127.0.0.1:" + std::to_string(closedPort);
    // The service is built again so that it uses the address just put into config.
    service = makeService();
    auto unreachable = call("/api/v1/assignable");
    EXPECT_EQ(unreachable->kind, "NetworkError") << unreachable->failure;
    EXPECT_FALSE(unreachable->failure.empty());
}
