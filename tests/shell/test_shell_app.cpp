/*
 * Drives the whole shell through its life: start with hooks, run the event loop, quit by command
 * or by signal, and restart as another program. Quitting is checked by its effects, namely the
 * loop's exit code, the aboutToQuit work of a page and the data found in the store afterwards. The
 * restart tests first check when a program is recorded to run next, then replace a forked child
 * with one.
 */
#include "shell/app.h"
#include "shell/logging.h"
#include "shell/process.h"
#include "support/qt_wait.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

using namespace chronar;
namespace fs = std::filesystem;

namespace {

class ShellTest : public ::testing::Test {
protected:
    // The lookup finds nothing, so the configuration doesn't depend on the environment of the test
    // run. root is captured by value because the path callbacks are called after this function has
    // returned.
    Shell::Options options(bool handleSignals) {
        const fs::path root = tmp.path().toStdString();
        return {Config::fromLookup([](const char*) { return std::nullopt; }),
                [root] { return root / "data"; }, [root] { return root / "logs"; },
                [this](const std::string& target) { opened.push_back(target); }, handleSignals};
    }
    QTemporaryDir tmp;
    std::vector<std::string> opened;
};

// A page of the kind the pages issue will add: saves when the application is about to quit and
// broadcasts on the way out.
class UnloadingPage : public QObject {
public:
    // Passing this as the context ends the connection when the page is destroyed, so the lambda
    // can't run on a dead page.
    UnloadingPage(Shell& shell, QObject* parent) : QObject(parent), shell_(shell) {
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] {
            shell_.store().set("chronar.state.v1", R"({"saved":true})");
            shell_.bus().emit("cs:state", Json{{"saved", true}});
        });
    }

private:
    // Not owned; the shell must outlive the page, which lives under the shell's pagesRoot.
    Shell& shell_;
};

} // namespace

TEST_F(ShellTest, QuitAppEndsWithZeroAfterThePagesSavedAndBroadcast) {
    std::vector<std::string> order;
    Json heard;
    EventBus::Subscription listener;
    {
        // The inner block destroys the shell before the store file is opened again below, so the
        // value read there comes from disk.
        Shell shell(options(false));
        StartHooks hooks;
        hooks.createWindows = [&](Shell&) { order.push_back("windows"); };
        hooks.createPages = [&](Shell& s) {
            order.push_back("pages");
            // The parent pagesRoot owns the page and deletes it, so there is no delete here.
            new UnloadingPage(s, &s.pagesRoot());
            listener = s.bus().listen("cs:state", [&](const Payload& p) { heard = p->json(); });
        };
        hooks.setup = [&](Shell&) { order.push_back("setup"); };
        shell.start(hooks);
        EXPECT_EQ(order, (std::vector<std::string>{"windows", "pages", "setup"}));
        for (const CommandSpec& command : commandTable()) {
            EXPECT_TRUE(shell.commands().hasHandler(command.name)) << command.name;
        }
        EXPECT_EQ(test::await(shell.commands().invoke("is_url_scheme_registered")), Json(true));
        EXPECT_EQ(test::await(shell.commands().invoke("register_url_scheme")),
                  Json("Na tomto systému řeší schéma instalace aplikace."));

        // The loop is run by shell.exec() rather than by the helper's default, so the shell's own
        // way out is part of the test.
        EXPECT_EQ(test::runUntilQuit([&] { test::await(shell.commands().invoke("quit_app")); },
                                     {.exec = [&] { return shell.exec(); }}),
                  0);
        EXPECT_EQ(heard, (Json{{"saved", true}})) << "what a page broadcast while unloading is delivered";
        // Ends the subscription while the shell and its bus still exist, since listener is
        // declared outside the block.
        listener.reset();
    }
    LocalStore reopened(fs::path(tmp.path().toStdString()) / "data" / kLocalStoreFileName);
    EXPECT_EQ(reopened.get("chronar.state.v1").value, R"({"saved":true})");
}

TEST_F(ShellTest, TerminationSignalsQuitCleanly) {
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        // Context of the connection below. The application object outlives each pass, so without
        // guard the first pass's lambda would run again in the second and write to a dead
        // variable.
        QObject guard;
        Shell shell(options(true));
        shell.start({});
        bool unloaded = false;
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &guard,
                         [&] { unloaded = true; });
        // The default action of both signals ends the process, so reaching an exit code of 0 shows
        // that the shell turned the signal into a normal quit.
        EXPECT_EQ(
            test::runUntilQuit([signal] { std::raise(signal); }, {.exec = [&] { return shell.exec(); }}), 0);
        EXPECT_TRUE(unloaded);
    }
}

// A restart that can't run its program changes nothing; one that can quits first (so the owner
// saves and the lock is released) and leaves the program for the start routine to run.
TEST(Restart, QuitsFirstAndNamesTheProgramToRunOnlyWhenItCanRun) {
    // Starts as true so that the refused restart has to change it. That case comes first because
    // the program recorded by a successful one is kept beyond the call.
    bool result = true;
    int code = test::runUntilQuit([&] { result = restartProcess(QStringLiteral("/nonexistent/chronar")); },
                                  {.settleRounds = 3});
    EXPECT_FALSE(result);
    // This code means the loop ran out of rounds without a quit, so the refused restart left the
    // application running.
    EXPECT_EQ(code, test::kLoopSettledExit);
    EXPECT_FALSE(pendingRestart());

    code = test::runUntilQuit([&] { result = restartProcess(); }, {.settleRounds = 3});
    EXPECT_TRUE(result);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(pendingRestart(), QCoreApplication::applicationFilePath().toStdString());
}

// The start routine hands the process over with the arguments it was given.
TEST(Restart, ExecRunsTheProgramInThisProcess) {
    // A successful exec replaces the calling process, so it is done in a child and the test runner
    // survives.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Reports failure through the exit code; success is the shell's own exit code 7.
        const std::string failure = execProgram("/bin/sh", {"sh", "-c", "exit 7"});
        ::_exit(failure.empty() ? 1 : 2);
    }
    // Exit code 7 can only come from the new program; 1 and 2 mean that execProgram returned.
    // WEXITSTATUS has a meaning only after WIFEXITED holds.
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 7);
    // Runs in the test process itself: a program that doesn't exist can't replace it, so the call
    // returns with an error text.
    EXPECT_FALSE(execProgram("/nonexistent/program", {"program"}).empty());
}
