#include "shell/app.h"
#include "shell/logging.h"
#include "shell/process.h"
#include "support/qt_wait.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

using namespace chronar;
namespace fs = std::filesystem;

namespace {

class ShellTest : public ::testing::Test {
protected:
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
    UnloadingPage(Shell& shell, QObject* parent) : QObject(parent), shell_(shell) {
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] {
            shell_.store().set("chronar.state.v1", R"({"saved":true})");
            shell_.bus().emit("cs:state", Json{{"saved", true}});
        });
    }

private:
    Shell& shell_;
};

} // namespace

TEST_F(ShellTest, QuitAppEndsWithZeroAfterThePagesSavedAndBroadcast) {
    std::vector<std::string> order;
    Json heard;
    EventBus::Subscription listener;
    {
        Shell shell(options(false));
        StartHooks hooks;
        hooks.createWindows = [&](Shell&) { order.push_back("windows"); };
        hooks.createPages = [&](Shell& s) {
            order.push_back("pages");
            new UnloadingPage(s, &s.pagesRoot());
            listener = s.bus().listen("cs:state", [&](const Payload& p) { heard = p->json(); });
        };
        hooks.setup = [&](Shell&) { order.push_back("setup"); };
        shell.start(hooks);
        EXPECT_EQ(order, (std::vector<std::string>{"windows", "pages", "setup"}));
        for (const char* command : {"state_file_read", "state_file_write", "show_error_dialog", "quit_app",
                                    "open_external", "open_request", "open_log"}) {
            EXPECT_TRUE(shell.commands().hasHandler(command)) << command;
        }

        EXPECT_EQ(test::runUntilQuit([&] { test::await(shell.commands().invoke("quit_app")); },
                                     {.exec = [&] { return shell.exec(); }}),
                  0);
        EXPECT_EQ(heard, (Json{{"saved", true}})) << "what a page broadcast while unloading is delivered";
        listener.reset();
    }
    LocalStore reopened(fs::path(tmp.path().toStdString()) / "data" / kLocalStoreFileName);
    EXPECT_EQ(reopened.get("chronar.state.v1").value, R"({"saved":true})");
}

TEST_F(ShellTest, TerminationSignalsQuitCleanly) {
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        QObject guard;
        Shell shell(options(true));
        shell.start({});
        bool unloaded = false;
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &guard,
                         [&] { unloaded = true; });
        EXPECT_EQ(
            test::runUntilQuit([signal] { std::raise(signal); }, {.exec = [&] { return shell.exec(); }}), 0);
        EXPECT_TRUE(unloaded);
    }
}

TEST(Restart, StartsTheSameProgramAgainThenQuits) {
    struct Case {
        bool starts;
        int exitCode;
    };
    for (const Case c : {Case{true, 0}, Case{false, test::kLoopSettledExit}}) {
        SCOPED_TRACE(c.starts);
        QString program;
        QStringList arguments;
        bool result = !c.starts;
        // Ends settled when everything the call queued has run and none of it quit.
        const int code = test::runUntilQuit(
            [&] {
                result = restartProcess([&](const QString& p, const QStringList& a) {
                    program = p;
                    arguments = a;
                    return c.starts;
                });
            },
            {.settleRounds = 3});
        EXPECT_EQ(code, c.exitCode);
        EXPECT_EQ(result, c.starts);
        EXPECT_EQ(program, QCoreApplication::applicationFilePath());
        EXPECT_EQ(arguments, QCoreApplication::arguments().mid(1));
    }
}
