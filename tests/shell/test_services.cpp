/*
 * Calls the shell's service commands by name and checks their answers, their error texts and what
 * they hand to the opener. The fixture registers the commands with an opener that only records its
 * targets and a log directory provider that the test controls, so no outside program is started.
 * The last test uses the real system opener instead, with targets it must refuse.
 */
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
    // Both callbacks capture this and read the members when a command runs, so a test can change
    // openerFails or logDir after registration. The members are declared further down but are
    // already constructed when this body runs.
    ServicesTest() {
        registerShellServices(commands, {[this](const std::string& target) {
                                             // The target is recorded before the throw, so opened
                                             // shows the attempt even when the opener fails.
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
    // Needed for the test that sets up logging; the registry is shared by the whole process.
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
    // While this is empty the opener succeeds; otherwise it is the text of the exception thrown.
    std::string openerFails;
    // While this is unset, asking for the log directory throws PathError.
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
    // The second pass makes the opener throw. The command must still answer null, and the target
    // must still have reached the opener unchanged.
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

// Only web, mail and phone links reach the opener; whatever handles other schemes (local files,
// other programs' links) is never started by this command.
TEST_F(ServicesTest, OpenExternalOpensOnlyWebMailAndPhoneLinks) {
    const std::string notUrl = "open_external: not a URL with a scheme";
    const auto scheme = [](const std::string& name) {
        return "open_external: the scheme \"" + name + "\" is not opened (only http, https, mailto and tel)";
    };
    // The whole scheme is compared, without regard to case: HTTPS is opened, while httpsx and
    // https+x are not. A scheme must start with a letter and end at a colon, so "1http:", a
    // leading space or a bare "https" is no URL at all. The last row passes a length of 22 (20
    // characters, a NUL and an x), because without it the string would end at the NUL and become
    // an ordinary link.
    const struct {
        std::string url;
        std::string refusal; // empty: opened
    } cases[] = {
        {"https://accounts.google.com/o/oauth2/v2/auth?a=1&b=%20", ""},
        {"http://127.0.0.1:8080/callback", ""},
        {"HTTPS://EXAMPLE.COM/", ""},
        {"mailto:podpora@example.cz?subject=Chronar", ""},
        {"tel:+420123456789", ""},
        {"file:///etc/passwd", scheme("file")},
        {"javascript:alert(1)", scheme("javascript")},
        {"brix://T123", scheme("brix")},
        {"data:text/html,<b>x</b>", scheme("data")},
        {"ssh://host", scheme("ssh")},
        {"httpsx://example.com", scheme("httpsx")},
        {"https+x://example.com", scheme("https+x")},
        {"/etc/passwd", notUrl},
        {"", notUrl},
        {"https", notUrl},
        {"-a https://example.com", notUrl},
        {" https://example.com", notUrl},
        {"ht tp://example.com", notUrl},
        {"1http://example.com", notUrl},
        {"https://example.com/\n--new-window", "open_external: the URL contains a control character"},
        {std::string("https://example.com/\0x", 22), "open_external: the URL contains a control character"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // Cleared for each row so that a target from the row before can't satisfy or spoil the
        // check.
        opened.clear();
        if (c.refusal.empty()) {
            EXPECT_EQ(call("open_external", {{"url", c.url}}), Json(nullptr));
            EXPECT_EQ(opened, std::vector<std::string>{c.url});
        } else {
            EXPECT_EQ(failure("open_external", {{"url", c.url}}), c.refusal);
            EXPECT_TRUE(opened.empty());
        }
    }
}

TEST_F(ServicesTest, OpenLogOpensTheFileOrElseTheNewDirectory) {
    // None of these nested directories exists yet, so the command has to create the whole path.
    logDir = root() / "state" / "cz.chronar.app" / "logs";

    // Nothing logged yet: the directory is created and opened.
    EXPECT_EQ(call("open_log"), Json(nullptr));
    EXPECT_TRUE(fs::is_directory(*logDir));
    EXPECT_EQ(opened, std::vector<std::string>{logDir->string()});

    // Once the live file exists it is opened in place of its directory.
    test::writeFile(*logDir / "Chronar.log", "x\n");
    opened.clear();
    EXPECT_EQ(call("open_log"), Json(nullptr));
    EXPECT_EQ(opened, std::vector<std::string>{(*logDir / "Chronar.log").string()});

    // Unlike the link commands, this one passes the opener's failure on to the caller.
    openerFails = "can't start xdg-open";
    EXPECT_EQ(failure("open_log"), "can't start xdg-open");

    logDir.reset();
    // The failed call above still recorded its target, so the list must be emptied before checking
    // that the opener is not reached.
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
    // Title and message are joined by ": " and the blank line inside the message is kept, so one
    // record spans several lines of the file.
    const std::string expected = "] [chronar] [warning] Chronar — obnova dat: První věta.\n\nDruhá věta.\n";
    ASSERT_NE(text.find(expected), std::string::npos) << text;
    // The first and last occurrence coincide only if there is one. The ASSERT above rules out the
    // case where both searches find nothing.
    EXPECT_EQ(text.find("[warning]"), text.rfind("[warning]")) << "exactly one record";
}

TEST_F(ServicesTest, QuitAppAnswersThenEndsTheLoopWithZero) {
    bool answered = false;
    // The call runs inside the event loop and has to return null there; the loop then ends with
    // exit code 0.
    EXPECT_EQ(test::runUntilQuit([&] { answered = call("quit_app") == Json(nullptr); }), 0);
    EXPECT_TRUE(answered);
}

// A target with a leading dash and an empty one must both throw.
TEST(SystemOpener, RefusesTargetsThatWouldBeOptions) {
    const auto open = systemOpener();
    EXPECT_THROW(open("-a Calculator"), std::runtime_error);
    EXPECT_THROW(open(""), std::runtime_error);
}
