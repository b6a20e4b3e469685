// Unpacking update packages: the installed tree comes out whole; any entry or link that would
// leave the new folder refuses the package and leaves nothing behind.
#include "shell/update_unpack.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace chronar;

namespace {

// Builds a .tar.gz with Python's tarfile, which writes any entry it is told to (also hostile ones).
// `entries`: lines of "file NAME", "dir NAME", "symlink NAME TARGET", "hardlink NAME TARGET".
bool makeArchive(const fs::path& archive, const std::string& entries) {
    // A line is split at single spaces, so a name can't hold one. Files get mode 0755 because the
    // test of the whole tree looks for the execute bit after unpacking.
    const std::string script = R"PY(
import io, sys, tarfile
with tarfile.open(sys.argv[1], "w:gz", format=tarfile.GNU_FORMAT) as tar:
    for line in sys.stdin.read().splitlines():
        parts = line.split(" ")
        info = tarfile.TarInfo(parts[1])
        data = b""
        if parts[0] == "file":
            data = b"content of " + parts[1].encode()
            info.size = len(data)
            info.mode = 0o755
        elif parts[0] == "dir":
            info.type = tarfile.DIRTYPE
            info.mode = 0o755
        elif parts[0] == "symlink":
            info.type = tarfile.SYMTYPE
            info.linkname = parts[2]
        elif parts[0] == "hardlink":
            info.type = tarfile.LNKTYPE
            info.linkname = parts[2]
        tar.addfile(info, io.BytesIO(data) if data else None)
)PY";
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {"-c", QString::fromStdString(script), QString::fromStdString(archive.string())});
    python.write(entries.c_str());
    // The script reads its input to the end, so without this it would wait for more until the
    // time-out.
    python.closeWriteChannel();
    // The exit code means something only once the process has finished, hence the order. A failed
    // start, or 20 seconds without an end, counts as failure.
    return python.waitForFinished(20000) && python.exitCode() == 0;
}

} // namespace

TEST(UpdateUnpack, TheTreeComesOutWhole) {
    QTemporaryDir tmp;
    const fs::path dir = tmp.path().toStdString();
    // The two links name the same program in different ways: a symbolic link's target is read from
    // the link's own folder (../bin/chronar from share), a hard link's from the top of the archive
    // (bin/chronar).
    ASSERT_TRUE(makeArchive(dir / "good.tar.gz",
                            "dir bin\nfile bin/chronar\ndir share\nfile share/a.txt\n"
                            "symlink share/link ../bin/chronar\nhardlink share/copy bin/chronar\n"));
    const UnpackResult result = unpackPackage(dir / "good.tar.gz", dir / "2.3.0");
    ASSERT_TRUE(result.ok) << result.reason;
    EXPECT_TRUE(fs::is_regular_file(dir / "2.3.0/bin/chronar"));
    EXPECT_TRUE(fs::is_symlink(dir / "2.3.0/share/link"));
    // fs::equivalent follows the link, so this holds only if the link leads to the program
    // unpacked with it.
    EXPECT_TRUE(fs::equivalent(dir / "2.3.0/share/link", dir / "2.3.0/bin/chronar"));
    EXPECT_TRUE(fs::is_regular_file(dir / "2.3.0/share/copy"));
    EXPECT_TRUE((fs::status(dir / "2.3.0/bin/chronar").permissions() & fs::perms::owner_exec) !=
                fs::perms::none);
    EXPECT_FALSE(unpackPackage(dir / "good.tar.gz", dir / "2.3.0").ok) << "never into a folder that exists";
}

TEST(UpdateUnpack, AnythingLeavingTheFolderRefusesThePackage) {
    struct Case {
        const char* name;
        std::string entries;
    };
    // In the chained case `d` is the folder itself, so d/l is really a link `l` to the parent, and
    // d/l/outside.txt lands one level up. In the last case `a` reads as b/.., which is harmless
    // while `b` is missing; then `b` goes through c/x to the top of the tree, and `a` now means
    // the folder above it. A check of each entry's text alone would pass both.
    const Case cases[] = {
        {"climbing path", "file bin/ok\nfile ../outside.txt\n"},
        {"climbing inside a path", "file bin/../../outside.txt\n"},
        {"absolute path", "file /tmp/chronar-outside.txt\n"},
        {"symbolic link out", "dir bin\nsymlink bin/link ../../outside.txt\n"},
        {"absolute symbolic link", "symlink etc /etc\n"},
        {"hard link out", "hardlink copy ../outside.txt\n"},
        {"a link then a file through it", "symlink up ..\nfile up/outside.txt\n"},
        // Each link alone stays inside when read as text; followed one after another they leave.
        {"chained links", "symlink d .\nsymlink d/l ..\nfile d/l/outside.txt\n"},
        {"a link through a link", "dir a\nsymlink a/d ..\nsymlink a/d/e ..\nfile a/d/e/outside.txt\n"},
        {"a link sent out by a later one", "symlink a b/..\ndir c\nsymlink c/x ..\nsymlink b c/x\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir tmp;
        const fs::path dir = tmp.path().toStdString();
        // Unpacking goes to versions/2.3.0, so one step up lands in versions and two steps in the
        // temporary folder; the checks for outside.txt look in both.
        fs::create_directories(dir / "versions");
        ASSERT_TRUE(makeArchive(dir / "bad.tar.gz", c.entries));
        const UnpackResult result = unpackPackage(dir / "bad.tar.gz", dir / "versions/2.3.0");
        EXPECT_FALSE(result.ok);
        EXPECT_FALSE(result.reason.empty());
        EXPECT_FALSE(fs::exists(dir / "versions/2.3.0")) << "nothing left behind";
        EXPECT_FALSE(fs::exists(dir / "outside.txt"));
        EXPECT_FALSE(fs::exists(dir / "versions/outside.txt"));
    }
    // The absolute entry would land here whatever the temporary folder is, so one look after the
    // loop covers it.
    EXPECT_FALSE(fs::exists("/tmp/chronar-outside.txt"));
}

TEST(UpdateUnpack, ADamagedPackageIsRefused) {
    QTemporaryDir tmp;
    const fs::path dir = tmp.path().toStdString();
    // The unnamed stream is closed at the end of this statement, so the bytes are written out
    // before the unpacking starts.
    std::ofstream(dir / "junk.tar.gz") << "this is not a package";
    const UnpackResult result = unpackPackage(dir / "junk.tar.gz", dir / "2.3.0");
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(fs::exists(dir / "2.3.0"));
}
