/*
 * Checks the commands that read, write and date the state file, calling them by name against real
 * files in a temporary directory. The fixture registers them once with a callback that supplies
 * the data directory. A test sets dataDir, prepares the files and then makes its calls, and it may
 * point dataDir elsewhere between calls.
 */
#include "file_util.h"
#include "shell/state_file.h"
#include "support/commands.h"
#include "support/qt_wait.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

using namespace chronar;
namespace fs = std::filesystem;

namespace {

class StateFileTest : public ::testing::Test {
protected:
    StateFileTest() {
        // The callback reads dataDir when it is called, not at registration, so a test can set,
        // change or clear it afterwards. While it is empty, the PathError stands for a home
        // directory that can't be found.
        registerStateFileCommands(commands, [this] {
            if (!dataDir) {
                throw PathError("the home directory is unknown");
            }
            return *dataDir;
        });
    }
    fs::path root() const { return fs::path(tmp.path().toStdString()); }

    Json call(const std::string& name, Json args = Json::object()) {
        return test::callCommand(commands, name, std::move(args));
    }
    std::string failure(const std::string& name, Json args = Json::object()) {
        return test::commandFailure(commands, name, std::move(args));
    }

    // Declared first and so destroyed last: the directory outlasts the commands that work in it.
    QTemporaryDir tmp;
    std::optional<fs::path> dataDir;
    CommandSurface commands;
};

} // namespace

TEST_F(StateFileTest, ReadCreatesNothingAndTheFirstWriteCreatesTheDirectory) {
    dataDir = root() / "share" / "cz.chronar.app";
    EXPECT_EQ(call("state_file_read"), Json(nullptr));
    EXPECT_FALSE(fs::exists(root() / "share")) << "reading creates nothing";

    // The text has letters outside ASCII, so a change of encoding on the way to the disk or back
    // would show.
    const std::string first = R"({"requests":[],"desc":"Čeština ✓"})";
    EXPECT_EQ(call("state_file_write", {{"json", first}}), Json(nullptr));
    EXPECT_EQ(test::readFile(*dataDir / "state.json"), first);
    EXPECT_FALSE(fs::exists(*dataDir / "state.json.tmp")) << "the temporary file is renamed away";
    EXPECT_EQ(call("state_file_read"), Json(first));

    // Two bytes over a longer text: if the file were overwritten in place without being cut, the
    // tail of the old text would still be there.
    const std::string shorter = "{}";
    call("state_file_write", {{"json", shorter}});
    EXPECT_EQ(call("state_file_read"), Json(shorter)) << "the whole file is replaced";

    // A leftover temporary file from an interrupted write is simply overwritten.
    test::writeFile(*dataDir / "state.json.tmp", std::string(10000, 'z'));
    // The leftover is far longer than the new text, so any of its bytes that survived would show
    // up in the read below.
    call("state_file_write", {{"json", first}});
    EXPECT_EQ(call("state_file_read"), Json(first));
}

TEST_F(StateFileTest, FailuresAnswerTheSystemsText) {
    struct Case {
        std::string what;
        std::function<void()> arrange;
        std::string command;
        std::string text;
    };
    // The bytes C3 28 are not UTF-8: C3 opens a two-byte sequence, and 28 is not a continuation
    // byte.
    const std::vector<Case> cases = {
        {"state.json is a directory", [&] { fs::create_directories(root() / "a" / "state.json"); },
         "state_file_read", "Is a directory"},
        {"state.json is not UTF-8",
         [&] { test::writeFile(root() / "b" / "state.json", "{\"d\":\"\xC3\x28\"}"); }, "state_file_read",
         "state.json is not valid UTF-8"},
        {"data directory is a file (read)", [&] { test::writeFile(root() / "c", "x"); }, "state_file_read",
         "Not a directory"},
        {"data directory is a file (write)", [&] { test::writeFile(root() / "d", "x"); }, "state_file_write",
         "Not a directory"},
        {"temporary name taken by a directory",
         [&] { fs::create_directories(root() / "e" / "state.json.tmp"); }, "state_file_write",
         "Is a directory"},
        {"state.json is a directory (write)",
         [&] { fs::create_directories(root() / "f" / "state.json" / "x"); }, "state_file_write",
         "Is a directory"},
    };
    // Matched to the cases by position: a case's arrange step must use the directory at its own
    // index, so a new case needs a new entry here. Separate directories keep one case's files out
    // of the next.
    const std::vector<std::string> dirs = {"a", "b", "c", "d", "e", "f"};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        cases[i].arrange();
        dataDir = root() / dirs[i];
        Json args = Json::object();
        if (cases[i].command == "state_file_write") {
            args["json"] = "{}";
        }
        EXPECT_EQ(failure(cases[i].command, args), cases[i].text);
    }

    dataDir.reset();
    EXPECT_EQ(failure("state_file_read"), "the home directory is unknown");
    EXPECT_EQ(failure("state_file_write", {{"json", "{}"}}), "the home directory is unknown");
}

TEST_F(StateFileTest, SavedAtIsTheFilesModificationTime) {
    dataDir = root() / "share" / "cz.chronar.app";
    EXPECT_EQ(call("state_file_saved_at"), Json(nullptr));
    EXPECT_FALSE(fs::exists(root() / "share")) << "asking creates nothing";

    call("state_file_write", {{"json", "{}"}});
    const std::int64_t ms = 1'767'600'000'123;
    // The two entries are the access and the modification time. The nanoseconds are 123 *
    // 1,000,000 + 999,999 = 123,999,999, so the expected 123 ms shows that the rest is cut off and
    // not rounded up to 124.
    const timespec times[2] = {{ms / 1000, (ms % 1000) * 1'000'000 + 999'999},
                               {ms / 1000, (ms % 1000) * 1'000'000 + 999'999}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (*dataDir / "state.json").c_str(), times, 0), 0);
    EXPECT_EQ(call("state_file_saved_at"), Json(ms));

    dataDir = root() / "dir";
    fs::create_directories(*dataDir / "state.json");
    EXPECT_EQ(failure("state_file_saved_at"), "state.json is not a file");
    dataDir = root() / "file";
    // Here the data directory itself is a regular file, so the lookup of state.json inside it
    // fails with the system's own error and not with null, the answer for a file that isn't there.
    test::writeFile(root() / "file", "x");
    EXPECT_EQ(failure("state_file_saved_at"), "Not a directory");
}
