/*
 * Runs the logger against real files in a temporary directory and checks what is left on disk.
 * Each test calls setupLogging, writes records, then reads the live file and the dated files back
 * as text, so records must be on disk without an explicit flush. The cases cover rotation by size,
 * pruning at start, the line format and the bridge that turns a level and a list of values into a
 * record.
 */
#include "shell/log_bridge.h"
#include "shell/logging.h"

#include "file_util.h"
#include <spdlog/spdlog.h>

#include <QDateTime>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <regex>

using namespace chronar;
namespace fs = std::filesystem;

namespace {

// Used with regex_match, which must cover the whole name, so neither the live Chronar.log nor a
// name such as Chronar_notes.log counts as rotated.
const std::regex kRotatedName(R"(Chronar_\d{4}-\d{2}-\d{2}_\d{2}-\d{2}-\d{2}-\d{3}\.log)");

// Keeps the order in which fileNames returns the names and does no sorting itself; the rotation
// test relies on that order being by name.
std::vector<std::string> rotatedFiles(const fs::path& dir) {
    std::vector<std::string> rotated;
    for (const auto& name : test::fileNames(dir)) {
        if (std::regex_match(name, kRotatedName)) {
            rotated.push_back(name);
        }
    }
    return rotated;
}

// The numbers of the "record N" lines of a text, in order.
std::vector<int> recordNumbers(const std::string& text) {
    std::vector<int> numbers;
    // The pattern also matches inside "debug record 5 ", so a debug line that got through would
    // repeat a number and break the run of consecutive numbers too.
    static const std::regex record(R"(record (\d+) )");
    for (std::sregex_iterator it(text.begin(), text.end(), record), end; it != end; ++it) {
        numbers.push_back(std::stoi((*it)[1]));
    }
    return numbers;
}

class LogTest : public ::testing::Test {
protected:
    // spdlog's registry is global to the process and refuses a second logger of the same name, so
    // each test has to leave it empty. This runs before tmp is destroyed.
    void TearDown() override { spdlog::drop_all(); }
    QTemporaryDir tmp;
    fs::path dir() const { return fs::path(tmp.path().toStdString()) / "logs"; }
};

} // namespace

TEST_F(LogTest, RotatesIntoThreeDatedFilesThatSortByAge) {
    // A line here takes about 113 bytes: 43 for the time, target and level, 69 for the text and
    // one newline. Three fit in 400 bytes and a fourth does not, so four files hold at most 12 of
    // the 20 records and the first ones must be gone.
    constexpr std::size_t kMax = 400;
    auto log = setupLogging(dir(), kMax, false);
    const std::string padding(60, 'x');
    for (int i = 0; i < 20; ++i) {
        log->info("record {} {}", i, padding);
        log->debug("debug record {} {}", i, padding);
    }

    const auto rotated = rotatedFiles(dir());
    ASSERT_EQ(rotated.size(), 3u) << "three dated files are kept";
    EXPECT_EQ(test::fileNames(dir()).size(), 4u) << "the dated files and Chronar.log, nothing else";

    // Read oldest to newest by name, then the live file: the records must come out in order, the
    // newest last, with the oldest ones deleted.
    std::string all;
    for (const auto& name : rotated) {
        const auto text = test::readFile(dir() / name);
        EXPECT_LE(text.size(), kMax) << name;
        EXPECT_FALSE(text.empty()) << name;
        all += text;
    }
    const auto live = test::readFile(dir() / kLogFileName);
    EXPECT_LE(live.size(), kMax);
    all += live;
    const auto numbers = recordNumbers(all);
    // Stops the test here, because front() and back() on an empty vector are undefined.
    ASSERT_FALSE(numbers.empty());
    EXPECT_EQ(numbers.back(), 19);
    EXPECT_GT(numbers.front(), 0) << "the oldest records went with the deleted files";
    // A step of exactly one catches a gap, a repeat and a wrong file order alike.
    for (std::size_t i = 1; i < numbers.size(); ++i) {
        EXPECT_EQ(numbers[i], numbers[i - 1] + 1) << "names sort by age, no record lost between kept files";
    }
    EXPECT_EQ(all.find("debug record"), std::string::npos) << "debug records are dropped";
}

TEST_F(LogTest, StartPrunesToThreeDatedFilesAndAppends) {
    const std::vector<std::string> old = {
        "Chronar_2020-01-01_00-00-00-000.log", "Chronar_2020-01-02_00-00-00-000.log",
        "Chronar_2020-01-03_00-00-00-000.log", "Chronar_2020-01-04_00-00-00-000.log",
        "Chronar_2020-01-05_00-00-00-000.log",
    };
    for (const auto& name : old) {
        test::writeFile(dir() / name, "old\n");
    }
    // Not of the dated form: never touched.
    test::writeFile(dir() / "Chronar_notes.log", "keep\n");
    // This name and the next differ from the dated form in one part each, the prefix and the
    // extension, so pruning has to check both.
    test::writeFile(dir() / "Other_2020-01-01_00-00-00-000.log", "keep\n");
    test::writeFile(dir() / "Chronar_2020-01-01_00-00-00-000.txt", "keep\n");
    test::writeFile(dir() / kLogFileName, "earlier run\n");

    // Pruning is expected from the setup itself: five dated files become three, and the two
    // earliest dates go.
    auto log = setupLogging(dir(), kLogMaxBytes, false);
    log->info("started again");

    // Compares the order as well as the names; Chronar.log comes first because '.' sorts before
    // '_'.
    EXPECT_EQ(test::fileNames(dir()),
              (std::vector<std::string>{
                  "Chronar.log", "Chronar_2020-01-01_00-00-00-000.txt", "Chronar_2020-01-03_00-00-00-000.log",
                  "Chronar_2020-01-04_00-00-00-000.log", "Chronar_2020-01-05_00-00-00-000.log",
                  "Chronar_notes.log", "Other_2020-01-01_00-00-00-000.log"}));
    const auto live = test::readFile(dir() / kLogFileName);
    EXPECT_EQ(live.rfind("earlier run\n", 0), 0u) << "the live file is appended to";
    EXPECT_NE(live.find("started again"), std::string::npos);
}

TEST_F(LogTest, LineHasUtcTimeTargetLevelAndMessage) {
    // A zone far from UTC, so local time stamps would show.
    const char* oldTz = std::getenv("TZ");
    // Copied because the later setenv may invalidate the pointer that getenv returned.
    const std::string savedTz = oldTz ? oldTz : "";
    // POSIX zone strings count west of UTC as positive, so -5:45 puts local time 5 hours 45
    // minutes ahead of UTC.
    setenv("TZ", "XYZ-5:45", 1);
    tzset();
    auto log = setupLogging(dir(), kLogMaxBytes, false);
    log->info("hello");
    // The zone is restored before any assertion, since a failing ASSERT returns at once and would
    // leave it changed for later tests.
    if (oldTz) {
        setenv("TZ", savedTz.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();

    const auto text = test::readFile(dir() / kLogFileName);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(
        text, m,
        std::regex(R"(\[(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})\.\d{3}\] \[chronar\] \[info\] hello\n)")))
        << text;
    const auto stamp = QDateTime::fromString(QString::fromStdString(m[1].str()), "yyyy-MM-dd HH:mm:ss");
    const auto nowUtc = QDateTime::currentDateTimeUtc();
    auto stampUtc = stamp;
    // Keeps the date and clock digits and only relabels them as UTC; a conversion would shift them
    // by the local offset.
    stampUtc.setTimeZone(QTimeZone::utc());
    // A local stamp would be off by 20700 seconds, far beyond the 120 allowed for a slow run.
    EXPECT_LT(std::abs(stampUtc.secsTo(nowUtc)), 120) << "time stamps are UTC";
}

TEST_F(LogTest, BridgeWritesOneRecordOfTheGivenLevel) {
    struct Case {
        std::string level;
        LogValues values;
        std::string line;
    };
    // Strings appear without quotes, other JSON in compact form, and an exception as its message.
    // A stack follows on new lines if there is one, and the level "debug" comes out as info.
    const std::vector<Case> cases = {
        {"error", {"boom"}, "[ui] [error] boom"},
        {"warn",
         {"count", Json(2), Json{{"k", true}}, Json::array({1, "a"})},
         R"([ui] [warning] count 2 {"k":true} [1,"a"])"},
        {"info", {Json("quoted?"), Json(nullptr)}, "[ui] [info] quoted? null"},
        {"debug", {std::runtime_error("plain failure")}, "[ui] [info] plain failure"},
        {"warn",
         {LogValue::failure("sign-in failed", "at ensureToken\nat start")},
         "[ui] [warning] sign-in failed\nat ensureToken\nat start"},
        {"error", {LogValue::failure("no stack")}, "[ui] [error] no stack"},
    };
    setupLogging(dir(), kLogMaxBytes, false);
    for (const auto& c : cases) {
        logRecord(c.level, c.values);
    }
    const auto text = test::readFile(dir() / kLogFileName);
    std::size_t from = 0;
    for (const auto& c : cases) {
        // The leading "] " is the end of the time stamp and the newline ends the record, so extra
        // text on either side fails. Searching on from the last match also checks the order.
        const auto at = text.find("] " + c.line + "\n", from);
        ASSERT_NE(at, std::string::npos) << c.line << "\n--- in ---\n" << text;
        from = at + c.line.size();
    }
}
