// The test harness itself: waiting for a task, running the event loop until a quit, the program
// sandbox and the X server of a test's own. These helpers decide whether other tests can fail for
// the right reason, so they get tests of their own.
#include "support/chronar_process.h"
#include "support/qt_wait.h"
#include "support/virtual_display.h"

#include <QCoro/QCoroTimer>
#include <QEventLoop>

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>

using namespace chronar;
using namespace std::chrono_literals;

#if defined(__SANITIZE_ADDRESS__)
// Under the address sanitizer, a write into the frame of a function that has returned is reported.
extern "C" const char* __asan_default_options() {
    return "detect_stack_use_after_return=1";
}
#endif

namespace {

QCoro::Task<int> answerAfter(std::chrono::milliseconds delay, int answer, bool* ended) {
    co_await QCoro::sleepFor(delay);
    *ended = true;
    co_return answer;
}

QCoro::Task<int> failAfter(std::chrono::milliseconds delay) {
    co_await QCoro::sleepFor(delay);
    throw std::logic_error("refused");
}

QCoro::Task<void> nothingAfter(std::chrono::milliseconds delay, bool* ended) {
    co_await QCoro::sleepFor(delay);
    *ended = true;
}

// Fills the stack below the caller with a pattern, as later calls would.
[[gnu::noinline]] void scribbleOnTheStack() {
    volatile char noise[8192];
    for (std::size_t i = 0; i < sizeof noise; ++i) {
        noise[i] = static_cast<char>(0xA5);
    }
}

void postExit(int code) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [code] { QCoreApplication::exit(code); }, Qt::QueuedConnection);
}

std::atomic<int> usr1Received{0};

} // namespace

TEST(Await, GivesTheResultOrTheFailureOfTheTask) {
    bool ended = false;
    EXPECT_EQ(test::await(answerAfter(10ms, 42, &ended)), 42);
    EXPECT_TRUE(ended);
    EXPECT_THROW(test::await(failAfter(10ms)), std::logic_error);
    ended = false;
    test::await(nothingAfter(10ms, &ended));
    EXPECT_TRUE(ended);
}

// A task that outlives the wait goes on by itself; when it ends it writes its outcome into memory
// that still exists, not into the frame of the wait that gave up (which the address sanitizer's
// use-after-return check would report).
TEST(Await, GivesUpAtTheTimeOutAndALateTaskEndsSafely) {
    bool ended = false;
    EXPECT_THROW(test::await(answerAfter(300ms, 42, &ended), 20), std::runtime_error);
    EXPECT_FALSE(ended);
    scribbleOnTheStack();
    EXPECT_TRUE(test::waitUntil([&] { return ended; }, 5000)) << "the task went on after the time-out";
    test::settle();
}

TEST(RunUntilQuit, GivesTheCodeOfTheQuit) {
    EXPECT_EQ(test::runUntilQuit([] { postExit(4); }), 4);
    EXPECT_EQ(test::runUntilQuit([] { QCoreApplication::exit(6); }), 6);
}

TEST(RunUntilQuit, EndsWithTheFallBackWhenNothingQuits) {
    EXPECT_EQ(test::runUntilQuit([] {}, {.fallbackMs = 50}), test::kLoopFallbackExit);
}

// Settling ends the loop only after everything queued has run: a quit queued by the work, even a
// round or two later, wins; without one the loop ends settled, long before the fall-back.
TEST(RunUntilQuit, SettledOnlyWhenNothingQueuedQuits) {
    struct Case {
        const char* name;
        std::function<void()> begin;
        int code;
    };
    const Case cases[] = {
        {"nothing queued", [] {}, test::kLoopSettledExit},
        {"queued work that does not quit",
         [] {
             QMetaObject::invokeMethod(
                 QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
         },
         test::kLoopSettledExit},
        {"a quit queued", [] { postExit(0); }, 0},
        {"a quit queued two rounds deep",
         [] {
             QMetaObject::invokeMethod(
                 QCoreApplication::instance(),
                 [] {
                     QMetaObject::invokeMethod(
                         QCoreApplication::instance(), [] { postExit(8); }, Qt::QueuedConnection);
                 },
                 Qt::QueuedConnection);
         },
         8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(test::runUntilQuit(c.begin, {.fallbackMs = 5000, .settleRounds = 4}), c.code);
        // What the run queued and left ends with it: a later loop is not ended by it. This loop
        // ends after more rounds than anything left could take.
        QEventLoop later;
        std::function<void(int)> endAfter = [&](int rounds) {
            QMetaObject::invokeMethod(
                &later, [&, rounds] { rounds <= 1 ? later.exit(9) : endAfter(rounds - 1); },
                Qt::QueuedConnection);
        };
        endAfter(8);
        EXPECT_EQ(later.exec(), 9);
    }
}

// The sandboxed program is signalled only while it runs: once it has ended, its process id is
// nobody's, and a signal to id 0 would reach the whole process group (this test among it).
TEST(ChronarProcess, AnEndedProgramIsSentNoSignal) {
    // A process group of this test's own, so that a stray signal reaches nothing else.
    ASSERT_EQ(::setpgid(0, 0), 0);
    struct sigaction counting {};
    counting.sa_handler = [](int) { ++usr1Received; };
    sigemptyset(&counting.sa_mask);
    struct sigaction previous {};
    ASSERT_EQ(::sigaction(SIGUSR1, &counting, &previous), 0);

    test::ChronarProcess chronar;
    ASSERT_TRUE(chronar.start()) << chronar.log();
    EXPECT_TRUE(chronar.running());
    chronar.process().kill();
    ASSERT_TRUE(test::waitUntil([&] { return chronar.process().state() == QProcess::NotRunning; }));
    EXPECT_FALSE(chronar.running());
    EXPECT_FALSE(chronar.stop(SIGUSR1)) << "an ended program can't be stopped";
    test::settle();
    EXPECT_EQ(usr1Received.load(), 0) << "the signal went astray";
    ::sigaction(SIGUSR1, &previous, nullptr);
}

// Each display gets a number of its own from the server, answers X clients while it exists and
// is gone with its object.
TEST(VirtualDisplay, FreeNumbersAndGoneAtTheEnd) {
    QString firstName;
    {
        test::VirtualDisplay first({320, 240});
        test::VirtualDisplay second({320, 240});
        ASSERT_TRUE(first.ready()) << first.error();
        ASSERT_TRUE(second.ready()) << second.error();
        EXPECT_NE(first.name(), second.name());
        const auto info = second.run("xdpyinfo", {});
        ASSERT_TRUE(info);
        EXPECT_NE(info->indexOf("320x240 pixels"), -1) << info->toStdString();
        EXPECT_EQ(first.environment().value("DISPLAY"), first.name());
        EXPECT_EQ(first.environment().value("DBUS_SESSION_BUS_ADDRESS"), test::kNoSessionBus);
        EXPECT_EQ(first.screenshot().size(), QSize(320, 240));
        firstName = first.name();
    }
    QProcess client;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", firstName);
    client.setProcessEnvironment(env);
    client.setStandardErrorFile(QProcess::nullDevice());
    client.start("xdpyinfo", {});
    ASSERT_TRUE(client.waitForFinished(10000));
    // Another test's server may take the free number at once; none of them has this screen size.
    EXPECT_TRUE(client.exitCode() != 0 || client.readAllStandardOutput().indexOf("320x240 pixels") == -1)
        << "the display outlived its object";
}
