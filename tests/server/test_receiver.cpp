// The loop-back receiver through the command surface: real sockets on 127.0.0.1, the wait on its
// worker thread, cancel, the deadline and the bounded request-line read.
#include "server/pending_call.h"
#include "server/raw_client.h"
#include "shell/oauth_commands.h"
#include "shell/oauth_receiver.h"
#include "support/qt_wait.h"

#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

using namespace chronar;
using namespace std::chrono_literals;

namespace {

// The answer page as the browser must receive it, written out here independently of the code.
const std::string kExpectedPage =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>Chronar</title></head><body "
    "style=\"font-family:sans-serif;padding:2rem;text-align:center\"><h3>Přihlášení dokončeno ✅</h3>"
    "<p>Tuto kartu můžete zavřít a vrátit se do Chronar.</p></body></html>";

// Each test gets its own command surface and state. Tests act through the commands and look into
// the state's maps to see what a command left behind.
class Receiver : public ::testing::Test {
protected:
    void SetUp() override {
        Config config;
        config.appId = "cz.chronar.receiver-test";
        // The commands work on this state object, so a test may still change its timeout and poll
        // interval after registration.
        registerSignInCommands(commands, state, config);
    }

    std::uint16_t listen() { return test::await(commands.invoke("oauth_listen")).get<std::uint16_t>(); }

    // Starts the wait and returns at once, so that the test can then play the browser, cancel, or
    // let the deadline pass.
    std::shared_ptr<test::Pending<Json>> redirect(std::uint16_t port) {
        return test::start(commands.invoke("oauth_redirect", {{"port", port}}));
    }

    // A failed ASSERT leaves only this helper, not the calling test, whose later checks still run
    // on the unfinished call.
    void waitDone(const std::shared_ptr<test::Pending<Json>>& call, int ms = 10000) {
        ASSERT_TRUE(test::waitUntil([&] { return call->done; }, ms)) << "the wait did not end";
    }

    // Takes the mutex because a wait on its worker thread may be changing the map.
    bool flagPresent(std::uint16_t port) {
        std::lock_guard lock(state.cancelFlagsMutex);
        return state.cancelFlags.contains(port);
    }

    CommandSurface commands;
    OauthState state;
};

} // namespace

TEST_F(Receiver, AnswerPageIsTheFixedDocument) {
    EXPECT_EQ(std::string(kOauthAnswerPage), kExpectedPage);
    // Content-Length counts bytes, not characters: the page's accented letters and the check mark
    // take several bytes each in UTF-8, and size() counts them so.
    EXPECT_EQ(oauthAnswer(), "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                                 std::to_string(kExpectedPage.size()) + "\r\nConnection: close\r\n\r\n" +
                                 kExpectedPage);
}

TEST_F(Receiver, TwoListensGiveTwoPortsEachWithListenerAndClearedFlag) {
    const auto a = listen();
    const auto b = listen();
    EXPECT_NE(a, b);
    EXPECT_NE(a, 0);
    {
        // The block releases this mutex before the next one is taken, so the test never holds
        // both.
        std::lock_guard lock(state.listenersMutex);
        EXPECT_TRUE(state.listeners.contains(a));
        EXPECT_TRUE(state.listeners.contains(b));
    }
    std::lock_guard lock(state.cancelFlagsMutex);
    // Asserted before the lookups below, because operator[] would add an empty entry for a missing
    // port and load() would then go through a null pointer.
    ASSERT_TRUE(state.cancelFlags.contains(a) && state.cancelFlags.contains(b));
    // Two separate flag objects, so that canceling one port leaves the other's wait alone.
    EXPECT_NE(state.cancelFlags[a], state.cancelFlags[b]);
    EXPECT_FALSE(state.cancelFlags[a]->load());
}

TEST_F(Receiver, ListensOnTheLoopbackInterfaceOnly) {
    const auto port = listen();
    sockaddr_in address{};
    socklen_t length = sizeof address;
    std::lock_guard lock(state.listenersMutex);
    // Asks the system which address the socket is really bound to. The answer is in network byte
    // order, INADDR_LOOPBACK in host order, hence the ntohl below.
    ASSERT_EQ(::getsockname(state.listeners[port]->fd(), reinterpret_cast<sockaddr*>(&address), &length), 0);
    EXPECT_EQ(ntohl(address.sin_addr.s_addr), INADDR_LOOPBACK);
}

// The browser's request is answered with the page, and its request target is the result; the
// port's listener and flag are gone afterwards.
TEST_F(Receiver, BrowserRequestIsAnsweredAndItsTargetIsTheResult) {
    const auto port = listen();
    auto call = redirect(port);
    auto client =
        test::exchangeRaw(port, "GET /callback?state=abc&code=4%2F0A HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                "User-Agent: test\r\n\r\n");
    waitDone(call);
    ASSERT_TRUE(call->value) << call->failure;
    EXPECT_EQ(*call->value, "/callback?state=abc&code=4%2F0A");
    const auto exchange = client.get();
    EXPECT_EQ(exchange.answer, oauthAnswer());
    EXPECT_FALSE(flagPresent(port));
    std::lock_guard lock(state.listenersMutex);
    EXPECT_FALSE(state.listeners.contains(port));
}

TEST_F(Receiver, RequestTargetIsTheSecondPieceOfTheFirstLine) {
    struct Case {
        const char* name;
        std::string bytes;
        test::AfterSending after;
        std::string target;
    };
    // The first line is split at runs of white space, leading ones dropped, and the second piece
    // is the target; with one piece or none it is empty, not a failure. KeepOpen shows that a line
    // feed ends the read while the client stays connected; CloseWriting shows that the end of the
    // stream does so too.
    const Case cases[] = {
        {"site icon first", "GET /favicon.ico HTTP/1.1\r\nHost: x\r\n\r\n", test::AfterSending::KeepOpen,
         "/favicon.ico"},
        {"runs of white space", "  GET \t /cb?x=1   HTTP/1.1\r\n\r\n", test::AfterSending::KeepOpen,
         "/cb?x=1"},
        {"one piece only", "GET\r\n", test::AfterSending::KeepOpen, ""},
        {"line without line feed", "GET /end HTTP/1.1", test::AfterSending::CloseWriting, "/end"},
        {"nothing sent", "", test::AfterSending::CloseWriting, ""},
        {"bare line feed", "POST /p HTTP/1.0\n", test::AfterSending::KeepOpen, "/p"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new port for each case, since a finished wait takes its listener with it. A request
        // for the site icon uses up the wait just as the callback would.
        const auto port = listen();
        auto call = redirect(port);
        auto client = test::exchangeRaw(port, c.bytes, c.after);
        waitDone(call);
        ASSERT_TRUE(call->value) << call->failure;
        EXPECT_EQ(*call->value, c.target);
        EXPECT_EQ(client.get().answer, oauthAnswer()) << "the page is sent whatever the request held";
    }
}

TEST_F(Receiver, BytesThatAreNotUtf8FailAndNothingIsWritten) {
    const auto port = listen();
    auto call = redirect(port);
    // C3 opens a two-byte UTF-8 sequence, but 28 is '(' and no continuation byte, so the target
    // can't be read as text.
    auto client = test::exchangeRaw(port, "GET /callback?x=\xC3\x28 HTTP/1.1\r\n\r\n");
    waitDone(call);
    EXPECT_FALSE(call->value);
    EXPECT_EQ(call->failure, "stream did not contain valid UTF-8");
    EXPECT_EQ(client.get().answer, "");
}

TEST_F(Receiver, CancelEndsTheWaitSoonWithCanceled) {
    // This wait must take its 60 s when it is invoked: the field is lowered to 300 ms right
    // afterwards for the control wait, and this one must outlast that.
    state.redirectTimeout = 60s;
    state.pollInterval = 20ms;
    const auto port = listen();
    auto call = redirect(port);
    // A wait on another port with a short deadline polls the same way; when it has timed out, this
    // one has looked for a connection and its flag as often, and must still be waiting.
    state.redirectTimeout = 300ms;
    auto control = redirect(listen());
    waitDone(control);
    ASSERT_EQ(control->failure, "Přihlášení vypršelo (nepřišlo přesměrování).");
    ASSERT_FALSE(call->done) << "the wait runs until something happens";
    QElapsedTimer clock;
    clock.start();
    test::await(commands.invoke("oauth_cancel", {{"port", port}}));
    waitDone(call);
    // Far below the 60 s deadline, so the cancel and not the timeout ended the wait; the failure
    // text below confirms it.
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_EQ(call->failure, "canceled");
    EXPECT_FALSE(flagPresent(port));
}

TEST_F(Receiver, CancelBeforeTheWaitClosesTheListener) {
    const auto port = listen();
    // No wait is running that could notice a flag, so the cancel itself has to remove the
    // listener. A redirect for the port then fails as if it had never been opened.
    test::await(commands.invoke("oauth_cancel", {{"port", port}}));
    EXPECT_EQ(test::connectLoopback(port), -1) << "the listener is closed";
    auto call = redirect(port);
    waitDone(call);
    EXPECT_EQ(call->failure, "no pending oauth listener");
}

TEST_F(Receiver, RedirectFailuresForPortsWithoutAWait) {
    // Never opened.
    auto never = redirect(1);
    waitDone(never);
    EXPECT_EQ(never->failure, "no pending oauth listener");

    // Waited on already.
    const auto port = listen();
    auto first = redirect(port);
    // The first wait has already claimed the listener, so a second one fails at once instead of
    // competing for the same browser request.
    auto second = redirect(port);
    waitDone(second);
    EXPECT_EQ(second->failure, "no pending oauth listener");
    auto client = test::exchangeRaw(port, "GET /callback HTTP/1.1\r\n\r\n");
    waitDone(first);
    // value_or gives a JSON null if the wait failed, so the comparison fails cleanly instead of
    // reading an empty optional.
    EXPECT_EQ(first->value.value_or(Json()), "/callback");
    client.get();

    // A listener whose flag has gone.
    const auto orphan = listen();
    {
        std::lock_guard lock(state.cancelFlagsMutex);
        // Removes the flag alone, a state the commands don't produce here. The wait must then fail
        // and still close the listener it took.
        state.cancelFlags.erase(orphan);
    }
    auto flagless = redirect(orphan);
    waitDone(flagless);
    EXPECT_EQ(flagless->failure, "no pending oauth flag");
    EXPECT_EQ(test::connectLoopback(orphan), -1) << "its listener was closed";
}

TEST_F(Receiver, CancelOfAnUnknownPortSucceedsAndChangesNothing) {
    const auto port = listen();
    // A neighboring port that fits 16 bits: for 65535, adding one would wrap to 0, so 65534 is
    // taken.
    const std::uint16_t other = port == 65535 ? port - 1 : port + 1;
    EXPECT_EQ(test::await(commands.invoke("oauth_cancel", {{"port", other}})), Json(nullptr));
    std::lock_guard lock(state.cancelFlagsMutex);
    // Still one entry: canceling an unknown port must not create a flag for it.
    EXPECT_EQ(state.cancelFlags.size(), 1u);
    EXPECT_FALSE(state.cancelFlags[port]->load());
}

TEST_F(Receiver, NoRequestBeforeTheDeadlineTimesOut) {
    // With a look every 20 ms, the wait polls about twenty times before its 400 ms are over.
    state.redirectTimeout = 400ms;
    state.pollInterval = 20ms;
    const auto port = listen();
    auto call = redirect(port);
    waitDone(call);
    EXPECT_EQ(call->failure, "Přihlášení vypršelo (nepřišlo přesměrování).");
    EXPECT_EQ(test::connectLoopback(port), -1) << "the listener is closed when the wait ends";
}

// A client that connects and then says nothing, or never ends its line, can't hold the wait
// beyond the deadline; nothing is written to it.
TEST_F(Receiver, SilentOrEndlessClientsCannotHoldTheWait) {
    state.redirectTimeout = 700ms;
    state.pollInterval = 20ms;
    {
        const auto port = listen();
        auto call = redirect(port);
        // The line never ends and the connection stays open, so the deadline has to cover the read
        // as well as the wait for a connection.
        auto silent = test::exchangeRaw(port, "GET /callb");
        waitDone(call, 5000);
        EXPECT_EQ(call->failure, "Přihlášení vypršelo (nepřišlo přesměrování).");
        EXPECT_EQ(silent.get().answer, "");
    }
    {
        const auto port = listen();
        auto call = redirect(port);
        // 9005 bytes without a line feed. The length limit ends this read with its own message,
        // not the timeout's.
        auto endless = test::exchangeRaw(port, "GET /" + std::string(9000, 'a'));
        waitDone(call, 5000);
        EXPECT_EQ(call->failure, "request line too long");
        EXPECT_EQ(endless.get().answer, "");
    }
}

// The wait runs on a worker thread: the GUI thread's timers fire while it waits.
TEST_F(Receiver, WaitingDoesNotBlockTheEventLoop) {
    state.redirectTimeout = 60s;
    const auto port = listen();
    auto call = redirect(port);
    bool fired = false;
    // The timer needs this thread's event loop; if the redirect command waited here, it could not
    // fire within the two seconds allowed.
    QTimer::singleShot(50, [&] { fired = true; });
    EXPECT_TRUE(test::waitUntil([&] { return fired; }, 2000));
    EXPECT_FALSE(call->done);
    // Ends the 60 s wait before the fixture's state, which it uses, is destroyed.
    test::await(commands.invoke("oauth_cancel", {{"port", port}}));
    waitDone(call);
}

// Two sign-ins side by side: each wait gets its own browser request.
TEST_F(Receiver, WaitsOnDifferentPortsRunSideBySide) {
    const auto a = listen();
    const auto b = listen();
    auto callA = redirect(a);
    auto callB = redirect(b);
    // Answered in the reverse order of the waits: b must finish while a is still waiting, so
    // requests are matched by port and not by turn.
    auto clientB = test::exchangeRaw(b, "GET /callback?w=b HTTP/1.1\r\n\r\n");
    waitDone(callB);
    EXPECT_FALSE(callA->done);
    auto clientA = test::exchangeRaw(a, "GET /callback?w=a HTTP/1.1\r\n\r\n");
    waitDone(callA);
    EXPECT_EQ(callA->value.value_or(Json()), "/callback?w=a");
    EXPECT_EQ(callB->value.value_or(Json()), "/callback?w=b");
    clientA.get();
    clientB.get();
}
