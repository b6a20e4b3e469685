// Whether the state file reaches the disk before it takes the old file's place: this program's own
// fsync stands in for the C library's, notes what each call syncs, and then syncs it for real.
#include "file_util.h"
#include "shell/state_file.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <climits>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace chronar;
namespace fs = std::filesystem;

namespace {

std::vector<std::string>* synced = nullptr;
fs::path watchedDir;

// What a sync covered, told by the path of the descriptor and what the state files hold then.
std::string describeSync(int fd) {
    char target[PATH_MAX];
    const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target);
    if (n <= 0) {
        return "unknown descriptor";
    }
    const fs::path path(std::string(target, static_cast<std::size_t>(n)));
    const auto contents = [](const fs::path& p) { return fs::exists(p) ? test::readFile(p) : "(none)"; };
    if (path == watchedDir) {
        return "directory; state.json " + contents(watchedDir / kStateFileName) + ", state.json.tmp " +
               contents(watchedDir / kStateTempFileName);
    }
    return path.filename().string() + " " + contents(path);
}

ino_t inodeOf(const fs::path& file) {
    struct stat info {};
    return ::stat(file.c_str(), &info) == 0 ? info.st_ino : 0;
}

} // namespace

extern "C" int fsync(int fd) {
    if (synced) {
        synced->push_back(describeSync(fd));
    }
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

TEST(StateFileSync, TheNewFileIsOnTheDiskBeforeTheRenameAndTheRenameAfter) {
    QTemporaryDir tmp;
    watchedDir = fs::canonical(tmp.path().toStdString()) / "data";
    writeStateFile(watchedDir, "old");

    std::vector<std::string> calls;
    synced = &calls;
    writeStateFile(watchedDir, "new");
    synced = nullptr;
    EXPECT_EQ(calls, (std::vector<std::string>{"state.json.tmp new",
                                               "directory; state.json new, state.json.tmp (none)"}));
    EXPECT_EQ(test::readFile(watchedDir / kStateFileName), "new");
}

// A ledger at rest is saved every 10 s with the same text: the file that holds it already is left
// as it is, without a write or a sync; any other content, even of the same length, is replaced.
TEST(StateFileSync, TheSameTextAgainIsNotWrittenAgain) {
    QTemporaryDir tmp;
    watchedDir = fs::canonical(tmp.path().toStdString()) / "data";
    const std::vector<std::pair<std::string, bool>> cases = {
        {"{\"a\":1}", false}, {"{\"a\":2}", true}, {"{\"a\":22}", true}, {"{}", true}, {"", true},
    };
    for (const auto& [before, rewritten] : cases) {
        SCOPED_TRACE("file before: " + before);
        writeStateFile(watchedDir, before);
        const auto inode = inodeOf(watchedDir / kStateFileName);
        std::vector<std::string> calls;
        synced = &calls;
        writeStateFile(watchedDir, "{\"a\":1}");
        synced = nullptr;
        EXPECT_EQ(test::readFile(watchedDir / kStateFileName), "{\"a\":1}");
        EXPECT_EQ(!calls.empty(), rewritten);
        EXPECT_EQ(inodeOf(watchedDir / kStateFileName) != inode, rewritten);
    }
}
