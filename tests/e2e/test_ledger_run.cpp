#include "ledger/format.h"
#include "ledger/ledger_json.h"
#include "ledger/persistence.h"
#include "shell/local_store.h"
#include "support/chronar_process.h"
#include "support/requests.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace chronar;

namespace {

// An active request on one day, as the runs seed them.
// "a" holding 10 s and "b" holding 20 s, both active.
LedgerState twoActiveRequests() {
    LedgerState s;
    s.requests = {test::request("a", "active", 10).on("2026-01-05"),
                  test::request("b", "active", 20).on("2026-01-05")};
    return s;
}

} // namespace

// The running program collects time into the stored ledger: seeded with two active requests, it
// saves the grown state every ten seconds while it runs and again when it is terminated. Each
// second goes to the two requests in equal halves; the idle and away bookkeeping is reset and
// today is in the day lists.
TEST(LedgerRun, CollectsTimeAndSavesItWhileRunningAndOnTermination) {
    test::ChronarProcess chronar;
    const fs::path dataDir = chronar.dataDir();
    fs::create_directories(dataDir);

    LedgerState seeded = twoActiveRequests();
    seeded.idleDays = {{"2026-01-05", 300}};
    seeded.idleLive = 12;
    seeded.away = true;
    seeded.awayDays = {{"2026-01-05", 400}};
    {
        LocalStore store(dataDir / kLocalStoreFileName);
        ASSERT_TRUE(store.set(kStateKey, toJsonText(seeded)));
    }

    QElapsedTimer lifetime;
    lifetime.start();
    const std::string firstDay = todayKey();
    ASSERT_TRUE(chronar.start()) << chronar.log();
    QElapsedTimer running;
    running.start();

    // The save the program makes while it runs, once it holds collected time.
    std::optional<LedgerState> whileRunning;
    test::waitUntil(
        [&] {
            const LedgerState state = parseLedgerState(test::readFile(dataDir / "state.json"));
            if (state.requests.size() == 2 && state.requests[0].held > seeded.requests[0].held) {
                whileRunning = state;
            }
            return whileRunning.has_value();
        },
        15000);
    const double ranSeconds = running.elapsed() / 1000.0;
    ASSERT_TRUE(chronar.stop(SIGTERM, 5000)) << "the program ended early or did not quit";
    const double livedSeconds = lifetime.elapsed() / 1000.0;
    EXPECT_EQ(chronar.process().exitCode(), 0) << chronar.output();
    ASSERT_TRUE(whileRunning) << "no save with collected time while running";
    EXPECT_DOUBLE_EQ(whileRunning->requests[0].held - 10, whileRunning->requests[1].held - 20);

    LocalStore store(dataDir / kLocalStoreFileName);
    const StoreRead main = store.get(kStateKey);
    ASSERT_TRUE(main.ok());
    EXPECT_EQ(test::readFile(dataDir / "state.json"), main.value) << "the state file holds the same text";

    const LedgerState saved = parseLedgerState(main.value);
    ASSERT_EQ(saved.requests.size(), 2u);
    // The days the run saw: one, or two when it went past midnight.
    const std::string lastDay = todayKey();
    std::vector<std::string> days = {"2026-01-05", firstDay};
    if (lastDay != firstDay) {
        days.push_back(lastDay);
    }
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(saved.requests[i].id);
        const double grown = saved.requests[i].held - seeded.requests[i].held;
        EXPECT_GE(saved.requests[i].held, whileRunning->requests[i].held) << "nothing collected is lost";
        // One tick a second, each split between the two requests: no more than the program's
        // lifetime allows (the tick keeps to whole seconds of the clock, so the first may come up
        // to half a second early), and at most a tick at either end (and one late tick) less than
        // the time it ran.
        EXPECT_LE(grown, (livedSeconds + 0.5) / 2);
        EXPECT_GE(grown, (ranSeconds - 3) / 2);
        std::vector<std::string> savedDays;
        for (const DayWeight& d : saved.requests[i].days) {
            savedDays.push_back(d.date);
        }
        EXPECT_EQ(savedDays, days);
    }
    EXPECT_DOUBLE_EQ(saved.requests[0].held - 10, saved.requests[1].held - 20)
        << "every second split equally";
    EXPECT_TRUE(saved.idleDays.empty());
    EXPECT_EQ(saved.idleLive, 0);
    EXPECT_FALSE(saved.away);
    EXPECT_TRUE(saved.awayDays.empty());
}

// Under a file size limit (RLIMIT_FSIZE) a save that would grow a file past it fails like one on a
// full disk, and is logged; the program is not killed by SIGXFSZ and quits as usual.
TEST(LedgerRun, SavesPastTheFileSizeLimitFailWithoutEndingTheProgram) {
    constexpr rlim_t kLimit = 256 * 1024;
    test::ChronarProcess chronar;
    const fs::path dataDir = chronar.dataDir();
    fs::create_directories(dataDir);

    // A ledger whose text is larger than the limit, with an active request so that it is saved.
    LedgerState seeded;
    seeded.requests.push_back(test::request("a", "active", 0).tno("T1").on("2026-01-05"));
    std::vector<HistoryEntry> history;
    for (int i = 0; i < 3000; ++i) {
        history.push_back(
            {"T" + std::to_string(100000 + i), "Projekt", std::string(100, 'x'), 3600, "2026-01-05"});
    }
    seeded.history = HistoryList(std::move(history));
    const std::string text = toJsonText(seeded);
    ASSERT_GT(text.size(), kLimit);
    {
        LocalStore store(dataDir / kLocalStoreFileName);
        ASSERT_TRUE(store.set(kStateKey, text));
    }

    chronar.process().setChildProcessModifier([] {
        const rlimit limit{kLimit, kLimit};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    ASSERT_TRUE(chronar.start()) << chronar.log();
    const std::string fileFails = "[warning] saving the state file fails: File too large";
    const std::string storeFails = "[warning] writing the local store fails: ";
    test::waitUntil([&] { return chronar.log().find(fileFails) != std::string::npos || !chronar.running(); },
                    20000);
    const std::string log = chronar.log();
    ASSERT_TRUE(chronar.running()) << "the program ended: " << chronar.output() << log;
    EXPECT_NE(log.find(fileFails), std::string::npos) << log;
    EXPECT_NE(log.find(storeFails), std::string::npos) << log;

    ASSERT_TRUE(chronar.stop(SIGTERM, 5000));
    EXPECT_EQ(chronar.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(chronar.process().exitCode(), 0) << chronar.output();
    EXPECT_FALSE(fs::exists(dataDir / "state.json")) << "the partial file never took the name";
}

namespace {

LedgerState holding(double held) {
    LedgerState s;
    s.requests.push_back(test::request("a", "active", held).tno("T1").on("2026-01-05"));
    return s;
}

} // namespace

// The program starts from the newest good copy of the ledger, says so, and its saves keep the good
// backup: a main entry that is JSON but no ledger, or one left behind while only the state file was
// saved, loses nothing.
TEST(LedgerRun, StartsFromTheNewestGoodCopyAndKeepsTheBackupGood) {
    using namespace std::chrono;
    const std::int64_t now = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    const std::string backup = toJsonText(holding(3590));
    const std::string stale = toJsonText(holding(3601));
    const struct {
        std::string what;
        std::string main;
        std::string backupAfter;
    } cases[] = {
        {"main entry JSON but no ledger", R"({"requests":"oops"})", backup},
        {"main entry older than the file", stale, stale},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::ChronarProcess chronar;
        const fs::path dataDir = chronar.dataDir();
        fs::create_directories(dataDir);
        {
            LocalStore store(dataDir / kLocalStoreFileName);
            ASSERT_TRUE(store.write({{kStateKey, c.main},
                                     {kStateSavedAtKey, std::to_string(now - 60'000)},
                                     {kStateBackupKey, backup}}));
        }
        const fs::path file = dataDir / "state.json";
        test::writeFile(file, toJsonText(holding(3625)));
        const std::int64_t fileAt = now - 30'000;
        const timespec times[2] = {{fileAt / 1000, 0}, {fileAt / 1000, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);

        ASSERT_TRUE(chronar.start()) << chronar.log();
        const std::string notice =
            "[warning] Chronar — obnova dat: Uložená data se nepodařilo načíst z hlavního "
            "úložiště, ale Chronar je obnovil ze zálohy (souboru state.json).";
        EXPECT_TRUE(test::waitUntil([&] { return chronar.log().find(notice) != std::string::npos; }))
            << chronar.log();
        ASSERT_TRUE(chronar.stop(SIGTERM, 5000));
        EXPECT_EQ(chronar.process().exitCode(), 0) << chronar.output();

        LocalStore store(dataDir / kLocalStoreFileName);
        const StoreRead main = store.get(kStateKey);
        ASSERT_TRUE(main.ok());
        const LedgerState saved = parseLedgerState(main.value);
        ASSERT_EQ(saved.requests.size(), 1u) << main.value;
        EXPECT_GE(saved.requests[0].held, 3625) << "the file's seconds are all there";
        EXPECT_EQ(test::readFile(file), main.value);
        EXPECT_EQ(store.get(kStateBackupKey).value, c.backupAfter);
    }
}

namespace {

enum class Place { CutInHalf, Zeroed, Locked, LockedForAMoment, FolderIsAFile };

// Another program holding a store's file locked while it lives.
class StoreLock {
public:
    explicit StoreLock(const fs::path& file) {
        auto db = QSqlDatabase::addDatabase("QSQLITE", kName);
        db.setDatabaseName(QString::fromStdString(file.string()));
        locked_ = db.open();
        QSqlQuery q(db);
        locked_ = locked_ && q.exec("PRAGMA locking_mode=EXCLUSIVE") && q.exec("BEGIN EXCLUSIVE") &&
                  q.exec("UPDATE kv SET value = value WHERE key = 'none'");
    }
    ~StoreLock() { release(); }
    bool locked() const { return locked_; }
    void release() {
        if (!QSqlDatabase::contains(kName)) {
            return;
        }
        {
            auto db = QSqlDatabase::database(kName, false);
            QSqlQuery(db).exec("COMMIT");
            db.close();
        }
        QSqlDatabase::removeDatabase(kName);
    }

private:
    static constexpr const char* kName = "locking-program";
    bool locked_ = false;
};

} // namespace

// The real program starts whatever happened to its store or its data folder, loads the best copy
// left, says so once, and goes on saving: a damaged store is set aside for a fresh one; a locked one
// is waited for a while, then left alone (its main entry kept aside, unread) and written again once
// it is released.
TEST(LedgerRun, StartsThroughADamagedOrLockedStoreOrDataFolder) {
    const std::string recovered =
        "[warning] Chronar — obnova dat: Uložená data se nepodařilo načíst z hlavního "
        "úložiště, ale Chronar je obnovil ze zálohy (souboru state.json).";
    const std::string lost = "[warning] Chronar — obnova dat: Uložená data byla poškozena a nepodařilo se je "
                             "obnovit ze žádné zálohy.";
    const std::string mainText = toJsonText(holding(3601));
    const std::string backupText = toJsonText(holding(3590));
    const std::string fileText = toJsonText(holding(3625));
    const struct {
        std::string what;
        Place place;
        bool withFile;
        std::string notice;
        double heldAtLeast; // what the store holds after the program quit (0: nothing loaded)
        double heldBelow = 1e9;
    } cases[] = {
        {"store cut at half its length", Place::CutInHalf, true, recovered, 3625},
        {"store overwritten with zeros, no state file", Place::Zeroed, false, lost, 0},
        {"store locked by another program", Place::Locked, true, recovered, 3625},
        // Released within the wait: the main entry loads, though the file holds more.
        {"store locked for a moment", Place::LockedForAMoment, true, "", 3601, 3625},
        {"data folder replaced by a file", Place::FolderIsAFile, false, lost, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::ChronarProcess chronar;
        const fs::path dataDir = chronar.dataDir();
        const fs::path storeFile = dataDir / kLocalStoreFileName;
        const fs::path stateFile = dataDir / "state.json";
        fs::create_directories(dataDir);
        {
            LocalStore store(storeFile);
            ASSERT_TRUE(store.write({{kStateKey, mainText}, {kStateBackupKey, backupText}}));
        }
        const std::string bytes = test::readFile(storeFile);
        std::optional<StoreLock> lock;
        switch (c.place) {
        case Place::CutInHalf:
            test::writeFile(storeFile, bytes.substr(0, bytes.size() / 2));
            break;
        case Place::Zeroed:
            test::writeFile(storeFile, std::string(bytes.size(), '\0'));
            break;
        case Place::Locked:
        case Place::LockedForAMoment:
            lock.emplace(storeFile);
            ASSERT_TRUE(lock->locked());
            break;
        case Place::FolderIsAFile:
            fs::remove_all(dataDir);
            test::writeFile(dataDir, "not a folder");
            break;
        }
        if (c.withFile) {
            test::writeFile(stateFile, fileText);
        }
        const auto namesBefore =
            c.place == Place::FolderIsAFile ? std::vector<std::string>{} : test::fileNames(dataDir);

        ASSERT_TRUE(chronar.start()) << chronar.log();
        if (c.place == Place::LockedForAMoment) {
            test::waitUntil([] { return false; }, 1000);
            lock->release();
            // The start tries the store again four times a second.
            test::waitUntil([] { return false; }, 2000);
        }
        EXPECT_TRUE(test::waitUntil([&] { return chronar.log().find(c.notice) != std::string::npos; }, 20000))
            << chronar.log();
        if (c.place == Place::Locked) {
            EXPECT_EQ(test::fileNames(dataDir), namesBefore) << "a locked store is not set aside";
            lock->release();
        }
        ASSERT_TRUE(chronar.stop(SIGTERM, 5000)) << chronar.log();
        EXPECT_EQ(chronar.process().exitCode(), 0) << chronar.output();
        const std::string log = chronar.log();
        std::size_t notices = 0;
        for (auto at = log.find("Chronar — obnova dat"); at != std::string::npos;
             at = log.find("Chronar — obnova dat", at + 1)) {
            ++notices;
        }
        EXPECT_EQ(notices, c.notice.empty() ? 0u : 1u) << log;

        if (c.place == Place::FolderIsAFile) {
            EXPECT_EQ(test::readFile(dataDir), "not a folder");
            continue;
        }
        // The damaged file lies beside under a dated name; a locked one was never moved.
        std::vector<std::string> aside;
        for (const auto& name : test::fileNames(dataDir)) {
            if (name.find(".damaged-") != std::string::npos && !name.ends_with("-wal") &&
                !name.ends_with("-shm")) {
                aside.push_back(name);
            }
        }
        if (c.place == Place::Locked || c.place == Place::LockedForAMoment) {
            EXPECT_TRUE(aside.empty());
        } else {
            ASSERT_EQ(aside.size(), 1u) << ::testing::PrintToString(test::fileNames(dataDir));
            EXPECT_EQ(test::readFile(dataDir / aside[0]).size(),
                      c.place == Place::CutInHalf ? bytes.size() / 2 : bytes.size());
        }
        LocalStore store(storeFile);
        EXPECT_FALSE(store.setAside());
        const StoreRead main = store.get(kStateKey);
        ASSERT_TRUE(main.ok());
        EXPECT_EQ(test::readFile(stateFile), main.value);
        const LedgerState saved = parseLedgerState(main.value);
        if (c.heldAtLeast > 0) {
            ASSERT_EQ(saved.requests.size(), 1u) << main.value;
            EXPECT_GE(saved.requests[0].held, c.heldAtLeast) << "the state file's seconds are all there";
            EXPECT_LT(saved.requests[0].held, c.heldBelow) << "the main entry was loaded";
        } else {
            EXPECT_TRUE(saved.requests.empty()) << main.value;
        }
        // Only a good state ever reaches the backup: the locked store's previous main entry.
        const StoreRead backup = store.get(kStateBackupKey);
        if (c.place == Place::Locked || c.place == Place::LockedForAMoment) {
            EXPECT_EQ(backup.value, mainText);
            // Held past the wait, the main entry was never read: the first save kept it aside.
            const StoreRead unread = store.get(kStateUnreadKey);
            if (c.place == Place::Locked) {
                EXPECT_EQ(unread.value, mainText);
            } else {
                EXPECT_EQ(unread.status, StoreRead::Status::Absent);
            }
        } else {
            EXPECT_EQ(backup.status, StoreRead::Status::Absent);
        }
    }
}

namespace {

std::size_t occurrences(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

} // namespace

// A data folder that turns read-only (as a file system remounted read-only does; root is no
// exception) neither stops the program nor costs a second: it goes on collecting, says once per
// kind of failure that saving fails and once that it works again, and the first save after the
// fault holds everything collected meanwhile. Twice: with the folder read-only from the start
// (the store can't even be opened, the state file is read) and turning read-only while it runs.
TEST(LedgerRun, ReadOnlyDataFolderLosesNoSecond) {
    test::ChronarProcess chronar;
    const fs::path dataDir = chronar.dataDir();
    const fs::path stateFile = dataDir / "state.json";
    const QString readOnly = chronar.path("read-only");
    const auto setReadOnly = [&](bool on) {
        if (on) {
            test::writeFile(readOnly.toStdString(), "");
        } else {
            fs::remove(readOnly.toStdString());
        }
    };
    LedgerState seeded = twoActiveRequests();
    fs::create_directories(dataDir);
    {
        LocalStore store(dataDir / kLocalStoreFileName);
        ASSERT_TRUE(store.set(kStateKey, toJsonText(seeded)));
    }
    test::writeFile(stateFile, toJsonText(seeded));
    chronar.env().insert("LD_PRELOAD", CHRONAR_READONLY_FOLDER_LIB);
    chronar.env().insert("CHRONAR_TEST_READONLY_FOLDER", QString::fromStdString(dataDir.string()));
    chronar.env().insert("CHRONAR_TEST_READONLY_SWITCH", readOnly);
    // An instrumented build's runtime wants to be loaded first; the preloaded folder goes first.
    chronar.env().insert("ASAN_OPTIONS", chronar.env().value("ASAN_OPTIONS") + ":verify_asan_link_order=0");

    // Seconds collected by request "a" in a saved text (each tick gives it half a second).
    const auto collected = [&](const std::string& text) {
        const LedgerState state = parseLedgerState(text);
        EXPECT_EQ(state.requests.size(), 2u) << text;
        if (state.requests.size() != 2) {
            return -1.0;
        }
        EXPECT_DOUBLE_EQ(state.requests[0].held - 10, state.requests[1].held - 20) << text;
        return state.requests[0].held - 10;
    };
    const auto waitForLine = [&](const std::string& line, std::size_t count, int timeoutMs = 15000) {
        return test::waitUntil(
                   [&] { return occurrences(chronar.log(), line) >= count || !chronar.running(); },
                   timeoutMs) &&
               chronar.running();
    };
    const std::string openFails =
        "[warning] opening the local store " + (dataDir / kLocalStoreFileName).string() + " fails: ";
    const std::string openWorks =
        "[info] opening the local store " + (dataDir / kLocalStoreFileName).string() + " works again";
    const std::string writeFails = "[warning] writing the local store fails: ";
    const std::string writeWorks = "[info] writing the local store works again";
    const std::string fileFails = "[warning] saving the state file fails: Read-only file system";
    const std::string fileWorks = "[info] saving the state file works again";

    // Read-only from the start: the store can't be opened, the state file is read.
    setReadOnly(true);
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(chronar.start()) << chronar.log();
    EXPECT_TRUE(waitForLine("obnovil ze zálohy (souboru state.json)", 1)) << chronar.log();
    ASSERT_TRUE(waitForLine(fileFails, 1)) << chronar.log();
    // A save failed (they come every ten seconds); a few more seconds are collected meanwhile.
    ASSERT_FALSE(test::waitUntil([&] { return !chronar.running(); }, 2500));
    EXPECT_EQ(test::readFile(stateFile), toJsonText(seeded)) << "nothing was written";
    setReadOnly(false);
    const double liftedAfter = clock.elapsed() / 1000.0;
    ASSERT_TRUE(waitForLine(fileWorks, 1)) << chronar.log();
    ASSERT_TRUE(waitForLine(openWorks, 1)) << chronar.log();
    const double first = collected(test::readFile(stateFile));
    EXPECT_GE(first, (liftedAfter - 3) / 2) << "the seconds of the fault were kept";
    EXPECT_LE(first, (clock.elapsed() / 1000.0 + 1) / 2) << "a tick a second, one at the start";
    {
        LocalStore store(dataDir / kLocalStoreFileName);
        EXPECT_EQ(store.get(kStateKey).value, test::readFile(stateFile));
    }

    // Read-only while it runs, with the store open.
    setReadOnly(true);
    const double faultFrom = clock.elapsed() / 1000.0;
    ASSERT_TRUE(waitForLine(writeFails, 1)) << chronar.log();
    ASSERT_TRUE(waitForLine(fileFails, 2)) << chronar.log();
    const std::string heldDuringFault = test::readFile(stateFile);
    setReadOnly(false);
    const double faultTo = clock.elapsed() / 1000.0;
    ASSERT_TRUE(waitForLine(writeWorks, 1)) << chronar.log();
    ASSERT_TRUE(waitForLine(fileWorks, 2)) << chronar.log();
    const std::string after = test::readFile(stateFile);
    EXPECT_LE(collected(heldDuringFault), first + 5.5) << "the save during the fault did not reach the file";
    EXPECT_GE(collected(after), collected(heldDuringFault) + (faultTo - faultFrom - 3) / 2);

    ASSERT_TRUE(chronar.stop(SIGTERM, 5000));
    EXPECT_EQ(chronar.process().exitCode(), 0) << chronar.output();
    const std::string log = chronar.log();
    EXPECT_EQ(occurrences(log, openFails), 1u) << log;
    EXPECT_EQ(occurrences(log, openWorks), 1u) << log;
    EXPECT_EQ(occurrences(log, writeFails), 1u) << log;
    EXPECT_EQ(occurrences(log, writeWorks), 1u) << log;
    EXPECT_EQ(occurrences(log, fileFails), 2u) << log;
    EXPECT_EQ(occurrences(log, fileWorks), 2u) << log;
    LocalStore store(dataDir / kLocalStoreFileName);
    const StoreRead main = store.get(kStateKey);
    ASSERT_TRUE(main.ok());
    EXPECT_EQ(main.value, test::readFile(stateFile));
    EXPECT_GE(collected(main.value), collected(after));
}
