#include "shell/file_util.h"
#include "support/qt_wait.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <signal.h>

namespace fs = std::filesystem;
using chronar::test::readFile;
using chronar::test::waitUntil;

namespace {

constexpr const char* kSecret = "client-secret-that-must-not-be-logged";

} // namespace

// Started with fresh XDG folders, the program writes its first records to Chronar.log and leaves
// with exit code 0 soon after a termination signal.
TEST(Start, LogsAndQuitsWithZeroOnTerminationSignals) {
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
        QTemporaryDir tmp;
        ASSERT_TRUE(tmp.isValid());
        const QString runtime = tmp.filePath("runtime");
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("HOME", tmp.filePath("home"));
        env.insert("XDG_DATA_HOME", tmp.filePath("data"));
        env.insert("XDG_STATE_HOME", tmp.filePath("state"));
        env.insert("XDG_RUNTIME_DIR", runtime);
        env.insert("CHRONAR_APP_ID", "cz.chronar.app");
        env.insert("CHRONAR_GOOGLE_CLIENT_SECRET", kSecret);
        env.remove("CHRONAR_API_BASE_URL");

        QProcess chronar;
        chronar.setProcessEnvironment(env);
        chronar.setProcessChannelMode(QProcess::MergedChannels);
        chronar.start(CHRONAR_EXECUTABLE, {});
        ASSERT_TRUE(chronar.waitForStarted(5000));

        const fs::path log =
            fs::path(tmp.filePath("state").toStdString()) / "cz.chronar.app" / "logs" / "Chronar.log";
        ASSERT_TRUE(
            waitUntil([&] { return readFile(log).find("event loop running") != std::string::npos; }, 10000))
            << "log: " << readFile(log) << "\noutput: " << chronar.readAll().toStdString();

        ::kill(static_cast<pid_t>(chronar.processId()), signal);
        ASSERT_TRUE(chronar.waitForFinished(2000)) << "quits within 2 s";
        EXPECT_EQ(chronar.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(chronar.exitCode(), 0);

        const auto text = readFile(log);
        EXPECT_NE(text.find("] [chronar] [info] Chronar 2.2.0 starting\n"), std::string::npos) << text;
        EXPECT_NE(text.find("[info] exit code 0\n"), std::string::npos) << text;
        EXPECT_EQ(text.find(kSecret), std::string::npos) << "secrets never reach the log";
        const auto output = chronar.readAll().toStdString();
        EXPECT_NE(output.find("Chronar 2.2.0 starting"), std::string::npos)
            << "the log goes to standard output too";
        EXPECT_EQ(output.find(kSecret), std::string::npos);
        EXPECT_TRUE(fs::exists(fs::path(tmp.filePath("data").toStdString()) / "cz.chronar.app" /
                               "localstore.sqlite3"));
    }
}
