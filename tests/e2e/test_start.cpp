#include "support/chronar_process.h"

#include <QDir>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <signal.h>

namespace fs = std::filesystem;
using namespace chronar;

namespace {

constexpr const char* kSecret = "client-secret-that-must-not-be-logged";

} // namespace

// Started with fresh XDG folders, the program writes its first records to Chronar.log and leaves
// with exit code 0 soon after a termination signal.
TEST(Start, LogsAndQuitsWithZeroOnTerminationSignals) {
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
        test::ChronarProcess chronar;
        chronar.env().insert("CHRONAR_GOOGLE_CLIENT_SECRET", kSecret);
        chronar.env().remove("CHRONAR_API_BASE_URL");
        ASSERT_TRUE(chronar.start()) << "log: " << chronar.log() << "\noutput: " << chronar.output();

        ASSERT_TRUE(chronar.stop(signal)) << "quits within 2 s";
        EXPECT_EQ(chronar.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(chronar.process().exitCode(), 0);

        const auto text = chronar.log();
        EXPECT_NE(text.find("] [chronar] [info] Chronar 2.2.0 starting\n"), std::string::npos) << text;
        EXPECT_NE(text.find("[info] exit code 0\n"), std::string::npos) << text;
        EXPECT_EQ(text.find(kSecret), std::string::npos) << "secrets never reach the log";
        const auto output = chronar.output();
        EXPECT_NE(output.find("Chronar 2.2.0 starting"), std::string::npos)
            << "the log goes to standard output too";
        EXPECT_EQ(output.find(kSecret), std::string::npos);
        EXPECT_TRUE(fs::exists(chronar.dataDir() / "localstore.sqlite3"));
    }
}

// A server address over plain http would carry the user's tokens in the clear: the program says so
// in its log and runs on the sample data.
TEST(Start, APlainHttpServerAddressIsRefusedAndTheSampleDataServe) {
    test::ChronarProcess chronar;
    chronar.env().insert("CHRONAR_API_BASE_URL", "http://brix.firma.test");
    chronar.env().insert("CHRONAR_GOOGLE_CLIENT_ID", "id.apps.test");
    ASSERT_TRUE(chronar.start()) << "log: " << chronar.log() << "\noutput: " << chronar.output();
    ASSERT_TRUE(chronar.stop(SIGTERM));
    EXPECT_EQ(chronar.process().exitCode(), 0);
    const auto text = chronar.log();
    EXPECT_NE(
        text.find(
            "[warning] the server address http://brix.firma.test is refused: tokens go over https only"),
        std::string::npos)
        << text;
    EXPECT_NE(text.find("api base url (empty: stub backend)"), std::string::npos) << text;
}

// "--version" and "--help" answer from the arguments alone: exit 0 at once, with no display, and
// nothing written (no log, no store, no lock).
TEST(Start, VersionAndHelpAnswerWithoutTouchingAnything) {
    struct Case {
        const char* option;
        const char* expected;
    };
    const Case cases[] = {{"--version", "Chronar 2.2.0\n"},
                          {"-V", "Chronar 2.2.0\n"},
                          {"--help", "Použití: chronar"},
                          {"-h", "--version"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        test::ChronarProcess chronar;
        chronar.env().remove("DISPLAY");
        chronar.env().remove("WAYLAND_DISPLAY");
        chronar.env().remove("QT_QPA_PLATFORM");
        QProcess& process = chronar.process();
        process.setProcessEnvironment(chronar.env());
        process.start(CHRONAR_EXECUTABLE, {c.option});
        ASSERT_TRUE(process.waitForFinished(5000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
        const std::string out = process.readAllStandardOutput().toStdString();
        EXPECT_NE(out.find(c.expected), std::string::npos) << out;
        EXPECT_FALSE(fs::exists(chronar.logFile())) << "no log";
        EXPECT_FALSE(fs::exists(chronar.dataDir())) << "no store";
        EXPECT_TRUE(QDir(chronar.path("runtime")).isEmpty()) << "no lock, no socket";
    }
}
