#include "ledger/format.h"
#include "ledger/ledger_json.h"
#include "ledger/persistence.h"
#include "shell/local_store.h"
#include "support/chronar_process.h"

#include <QThread>

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using namespace chronar;

// The running program collects time into the stored ledger: seeded with two active requests, run
// for about five seconds and stopped, it leaves a saved state in which each request grew by about
// half of the elapsed seconds, with the idle and away bookkeeping reset and today in the day lists.
TEST(LedgerRun, CollectsTimeAndSavesItOnTermination) {
    test::ChronarProcess chronar;
    const fs::path dataDir = chronar.dataDir();
    fs::create_directories(dataDir);

    LedgerState seeded;
    for (const auto& [id, held] : {std::pair{"a", 10.0}, std::pair{"b", 20.0}}) {
        Request r;
        r.id = id;
        r.tno = std::string("T") + id;
        r.project = "P";
        r.desc = "D";
        r.held = held;
        r.status = "active";
        r.days = {{"2026-01-05", 1}};
        seeded.requests.push_back(r);
    }
    seeded.idleDays = {{"2026-01-05", 300}};
    seeded.idleLive = 12;
    seeded.away = true;
    seeded.awayDays = {{"2026-01-05", 400}};
    {
        LocalStore store(dataDir / kLocalStoreFileName);
        ASSERT_TRUE(store.set(kStateKey, toJsonText(seeded)));
    }

    ASSERT_TRUE(chronar.start()) << chronar.log();
    QThread::msleep(5000);
    ASSERT_TRUE(chronar.stop(SIGTERM, 5000));
    EXPECT_EQ(chronar.process().exitCode(), 0) << chronar.output();

    LocalStore store(dataDir / kLocalStoreFileName);
    const StoreRead main = store.get(kStateKey);
    ASSERT_TRUE(main.ok());
    EXPECT_EQ(test::readFile(dataDir / "state.json"), main.value) << "the state file holds the same text";

    const LedgerState saved = parseLedgerState(main.value);
    ASSERT_EQ(saved.requests.size(), 2u);
    const std::string today = todayKey();
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(saved.requests[i].id);
        const double grown = saved.requests[i].held - seeded.requests[i].held;
        // Four or five ticks in five seconds, each split between the two requests.
        EXPECT_GE(grown, 1.5);
        EXPECT_LE(grown, 3.0);
        ASSERT_EQ(saved.requests[i].days.size(), 2u);
        EXPECT_EQ(saved.requests[i].days.back().date, today);
    }
    EXPECT_DOUBLE_EQ(saved.requests[0].held - 10, saved.requests[1].held - 20) << "every second split equally";
    EXPECT_TRUE(saved.idleDays.empty());
    EXPECT_EQ(saved.idleLive, 0);
    EXPECT_FALSE(saved.away);
    EXPECT_TRUE(saved.awayDays.empty());
}
