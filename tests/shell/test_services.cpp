#include "file_util.h"
#include "shell/logging.h"
#include "shell/services.h"
#include "support/commands.h"
#include "support/qt_wait.h"

#include <spdlog/spdlog.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace chronar;
namespace fs = std::filesystem;

namespace {

class ServicesTest : public ::testing::Test {
protected:
    ServicesTest() {
        registerShellServices(commands, {[this](const std::string& target) {
                                             opened.push_back(target);
                                             if (!openerFails.empty()) {
                                                 throw std::runtime_error(openerFails);
                                             }
                                         },
                                         [this] {
                                             if (!logDir) {
                                                 throw PathError("the home directory is unknown");
                                             }
                                             return *logDir;
                                         }});
    }
    void TearDown() override { spdlog::drop_all(); }

    fs::path root() const { return fs::path(tmp.path().toStdString()); }
    Json call(const std::string& name, Json args = Json::object()) {
        return test::callCommand(commands, name, std::move(args));
    }
    std::string failure(const std::string& name, Json args = Json::object()) {
        return test::commandFailure(commands, name, std::move(args));
    }

    QTemporaryDir tmp;
    CommandSurface commands;
    std::vector<std::string> opened;
    std::string openerFails;
    std::optional<fs::path> logDir;
};

} // namespace

TEST_F(ServicesTest, LinksGoToTheOpenerVerbatimAndItsFailuresAreIgnored) {
    struct Case {
        std::string command;
        Json args;
        std::string target;
    };
    const std::vector<Case> cases = {
        {"open_request", {{"tno", "T123"}}, "brix://T123"}, // the case of the ticket number stays
        {"open_request", {{"tno", "t-9 x"}}, "brix://t-9 x"},
        {"open_external",
         {{"url", "https://accounts.google.com/o/oauth2/v2/auth?a=1&b=%20"}},
         "https://accounts.google.com/o/oauth2/v2/auth?a=1&b=%20"},
    };
    for (const bool fails : {false, true}) {
        openerFails = fails ? "no handler for this scheme" : "";
        for (const auto& c : cases) {
            SCOPED_TRACE(c.command + " fails=" + std::to_string(fails));
            opened.clear();
            EXPECT_EQ(call(c.command, c.args), Json(nullptr));
            EXPECT_EQ(opened, std::vector<std::string>{c.target});
        }
    }
}

TEST_F(ServicesTest, OpenLogOpensTheFileOrElseTheNewDirectory) {
    logDir = root() / "state" / "cz.chronar.app" / "logs";

    // Nothing logged yet: the directory is created and opened.
    EXPECT_EQ(call("open_log"), Json(nullptr));
    EXPECT_TRUE(fs::is_directory(*logDir));
    EXPECT_EQ(opened, std::vector<std::string>{logDir->string()});

    test::writeFile(*logDir / "Chronar.log", "x\n");
    opened.clear();
    EXPECT_EQ(call("open_log"), Json(nullptr));
    EXPECT_EQ(opened, std::vector<std::string>{(*logDir / "Chronar.log").string()});

    openerFails = "can't start xdg-open";
    EXPECT_EQ(failure("open_log"), "can't start xdg-open");

    logDir.reset();
    opened.clear();
    EXPECT_EQ(failure("open_log"), "the home directory is unknown");
    EXPECT_TRUE(opened.empty());
}

TEST_F(ServicesTest, ErrorDialogWritesOneWarningRecord) {
    setupLogging(root() / "logs", kLogMaxBytes, false);
    EXPECT_EQ(call("show_error_dialog",
                   {{"title", "Chronar — obnova dat"}, {"message", "První věta.\n\nDruhá věta."}}),
              Json(nullptr));
    const auto text = test::readFile(root() / "logs" / "Chronar.log");
    const std::string expected = "] [chronar] [warning] Chronar — obnova dat: První věta.\n\nDruhá věta.\n";
    ASSERT_NE(text.find(expected), std::string::npos) << text;
    EXPECT_EQ(text.find("[warning]"), text.rfind("[warning]")) << "exactly one record";
}

TEST_F(ServicesTest, QuitAppAnswersThenEndsTheLoopWithZero) {
    bool answered = false;
    EXPECT_EQ(test::runUntilQuit([&] { answered = call("quit_app") == Json(nullptr); }), 0);
    EXPECT_TRUE(answered);
}

TEST(SystemOpener, RefusesTargetsThatWouldBeOptions) {
    const auto open = systemOpener();
    EXPECT_THROW(open("-a Calculator"), std::runtime_error);
    EXPECT_THROW(open(""), std::runtime_error);
}
