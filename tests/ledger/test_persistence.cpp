#include "ledger/persistence.h"
#include "shell/file_util.h"
#include "shell/state_file.h"
#include "support/qt_wait.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace chronar;
namespace fs = std::filesystem;

namespace {

// What a local entry or the state file holds before the test.
enum class Slot { Absent, Text, Broken };
struct Content {
    Slot slot = Slot::Absent;
    std::string text;
};
Content absent() {
    return {};
}
Content text(std::string t) {
    return {Slot::Text, std::move(t)};
}
// Store: a file that isn't a database. State file: a directory in its place (the read fails).
Content broken() {
    return {Slot::Broken, {}};
}

const std::string kA = R"({"requests":[{"tno":"T1","held":1.5}],"paused":false})";
const std::string kB = R"({"requests":[],"paused":true})";
const std::string kC = R"({"requests":[{"tno":"T3","held":0.3333333333333333}]})";

class PersistenceTest : public ::testing::Test {
protected:
    PersistenceTest() {
        registerStateFileCommands(shell, [this] { return dataDir(); });
        shell.setSyncHandler("show_error_dialog", [this](const Json& args) {
            notices.push_back(args);
            return Json(nullptr);
        });
    }
    fs::path dataDir() const { return fs::path(tmp.path().toStdString()) / "data"; }
    fs::path storeFile() const { return dataDir() / kLocalStoreFileName; }

    // Prepares the store and the file; returns the store to use.
    std::unique_ptr<LocalStore> arrange(const Content& main, const Content& file, const Content& backup) {
        if (main.slot == Slot::Broken) {
            test::writeFile(storeFile(), "this is not a database, it only sits where one should be");
        }
        auto store = std::make_unique<LocalStore>(storeFile());
        if (main.slot == Slot::Text) {
            EXPECT_TRUE(store->set(kStateKey, main.text));
        }
        if (backup.slot == Slot::Text) {
            EXPECT_TRUE(store->set(kStateBackupKey, backup.text));
        }
        if (file.slot == Slot::Text) {
            test::writeFile(dataDir() / kStateFileName, file.text);
        } else if (file.slot == Slot::Broken) {
            fs::create_directories(dataDir() / kStateFileName);
        }
        return store;
    }

    QTemporaryDir tmp;
    CommandSurface shell;
    std::vector<Json> notices;
};

std::string describe(const LoadOutcome& o) {
    return (o.state ? o.state->dump() : "none") + " recovered=" + o.recovered.value_or("none") +
           " corrupted=" + (o.corrupted ? "yes" : "no");
}

} // namespace

TEST_F(PersistenceTest, LoadTakesTheFirstReadableCopyInOrder) {
    struct Case {
        std::string what;
        Content main, file, backup;
        bool inShell;
        std::optional<std::string> state; // JSON text
        std::optional<std::string> recovered;
        bool corrupted;
    };
    const std::vector<Case> cases = {
        {"first start", absent(), absent(), absent(), true, {}, {}, false},
        {"main entry wins", text(kA), text(kB), text(kC), true, kA, {}, false},
        {"main entry null: empty ledger, no notice", text("null"), text(kB), text(kC), true, {}, {}, false},
        {"invalid main, good file", text("{\"requests\":["), text(kB), text(kC), true, kB, "file", true},
        {"invalid main, no file, good backup", text("{oops"), absent(), text(kC), true, kC, "backup", true},
        {"invalid main, nothing else", text("{oops"), absent(), absent(), true, {}, {}, true},
        {"invalid main, invalid backup", text("{oops"), absent(), text("]"), true, {}, {}, true},
        {"store cleared, good file", absent(), text(kB), text(kC), true, kB, "file", false},
        {"unusable store, good file", broken(), text(kB), absent(), true, kB, "file", true},
        {"unusable store, no file", broken(), absent(), absent(), true, {}, {}, true},
        {"file read fails: like no file", text("{oops"), broken(), text(kC), true, kC, "backup", true},
        {"file holds null", absent(), text("null"), text(kC), true, kC, "backup", false},
        {"file is empty", absent(), text(""), text(kC), true, kC, "backup", false},
        {"file holds false", absent(), text("false"), absent(), true, {}, {}, false},
        {"file holds 0", absent(), text("0.0"), absent(), true, {}, {}, false},
        {"file holds an empty text", absent(), text("\"\""), text(kC), true, kC, "backup", false},
        {"file is invalid JSON", absent(), text("{\"requests\""), text(kC), true, kC, "backup", false},
        {"file not valid UTF-8", text("{oops"), text("{\"d\":\"\xFF\"}"), text(kC), true, kC, "backup", true},
        {"outside the shell the file isn't read", text("{oops"), text(kB), text(kC), false, kC, "backup",
         true},
        {"outside the shell, nothing else", absent(), text(kB), absent(), false, {}, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dataDir());
        auto store = arrange(c.main, c.file, c.backup);
        const auto outcome = test::await(loadLedger(*store, c.inShell ? &shell : nullptr));
        LoadOutcome expected{c.state ? std::optional<Json>(Json::parse(*c.state)) : std::nullopt, c.recovered,
                             c.corrupted};
        EXPECT_EQ(outcome, expected) << "got " << describe(outcome) << "\nwant " << describe(expected);
    }
    EXPECT_TRUE(notices.empty()) << "load itself gives no notice";
}

TEST_F(PersistenceTest, SaveKeepsTheLastValidDistinctStateAsBackup) {
    struct Case {
        std::string what;
        Content main, backup;
        std::string saved;
        std::optional<std::string> backupAfter;
    };
    const std::vector<Case> cases = {
        {"first save", absent(), absent(), kB, {}},
        {"previous state becomes the backup", text(kA), text(kC), kB, kA},
        {"same state again: backup unchanged", text(kB), text(kA), kB, kA},
        {"damaged main never overwrites the backup", text("{oops"), text(kA), kB, kA},
        {"damaged main, no backup yet", text("{oops"), absent(), kB, {}},
    };
    for (const bool inShell : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what + (inShell ? " (shell)" : " (no shell)"));
            fs::remove_all(dataDir());
            auto store = arrange(c.main, absent(), c.backup);
            saveLedger(*store, inShell ? &shell : nullptr, c.saved);

            const auto main = store->get(kStateKey);
            EXPECT_EQ(main.status, StoreRead::Status::Ok);
            EXPECT_EQ(main.value, c.saved);
            const auto backup = store->get(kStateBackupKey);
            EXPECT_EQ(backup.ok() ? std::optional<std::string>(backup.value) : std::nullopt, c.backupAfter);
            if (inShell) {
                EXPECT_EQ(test::readFile(dataDir() / kStateFileName), c.saved);
            } else {
                EXPECT_FALSE(fs::exists(dataDir() / kStateFileName));
            }
        }
    }
}

TEST_F(PersistenceTest, SaveFailuresAreSilentAndTheFileStillGetsItsCopy) {
    auto store = arrange(broken(), absent(), absent());
    EXPECT_NO_THROW(saveLedger(*store, &shell, kB));
    EXPECT_EQ(test::readFile(dataDir() / kStateFileName), kB);

    // And a failing file write (a directory in the temporary file's place) is silent too.
    fs::remove_all(dataDir());
    auto good = arrange(absent(), absent(), absent());
    fs::create_directories(dataDir() / kStateTempFileName);
    EXPECT_NO_THROW(saveLedger(*good, &shell, kA));
    EXPECT_EQ(good->get(kStateKey).value, kA);
    EXPECT_FALSE(fs::exists(dataDir() / kStateFileName));
}

TEST_F(PersistenceTest, RecoveryNoticeTexts) {
    const std::string recoveredHead =
        "Uložená data se nepodařilo načíst z hlavního úložiště, ale Chronar je obnovil ze zálohy (";
    const std::string recoveredTail = ").\n\nZkontroluj prosím, že seznam požadavků a naběhané časy sedí.";
    const std::string lost =
        "Uložená data byla poškozena a nepodařilo se je obnovit ze žádné zálohy.\n\n"
        "Chronar začíná s prázdným seznamem. Rozdělaný čas z minulé relace už bohužel není k "
        "dispozici.";
    struct Case {
        LoadOutcome outcome;
        std::optional<std::string> message;
    };
    const std::vector<Case> cases = {
        {{Json::object(), "file", true}, recoveredHead + "souboru state.json" + recoveredTail},
        {{Json::object(), "file", false}, recoveredHead + "souboru state.json" + recoveredTail},
        {{Json::object(), "backup", true}, recoveredHead + "záložní kopie" + recoveredTail},
        {{std::nullopt, std::nullopt, true}, lost},
        {{std::nullopt, std::nullopt, false}, std::nullopt},
        {{Json::object(), std::nullopt, false}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(describe(c.outcome));
        EXPECT_EQ(recoveryMessage(c.outcome), c.message);

        notices.clear();
        recoveryNotice(&shell, c.outcome);
        if (c.message) {
            ASSERT_EQ(notices.size(), 1u);
            EXPECT_EQ(notices[0], (Json{{"title", "Chronar — obnova dat"}, {"message", *c.message}}));
        } else {
            EXPECT_TRUE(notices.empty());
        }
        notices.clear();
        recoveryNotice(nullptr, c.outcome); // outside the shell: nothing, and no crash
        EXPECT_TRUE(notices.empty());
    }
}
