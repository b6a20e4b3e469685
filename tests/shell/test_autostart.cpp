/*
 * Checks how the desktop's autostart entry is written, read back and removed, and which folder it
 * belongs in. XdgAutostart asks a callback for its folder, so the tests that write entries stay
 * inside a temporary directory. desktopExecValue turns a program path into the text after "Exec=",
 * and enable() puts that text into the entry. The last test hands a written entry to GLib and
 * waits for a real script to start, so it needs /usr/bin/python3 with the gi bindings.
 */
#include "shell/autostart.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

using namespace chronar;
namespace fs = std::filesystem;

namespace {

// A file that can't be opened gives "" just as an empty one does. The polling loop in the last
// test relies on this while the marker doesn't exist yet.
std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TEST(DesktopExec, QuotesAndEscapesTheProgramPath) {
    // Each pair is a path and the Exec text expected for it. A backslash counts twice: quoting
    // makes one into two, the string escape makes two into four. A percent sign starts a field
    // code in Exec, so it is doubled, but that alone needs no quotes.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/usr/bin/chronar", "/usr/bin/chronar"},
        {"/opt/My Apps/chronar", R"("/opt/My Apps/chronar")"},
        // Inside quotes $ is escaped by a backslash, which the string escapes then double.
        {"/opt/a$b/chronar", R"("/opt/a\\$b/chronar")"},
        {R"(/opt/a"b/chronar)", R"("/opt/a\\"b/chronar")"},
        {R"(/opt/a\b/chronar)", R"("/opt/a\\\\b/chronar")"},
        {"/opt/it's/chronar", R"("/opt/it's/chronar")"},
        {"/opt/100%/chronar", "/opt/100%%/chronar"},
    };
    for (const auto& [program, exec] : cases) {
        EXPECT_EQ(desktopExecValue(program), exec) << program;
    }
}

TEST(XdgAutostart, EnableWritesAnEntryAndDisableRemovesIt) {
    QTemporaryDir tmp;
    // Neither "config" nor "autostart" exists yet, so enable() has to create both levels.
    const fs::path dir = fs::path(tmp.path().toStdString()) / "config" / "autostart";
    XdgAutostart autostart([dir] { return dir; }, "cz.chronar.app", "/opt/Chronar App/chronar");

    EXPECT_FALSE(autostart.isEnabled());
    EXPECT_NO_THROW(autostart.disable()) << "disabling what is off is no failure";

    autostart.enable();
    EXPECT_TRUE(autostart.isEnabled());
    EXPECT_EQ(autostart.entryPath(), dir / "cz.chronar.app.desktop");
    // The whole text is compared, so a key added, dropped or moved fails here. The path has a
    // blank, hence the quotes in Exec.
    EXPECT_EQ(readFile(dir / "cz.chronar.app.desktop"), "[Desktop Entry]\n"
                                                        "Type=Application\n"
                                                        "Name=Chronar\n"
                                                        "Exec=\"/opt/Chronar App/chronar\"\n"
                                                        "Terminal=false\n"
                                                        "X-GNOME-Autostart-enabled=true\n");
    autostart.enable();
    EXPECT_TRUE(autostart.isEnabled()) << "enabling twice keeps one entry";

    autostart.disable();
    EXPECT_FALSE(autostart.isEnabled());
    // isEnabled() is also false for an entry that is merely marked as off, so the file itself must
    // be seen to be gone.
    EXPECT_FALSE(fs::exists(dir / "cz.chronar.app.desktop"));
}

TEST(XdgAutostart, AnEntrySwitchedOffByTheDesktopIsNotEnabled) {
    QTemporaryDir tmp;
    const fs::path dir = tmp.path().toStdString();
    XdgAutostart autostart([dir] { return dir; }, "cz.chronar.app", "/usr/bin/chronar");
    for (const char* marker : {"Hidden=true", "X-GNOME-Autostart-enabled=false"}) {
        SCOPED_TRACE(marker);
        // The temporary stream closes the file at the end of the statement, before isEnabled()
        // reads it. Opening truncates, so the second round doesn't keep the entry that enable()
        // wrote in the first.
        std::ofstream(dir / "cz.chronar.app.desktop") << "[Desktop Entry]\nType=Application\nExec=chronar\n"
                                                      << marker << "\n";
        EXPECT_FALSE(autostart.isEnabled());
        autostart.enable();
        EXPECT_TRUE(autostart.isEnabled()) << "enabling replaces it";
    }
}

TEST(XdgAutostart, FailuresReachTheCaller) {
    QTemporaryDir tmp;
    const fs::path blocker = fs::path(tmp.path().toStdString()) / "autostart";
    // A plain file in the place of a parent folder stops the creation of "inner" whatever rights
    // the test runs with.
    std::ofstream(blocker) << "a file where the folder should be";
    XdgAutostart autostart([blocker] { return blocker / "inner"; }, "cz.chronar.app", "/usr/bin/chronar");
    try {
        autostart.enable();
        FAIL() << "enable should fail";
    } catch (const std::runtime_error& e) {
        // The error text has to name the path that failed, not just the reason.
        EXPECT_NE(std::string(e.what()).find("inner"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(autostart.isEnabled());

    // Construction stands outside the throw checks, so the callback's error may surface only in
    // the calls below. Unlike the blocked folder above, an unknown folder makes isEnabled() throw
    // rather than answer false.
    XdgAutostart noHome([]() -> fs::path { throw std::runtime_error("no home directory known"); }, "id",
                        "/bin/x");
    EXPECT_THROW(noHome.enable(), std::runtime_error);
    EXPECT_THROW(noHome.isEnabled(), std::runtime_error);
}

TEST(XdgAutostart, FolderFollowsXdgConfigHome) {
    // qgetenv gives an empty array both for an unset variable and for an empty one, so the flag is
    // needed to restore the right state.
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    const bool had = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", "/tmp/chronar-config");
    EXPECT_EQ(xdgAutostartDirectory(), fs::path("/tmp/chronar-config/autostart"));
    qputenv("XDG_CONFIG_HOME", "relative/ignored");
    const QByteArray home = qgetenv("HOME");
    if (!home.isEmpty()) {
        EXPECT_EQ(xdgAutostartDirectory(), fs::path(home.toStdString()) / ".config" / "autostart")
            << "a relative XDG_CONFIG_HOME is ignored";
    }
    // The environment belongs to the whole process, so later tests would see the change. The
    // checks above are EXPECT, not ASSERT, so a failing one still gets here.
    if (had) {
        qputenv("XDG_CONFIG_HOME", saved);
    } else {
        qunsetenv("XDG_CONFIG_HOME");
    }
}

TEST(XdgAutostart, TheDesktopStartsTheProgramOfTheEntryWhereverItIsInstalled) {
    QTemporaryDir tmp;
    const fs::path root = tmp.path().toStdString();
    // Blanks, quotes, a dollar and a backslash in the folder of the program. (Not a percent sign:
    // GLib looks for the program before it turns the entry's "%%" into "%", and refuses the entry.)
    const fs::path folder = root / "Chronar App" / "it's $HOME (1) \\ x";
    fs::create_directories(folder);
    const fs::path program = folder / "chronar";
    const fs::path marker = root / "started";
    // The script writes the number of its arguments, so the marker shows both that it ran and that
    // the path wasn't split at its blanks.
    std::ofstream(program) << "#!/bin/sh\necho \"$#\" > '" << marker.string() << "'\n";
    fs::permissions(program, fs::perms::owner_all);
    XdgAutostart autostart([root] { return root / "autostart"; }, "cz.chronar.app", program.string());
    autostart.enable();

    // GLib's desktop-entry parser, which desktop sessions start their autostart entries with.
    const QString script =
        QStringLiteral("import sys\n"
                       "from gi.repository import Gio\n"
                       "info = Gio.DesktopAppInfo.new_from_filename(sys.argv[1])\n"
                       "if info is None:\n"
                       "    sys.exit('the entry was refused (unreadable, or its program not found)')\n"
                       "print(info.get_commandline())\n"
                       "sys.exit(0 if info.launch([], None) else 'not launched')\n");
    QProcess python;
    // sys.exit with a text prints it to stderr and exits with 1; merging the channels brings that
    // text into the failure message below.
    python.setProcessChannelMode(QProcess::MergedChannels);
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), script, QString::fromStdString(autostart.entryPath().string())});
    ASSERT_TRUE(python.waitForFinished(20000));
    const std::string said = python.readAll().toStdString();
    ASSERT_EQ(python.exitCode(), 0) << said << readFile(autostart.entryPath());
    // The program runs apart from the launcher; it has its moment to write.
    for (int i = 0; i < 400 && readFile(marker).empty(); ++i) {
        // Waits at most 400 × 25 ms = 10 s. The shell creates the marker empty before echo fills
        // it, so the loop waits for content, not for the file.
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    EXPECT_EQ(readFile(marker), "0\n") << "started with no arguments; " << said;
}
