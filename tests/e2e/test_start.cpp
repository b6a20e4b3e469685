#include "support/chronar_process.h"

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
