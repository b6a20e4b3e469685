/*
 * Checks how a ledger state survives damaged, outdated or locked copies. loadLedger chooses
 * between a main entry and a backup entry in an SQLite store and a state file reached through
 * shell commands; saveLedger writes the new state to the store and the file and turns a good
 * previous main entry into the backup. The fixture keeps a temporary folder and collects error
 * dialogs, and arrange() puts the copies and the damage in place and returns the store to use. A
 * SaveMemory, where one is passed, carries what a load or save learned about the main entry to the
 * next save. Tests that go through a table delete the data folder before each row.
 */
#include "core/text.h"
#include "ledger/ledger_json.h"
#include "ledger/persistence.h"
#include "shell/file_util.h"
#include "shell/logging.h"
#include "shell/state_file.h"
#include "support/qt_wait.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

#include <spdlog/spdlog.h>

#include <gtest/gtest.h>

#include <thread>

#include <chrono>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>

using namespace chronar;
namespace fs = std::filesystem;

namespace {

// States as the program writes them: one active request holding the given seconds.
std::string stateHolding(double held) {
    // Everything except held is fixed, so equal seconds give equal text and the tests can compare
    // whole texts instead of single fields.
    Request r;
    r.id = "8d1f2c4e-0b6a-4f53-9c1e-2a7b5d9e0f11";
    r.tno = "T124720";
    r.project = "Chronar";
    // The ý puts a character outside ASCII into the text; kLatin1 needs it to make a copy that is
    // not valid UTF-8.
    r.desc = "Vývoj";
    r.held = held;
    r.logged = 1800;
    r.days = {{"2026-01-05", 1}};
    r.status = "active";
    LedgerState s;
    s.requests = {r};
    return toJsonText(s);
}

// The held seconds tell the copies apart, so a check can name the copy a state came from: 3601 is
// the main entry, 3625 the file, 3590 the backup. These constants are built from top to bottom, so
// the damaged forms must stay below the copies they are made from.
const std::string kMain = stateHolding(3601);
const std::string kFile = stateHolding(3625);
const std::string kBackup = stateHolding(3590);
const std::string kNew = stateHolding(3630); // what the first save after the load writes

// Changes the first occurrence only. When `what` is not found, the check reports it and replace()
// then throws for the position npos, so an undamaged text can't pass as a damaged form.
std::string replaced(std::string text, const std::string& what, const std::string& with) {
    const auto at = text.find(what);
    EXPECT_NE(at, std::string::npos) << what;
    return text.replace(at, what.size(), with);
}

// Damaged forms of the main copy.
const std::string kHeldAsText = replaced(kMain, "\"held\":3601", "\"held\":\"3601\"");
// The cut loses the closing brackets, so the text no longer parses.
const std::string kCutInHalf = kMain.substr(0, kMain.size() / 2);
// The escape ends after FD because v is not a hexadecimal digit.
const std::string kLatin1 = replaced(kMain, "Vývoj", "V\xFDvoj"); // ý in the wrong encoding

// Save times (epoch ms) given to copies: the main entry and the backup by their saved-at entries,
// the file by its modification time.
constexpr std::int64_t kEarlier = 1'767'600'000'000;
// 25 seconds after kEarlier. Both are whole seconds, so they survive as a file's modification time
// without rounding.
constexpr std::int64_t kLater = kEarlier + 25'000;

// What a local entry or the state file holds before the test.
enum class Slot { Absent, Text, Broken };
// A default Content is an absent copy, which lets a table row leave out the copies it doesn't
// have.
struct Content {
    Slot slot = Slot::Absent;
    std::string text;
    // When empty, an entry gets no saved-at entry beside it, and the file keeps the modification
    // time of its writing.
    std::optional<std::int64_t> savedAt;
};
Content absent() {
    return {};
}
Content text(std::string t, std::optional<std::int64_t> savedAt = std::nullopt) {
    return {Slot::Text, std::move(t), savedAt};
}
// State file: a directory in its place (the read fails).
Content broken() {
    return {Slot::Broken, {}, {}};
}

// The local store's file, after the entries were written to it.
enum class StoreFile {
    Good,
    NotADatabase, // replaced by a text
    CutInHalf,
    Zeroed,       // every byte overwritten with zero
    Locked,       // held exclusively by another program during the load, released before the save
    FolderIsAFile // the data folder itself is a file: no store, no state file
};
// In these three forms SQLite can't use the file, so opening the store sets it aside together with
// the main entry and the backup in it. A locked file is whole and stays where it is, and with a
// file in the folder's place there is no store to set aside.
bool setAsideOnOpen(StoreFile kind) {
    return kind == StoreFile::NotADatabase || kind == StoreFile::CutInHalf || kind == StoreFile::Zeroed;
}

// The dialog is compared as a whole text. noticeText() puts the name of the copy between the
// opening bracket that ends the head and the closing one that starts the tail.
const std::string kRecoveredHead =
    "Uložená data se nepodařilo načíst z hlavního úložiště, ale Chronar je obnovil ze zálohy (";
const std::string kRecoveredTail = ").\n\nZkontroluj prosím, že seznam požadavků a naběhané časy sedí.";
const std::string kLost =
    "Uložená data byla poškozena a nepodařilo se je obnovit ze žádné zálohy.\n\n"
    "Chronar začíná s prázdným seznamem. Rozdělaný čas z minulé relace už bohužel není k "
    "dispozici.";

// Source is the copy expected to load, Notice what the user is told about it. They are separate
// because no loaded state can mean a first start (Notice::None) or lost data (Notice::Lost).
enum class Source { None, Main, File, Backup };
enum class Notice { None, FromFile, FromBackup, Lost };

// No value means that no dialog is expected. The return after the switch is there for the
// compiler: each enumerator returns before it.
std::optional<std::string> noticeText(Notice notice) {
    switch (notice) {
    case Notice::None:
        return std::nullopt;
    case Notice::FromFile:
        return kRecoveredHead + "souboru state.json" + kRecoveredTail;
    case Notice::FromBackup:
        return kRecoveredHead + "záložní kopie" + kRecoveredTail;
    case Notice::Lost:
        return kLost;
    }
    return std::nullopt;
}

class PersistenceTest : public ::testing::Test {
protected:
    PersistenceTest() {
        // The folder is passed as a function, so the commands ask for the path instead of keeping
        // a copy from the time of registration.
        registerStateFileCommands(shell, [this] { return dataDir(); });
        // Takes the place of the real dialog: the arguments are kept for the checks and the caller
        // gets null as its answer.
        shell.setSyncHandler("show_error_dialog", [this](const Json& args) {
            notices.push_back(args);
            return Json(nullptr);
        });
    }
    // spdlog keeps its loggers in a registry for the whole process. Dropping them stops a later
    // test from finding a logger that writes into this test's deleted folder.
    void TearDown() override { spdlog::drop_all(); }

    // One level below the temporary folder, so a test can delete it or put a file in its place
    // while the log in its sibling folder stays.
    fs::path dataDir() const { return fs::path(tmp.path().toStdString()) / "data"; }
    fs::path storeFile() const { return dataDir() / kLocalStoreFileName; }
    fs::path logFile() const { return fs::path(tmp.path().toStdString()) / "logs" / kLogFileName; }

    // An entry as another program (or a damaged disk) left it: any bytes, stored as text.
    void writeRawEntry(const std::string& key, const std::string& bytes) {
        const QString name = "raw-writer";
        {
            // The inner block ends the lives of db and q before removeDatabase(), which Qt
            // requires: a connection must not be removed while objects still use it.
            auto db = QSqlDatabase::addDatabase("QSQLITE", name);
            db.setDatabaseName(QString::fromStdString(storeFile().string()));
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            // The bytes are bound as a blob and the cast marks them as text without converting
            // them. Bound as a QString they would be turned into valid Unicode on the way, and the
            // damage would be gone.
            q.prepare("INSERT OR REPLACE INTO kv(key, value) VALUES(?, CAST(? AS TEXT))");
            q.addBindValue(QString::fromStdString(key));
            q.addBindValue(QByteArray::fromStdString(bytes));
            ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
            q.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }

    // Makes every write to the store fail (as on a full disk) while reads still work.
    void sqlOnStore(const QString& statement) {
        // Uses a connection of its own, so the statement reaches the file without passing through
        // the LocalStore under test, which may be open at the same time.
        const QString name = "other-program";
        {
            auto db = QSqlDatabase::addDatabase("QSQLITE", name);
            db.setDatabaseName(QString::fromStdString(storeFile().string()));
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec(statement)) << q.lastError().text().toStdString();
            q.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    // RAISE(ABORT) undoes the statement and reports the given text as its error; the logging test
    // looks for that text, "disk full", in the log.
    void breakStoreWrites() {
        // A full disk refuses new entries and changed ones alike.
        sqlOnStore("CREATE TRIGGER full BEFORE INSERT ON kv BEGIN SELECT RAISE(ABORT, 'disk full'); END");
        sqlOnStore("CREATE TRIGGER fuller BEFORE UPDATE ON kv BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    }
    void mendStoreWrites() {
        sqlOnStore("DROP TRIGGER full");
        sqlOnStore("DROP TRIGGER fuller");
    }

    // A text that is not valid UTF-8 goes in past the store, over a raw connection. That needs the
    // kv table, so the store must have been opened on this file before.
    void setEntry(LocalStore& store, const std::string& key, const std::string& value) {
        if (isValidUtf8(value)) {
            EXPECT_TRUE(store.set(key, value));
        } else {
            writeRawEntry(key, value);
        }
    }

    // Another program holds the store's file locked until unlockStore().
    void lockStore() {
        // The connection stays open under its name after the function returns, and the lock with
        // it, until unlockStore() fetches it by the same name.
        auto db = QSqlDatabase::addDatabase("QSQLITE", kLocker);
        db.setDatabaseName(QString::fromStdString(storeFile().string()));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        // With write-ahead logging BEGIN EXCLUSIVE alone would still let others read. The
        // exclusive locking mode shuts readers out too, which a load that must fail depends on.
        ASSERT_TRUE(q.exec("PRAGMA locking_mode=EXCLUSIVE"));
        ASSERT_TRUE(q.exec("BEGIN EXCLUSIVE")) << q.lastError().text().toStdString();
        // No entry here has the key 'none', so this write changes no value.
        ASSERT_TRUE(q.exec("UPDATE kv SET value = value WHERE key = 'none'"))
            << q.lastError().text().toStdString();
    }
    void unlockStore() {
        {
            // The false means that a closed connection is not opened again just to be fetched.
            auto db = QSqlDatabase::database(kLocker, false);
            QSqlQuery(db).exec("COMMIT");
            // In exclusive locking mode the file lock outlives the COMMIT; closing the connection
            // is what lets it go.
            db.close();
        }
        QSqlDatabase::removeDatabase(kLocker);
    }
    static constexpr const char* kLocker = "locking-program";

    // Prepares the store and the file; returns the store to use, opened after the store's file
    // was damaged or locked as `kind` says.
    std::unique_ptr<LocalStore> arrange(const Content& main, const Content& file, const Content& backup,
                                        StoreFile kind = StoreFile::Good) {
        // With a file where the folder should be there is no place for any copy, so main, file and
        // backup are not used here.
        if (kind == StoreFile::FolderIsAFile) {
            test::writeFile(dataDir(), "a file where the data folder should be");
            return std::make_unique<LocalStore>(storeFile());
        }
        // Opened before the entries are written, because a raw entry goes into a table that must
        // already be there.
        auto store = std::make_unique<LocalStore>(storeFile());
        if (main.slot == Slot::Text) {
            setEntry(*store, kStateKey, main.text);
            if (main.savedAt) {
                EXPECT_TRUE(store->set(kStateSavedAtKey, std::to_string(*main.savedAt)));
            }
        }
        if (backup.slot == Slot::Text) {
            setEntry(*store, kStateBackupKey, backup.text);
            if (backup.savedAt) {
                EXPECT_TRUE(store->set(kStateBackupSavedAtKey, std::to_string(*backup.savedAt)));
            }
        }
        const fs::path stateFile = dataDir() / kStateFileName;
        if (file.slot == Slot::Text) {
            test::writeFile(stateFile, file.text);
            if (file.savedAt) {
                // Milliseconds split into seconds and nanoseconds: 1'767'600'025'000 gives
                // 1'767'600'025 s and 0 ns, and a rest of 250 ms would give 250'000'000 ns. The
                // two elements are the access time and the modification time.
                const timespec times[2] = {{*file.savedAt / 1000, (*file.savedAt % 1000) * 1'000'000},
                                           {*file.savedAt / 1000, (*file.savedAt % 1000) * 1'000'000}};
                EXPECT_EQ(::utimensat(AT_FDCWD, stateFile.c_str(), times, 0), 0);
            }
        } else if (file.slot == Slot::Broken) {
            fs::create_directories(stateFile);
        }
        if (kind == StoreFile::Good) {
            return store;
        }
        store.reset(); // the last connection: the log goes into the database file
        // Read only after the store is closed, so that the bytes hold the entries just written.
        // Cutting or zeroing them then damages a database that had real content.
        const std::string bytes = test::readFile(storeFile());
        EXPECT_GT(bytes.size(), 0u);
        switch (kind) {
        case StoreFile::NotADatabase:
            test::writeFile(storeFile(), "this is not a database, it only sits where one should be");
            break;
        case StoreFile::CutInHalf:
            test::writeFile(storeFile(), bytes.substr(0, bytes.size() / 2));
            break;
        case StoreFile::Zeroed:
            test::writeFile(storeFile(), std::string(bytes.size(), '\0'));
            break;
        case StoreFile::Locked:
            // Locked while no store is open, so the lock is free to take; the LocalStore made
            // below then meets a file that is already held.
            lockStore();
            break;
        // Good and FolderIsAFile have returned further up and don't get here.
        default:
            break;
        }
        return std::make_unique<LocalStore>(storeFile());
    }

    // A failed read and an absent entry both give no value, so a locked store must be released
    // before its entries are checked. An entry with an empty text still gives a value.
    std::optional<std::string> entry(LocalStore& store, const std::string& key) {
        const auto read = store.get(key);
        return read.ok() ? std::optional<std::string>(read.value) : std::nullopt;
    }

    // Declared first and so destroyed last: the folder outlives the command surface whose handlers
    // work in it.
    QTemporaryDir tmp;
    CommandSurface shell;
    std::vector<Json> notices;
};

std::string describe(const LoadOutcome& o) {
    return (o.state ? o.state->dump() : "none") + " recovered=" + o.recovered.value_or("none") +
           " corrupted=" + (o.corrupted ? "yes" : "no");
}

} // namespace

// Every way the copies can be damaged or left behind, through the real load order: the best
// remaining copy loads, the user is told where it came from, and the first save after the load
// keeps a good backup (a damaged main entry never becomes the backup).
TEST_F(PersistenceTest, TheBestGoodCopyLoadsAndTheBackupStaysGood) {
    // The rows name their fields, and C++ wants the names in the order of declaration, so a new
    // field must also be placed in that order in the rows. Fields left out keep their defaults: an
    // absent copy, not corrupted, inside the shell, a good store.
    struct Case {
        std::string what;
        Content main, file, backup;
        Source source;
        Notice notice;
        bool corrupted = false; // the main entry was there but unusable
        // False hands a null CommandSurface to the load, the notice and the save: no state file is
        // read or written, and no dialog appears.
        bool inShell = true;
        StoreFile store = StoreFile::Good;
    };
    const Content damagedBackup = text(R"({"requests":"oops"})");
    // The rows pin two things that are easy to mix up. An absent main entry is not corruption,
    // while an empty one is, though both lead to the file. And a later time doesn't help a damaged
    // copy: with held as a text the main entry is saved at kLater and the file at kEarlier, and
    // the file still loads.
    std::vector<Case> cases = {
        // Nothing to choose.
        {.what = "first start", .source = Source::None, .notice = Notice::None},
        {.what = "main entry and file agree",
         .main = text(kMain, kEarlier),
         .file = text(kMain, kLater),
         .backup = text(kBackup),
         .source = Source::Main,
         .notice = Notice::None},
        // A good main entry and a file that differs: the one saved later wins.
        {.what = "main entry newer than the file",
         .main = text(kMain, kLater),
         .file = text(kFile, kEarlier),
         .backup = text(kBackup),
         .source = Source::Main,
         .notice = Notice::None},
        {.what = "main entry older than the file (its writes failed)",
         .main = text(kMain, kEarlier),
         .file = text(kFile, kLater),
         .backup = text(kBackup),
         .source = Source::File,
         .notice = Notice::FromFile},
        {.what = "main entry without a saved time (an older store)",
         .main = text(kMain),
         .file = text(kFile, kLater),
         .backup = text(kBackup),
         .source = Source::Main,
         .notice = Notice::None},
        // The main entry can't be used.
        {.what = "main entry missing",
         .file = text(kFile),
         .backup = text(kBackup),
         .source = Source::File,
         .notice = Notice::FromFile},
        {.what = "main entry empty",
         .main = text(""),
         .file = text(kFile),
         .backup = text(kBackup),
         .source = Source::File,
         .notice = Notice::FromFile,
         .corrupted = true},
        {.what = "main entry not JSON",
         .main = text("{oops"),
         .file = text(kFile),
         .backup = text(kBackup),
         .source = Source::File,
         .notice = Notice::FromFile,
         .corrupted = true},
        {.what = "main entry a list",
         .main = text("[1,2,3]"),
         .file = text(kFile),
         .backup = text(kBackup),
         .source = Source::File,
         .notice = Notice::FromFile,
         .corrupted = true},
        {.what = "main entry null",
         .main = text("null"),
         .file = text(kFile),
         .backup = text(kBackup),
         .source = Source::File,
         .notice = Notice::FromFile,
         .corrupted = true},
        {.what = "main entry an empty object",
         .main = text("{}"),
         .file = text(kFile),
         .backup = text(kBackup),
         .source = Source::File,
         .notice = Notice::FromFile,
         .corrupted = true},
        {.what = "main entry with requests of the wrong type",
         .main = text(R"({"requests":"oops"})"),
         .file = text(kFile),
         .backup = text(kBackup),
         .source = Source::File,
         .notice = Notice::FromFile,
         .corrupted = true},
        {.what = "main entry with held as a text",
         .main = text(kHeldAsText, kLater),
         .file = text(kFile, kEarlier),
         .backup = text(kBackup),
         .source = Source::File,
         .notice = Notice::FromFile,
         .corrupted = true},
        {.what = "main entry cut at half its length",
         .main = text(kCutInHalf),
         .file = text(kFile),
         .backup = text(kBackup),
         .source = Source::File,
         .notice = Notice::FromFile,
         .corrupted = true},
        {.what = "main entry not valid UTF-8",
         .main = text(kLatin1),
         .file = text(kFile),
         .backup = text(kBackup),
         .source = Source::File,
         .notice = Notice::FromFile,
         .corrupted = true},
        // The store's file damaged (set aside, with the backup in it) or locked.
        {.what = "store not a database",
         .main = text(kMain),
         .file = text(kFile),
         .backup = text(kBackup),
         .source = Source::File,
         .notice = Notice::FromFile,
         .corrupted = true,
         .store = StoreFile::NotADatabase},
        {.what = "store cut at half its length",
         .main = text(kMain),
         .file = text(kFile),
         .backup = text(kBackup),
         .source = Source::File,
         .notice = Notice::FromFile,
         .corrupted = true,
         .store = StoreFile::CutInHalf},
        {.what = "store overwritten with zeros",
         .main = text(kMain),
         .file = text(kFile),
         .backup = text(kBackup),
         .source = Source::File,
         .notice = Notice::FromFile,
         .corrupted = true,
         .store = StoreFile::Zeroed},
        {.what = "store cut in half, no file",
         .main = text(kMain),
         .backup = text(kBackup),
         .source = Source::None,
         .notice = Notice::Lost,
         .corrupted = true,
         .store = StoreFile::CutInHalf},
        {.what = "store locked by another program",
         .main = text(kMain),
         .file = text(kFile),
         .backup = text(kBackup),
         .source = Source::File,
         .notice = Notice::FromFile,
         .corrupted = true,
         .store = StoreFile::Locked},
        {.what = "data folder replaced by a file",
         .source = Source::None,
         .notice = Notice::Lost,
         .corrupted = true,
         .store = StoreFile::FolderIsAFile},
        // Main entry and file both unusable.
        {.what = "no file",
         .main = text("[1,2,3]"),
         .backup = text(kBackup),
         .source = Source::Backup,
         .notice = Notice::FromBackup,
         .corrupted = true},
        {.what = "file not a ledger state either",
         .main = text("null"),
         .file = text("[1,2,3]"),
         .backup = text(kBackup),
         .source = Source::Backup,
         .notice = Notice::FromBackup,
         .corrupted = true},
        {.what = "file cut at half its length",
         .main = text(kCutInHalf),
         .file = text(kFile.substr(0, kFile.size() / 2)),
         .backup = text(kBackup),
         .source = Source::Backup,
         .notice = Notice::FromBackup,
         .corrupted = true},
        {.what = "file not valid UTF-8",
         .main = text("{oops"),
         .file = text(kLatin1),
         .backup = text(kBackup),
         .source = Source::Backup,
         .notice = Notice::FromBackup,
         .corrupted = true},
        {.what = "file unreadable",
         .main = text("{oops"),
         .file = broken(),
         .backup = text(kBackup),
         .source = Source::Backup,
         .notice = Notice::FromBackup,
         .corrupted = true},
        // File against backup: the one saved later wins, the file when that is unknown.
        {.what = "backup newer than the file",
         .main = text("{oops"),
         .file = text(kFile, kEarlier),
         .backup = text(kBackup, kLater),
         .source = Source::Backup,
         .notice = Notice::FromBackup,
         .corrupted = true},
        {.what = "file newer than the backup",
         .main = text("{oops"),
         .file = text(kFile, kLater),
         .backup = text(kBackup, kEarlier),
         .source = Source::File,
         .notice = Notice::FromFile,
         .corrupted = true},
        // The backup damaged.
        {.what = "backup damaged, good file",
         .main = text("[1,2,3]"),
         .file = text(kFile),
         .backup = damagedBackup,
         .source = Source::File,
         .notice = Notice::FromFile,
         .corrupted = true},
        {.what = "every copy damaged",
         .main = text("{oops"),
         .file = text("{}"),
         .backup = damagedBackup,
         .source = Source::None,
         .notice = Notice::Lost,
         .corrupted = true},
        {.what = "main entry and backup damaged, no file",
         .main = text(kHeldAsText),
         .backup = text(kCutInHalf),
         .source = Source::None,
         .notice = Notice::Lost,
         .corrupted = true},
        // Outside the native shell there is no file.
        {.what = "outside the shell: backup",
         .main = text("null"),
         .file = text(kFile),
         .backup = text(kBackup),
         .source = Source::Backup,
         .notice = Notice::FromBackup,
         .corrupted = true,
         .inShell = false},
        {.what = "outside the shell: main entry",
         .main = text(kMain, kEarlier),
         .file = text(kFile, kLater),
         .source = Source::Main,
         .notice = Notice::None,
         .inShell = false},
    };
    // Each damaged form in the state file (main entry missing, good backup) and in the backup
    // (main entry damaged, no file: nothing is left).
    const std::pair<std::string, std::string> damagedForms[] = {
        {"empty", ""},
        {"not JSON", "{oops"},
        {"a list", "[1,2,3]"},
        {"null", "null"},
        {"held as a text", kHeldAsText},
        {"cut at half its length", kCutInHalf},
        {"not valid UTF-8", kLatin1},
    };
    // Seven forms give fourteen more rows, so each form is met in the file and in the backup as
    // well as in the main entry.
    for (const auto& [form, bytes] : damagedForms) {
        // corrupted stays false although the file is damaged: it speaks of the main entry, which
        // is merely absent here.
        cases.push_back({.what = "file " + form + ", main entry missing",
                         .main = absent(),
                         .file = text(bytes),
                         .backup = text(kBackup),
                         .source = Source::Backup,
                         .notice = Notice::FromBackup});
        cases.push_back({.what = "backup " + form + ", main entry damaged, no file",
                         .main = text("{oops"),
                         .file = absent(),
                         .backup = text(bytes),
                         .source = Source::None,
                         .notice = Notice::Lost,
                         .corrupted = true});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Also removes a plain file at this path, which is what the FolderIsAFile row leaves
        // behind. The previous row's store is closed by now, since it lives inside the loop body.
        fs::remove_all(dataDir());
        auto store = arrange(c.main, c.file, c.backup, c.store);
        EXPECT_EQ(store->setAside().has_value(), setAsideOnOpen(c.store));
        CommandSurface* inShell = c.inShell ? &shell : nullptr;

        const auto outcome = test::await(loadLedger(*store, inShell));
        // Source::None has no text here. The conditional in `expected` must therefore come before
        // at(), which throws for a key that is not in the map.
        const std::map<Source, std::string> texts = {
            {Source::Main, kMain}, {Source::File, kFile}, {Source::Backup, kBackup}};
        const std::map<Source, std::optional<std::string>> recovered = {{Source::None, std::nullopt},
                                                                        {Source::Main, std::nullopt},
                                                                        {Source::File, "file"},
                                                                        {Source::Backup, "backup"}};
        const LoadOutcome expected{
            c.source == Source::None ? std::nullopt : std::optional<Json>(Json::parse(texts.at(c.source))),
            recovered.at(c.source), c.corrupted};
        EXPECT_EQ(outcome, expected) << "got " << describe(outcome) << "\nwant " << describe(expected);

        // The list is shared by the rows, so what an earlier row collected has to go first.
        notices.clear();
        recoveryNotice(inShell, outcome);
        const auto message = noticeText(c.notice);
        std::vector<Json> expectedNotices;
        if (message && c.inShell) {
            expectedNotices.push_back(Json{{"title", "Chronar — obnova dat"}, {"message", *message}});
        }
        EXPECT_EQ(notices, expectedNotices);
        // Without the shell no dialog can show the text, so it is taken from recoveryMessage()
        // directly.
        if (!c.inShell) {
            EXPECT_EQ(recoveryMessage(outcome), message);
        }

        // The first save after the load: a good main entry becomes the backup, anything else
        // leaves the backup as it was; a store set aside starts over with the new state.
        if (c.store == StoreFile::Locked) {
            // The lock lasts through the load only. If it were still held, the save could not
            // write the entries checked below.
            unlockStore();
        }
        EXPECT_NO_THROW(saveLedger(*store, inShell, kNew));
        // Neither the store nor the state file can exist in this row. What counts is that the save
        // didn't throw and left the blocking file as it was.
        if (c.store == StoreFile::FolderIsAFile) {
            EXPECT_EQ(test::readFile(dataDir()), "a file where the data folder should be");
            continue;
        }
        EXPECT_EQ(entry(*store, kStateKey), kNew);
        // The backup written by arrange(), or none when it went away with a store that was set
        // aside.
        std::optional<std::string> backupBefore;
        if (c.backup.slot == Slot::Text && !setAsideOnOpen(c.store)) {
            backupBefore = c.backup.text;
        }
        // For a main entry "{oops" the backup is still kBackup. For the locked store it becomes
        // kMain: the load could not read that entry, but the save can after the unlock, and finds
        // it good.
        EXPECT_EQ(entry(*store, kStateBackupKey),
                  c.main.text == kMain && !setAsideOnOpen(c.store) ? kMain : backupBefore);
        // A directory in the file's place can't be replaced by the save, so that row has no file
        // to read.
        if (c.inShell && c.file.slot != Slot::Broken) {
            EXPECT_EQ(test::readFile(dataDir() / kStateFileName), kNew);
        }
    }
}

TEST_F(PersistenceTest, SaveKeepsTheLastGoodDistinctStateAsBackupWithItsTime) {
    struct Case {
        std::string what;
        Content main, backup;
        std::optional<std::string> backupAfter;
        std::optional<std::int64_t> backupSavedAtAfter;
    };
    // The time 1 marks a backup that was left alone. When the previous state takes over, its time
    // comes along: kEarlier replaces 1, and a state without a time leaves the backup without one
    // instead of keeping the 1 of the older text.
    const std::vector<Case> cases = {
        {"first save", absent(), absent(), {}, {}},
        {"previous state becomes the backup", text(kMain, kEarlier), text(kBackup, 1), kMain, kEarlier},
        {"previous state without a time", text(kMain), text(kBackup, 1), kMain, {}},
        {"same state again: backup unchanged", text(kNew, kEarlier), text(kBackup, 1), kBackup, 1},
        {"invalid JSON never overwrites the backup", text("{oops"), text(kBackup, 1), kBackup, 1},
        {"JSON that is no state never overwrites the backup", text("[1,2,3]"), text(kBackup, 1), kBackup, 1},
        {"a mistyped field neither", text(kHeldAsText), text(kBackup, 1), kBackup, 1},
        {"damaged main, no backup yet", text("null"), absent(), {}, {}},
    };
    // The entries must come out the same with and without the shell; only the state file differs.
    for (const bool inShell : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what + (inShell ? " (shell)" : " (no shell)"));
            fs::remove_all(dataDir());
            auto store = arrange(c.main, absent(), c.backup);
            // The clock is read on both sides of the save, so the saved time can be checked
            // without knowing it exactly.
            const auto before = std::chrono::system_clock::now();
            saveLedger(*store, inShell ? &shell : nullptr, kNew);
            const auto after = std::chrono::system_clock::now();

            EXPECT_EQ(entry(*store, kStateKey), kNew);
            const auto savedAt = entry(*store, kStateSavedAtKey);
            ASSERT_TRUE(savedAt);
            const std::int64_t ms = std::stoll(*savedAt);
            if (c.main.text == kNew) {
                EXPECT_EQ(ms, kEarlier) << "the same text again is not written again";
            } else {
                using std::chrono::duration_cast, std::chrono::milliseconds;
                // Both limits are cut to whole milliseconds and may be equal to the saved time,
                // since a quick save can start and end within one millisecond.
                EXPECT_GE(ms, duration_cast<milliseconds>(before.time_since_epoch()).count());
                EXPECT_LE(ms, duration_cast<milliseconds>(after.time_since_epoch()).count());
            }

            EXPECT_EQ(entry(*store, kStateBackupKey), c.backupAfter);
            const auto backupAt = entry(*store, kStateBackupSavedAtKey);
            EXPECT_EQ(backupAt ? std::optional<std::int64_t>(std::stoll(*backupAt)) : std::nullopt,
                      c.backupSavedAtAfter);
            if (inShell) {
                EXPECT_EQ(test::readFile(dataDir() / kStateFileName), kNew);
            } else {
                EXPECT_FALSE(fs::exists(dataDir() / kStateFileName));
            }
        }
    }
}

// The owner's saves remember the text they wrote, so the next one keeps it as the backup without
// parsing it; whatever else took the main entry's place meanwhile is still checked.
TEST_F(PersistenceTest, RememberedSavesKeepTheirOwnTextAsBackupAndStillCheckAnyOther) {
    struct Case {
        std::string between; // empty: nothing changed the main entry
        bool otherConnection;
        std::optional<std::string> backupAfter;
    };
    // The store is empty at first, so the first save leaves no backup. An expected nullopt
    // therefore shows two things: the damaged text was not taken, and the remembered kMain was not
    // put there in its place.
    const std::vector<Case> cases = {
        {"", false, kMain},
        {kMain, false, kMain},
        {kBackup, false, kBackup}, // another good state: checked and kept
        {"[1,2,3]", false, std::nullopt},
        {kHeldAsText, false, std::nullopt},
        {"{oops", false, std::nullopt},
        // Another program on the same file.
        {kBackup, true, kBackup},
        {"{oops", true, std::nullopt},
        {kHeldAsText, true, std::nullopt},
    };
    for (const auto& [between, otherConnection, backupAfter] : cases) {
        SCOPED_TRACE("main entry between the saves: " + (between.empty() ? "as written" : between) +
                     (otherConnection ? " (another connection)" : ""));
        fs::remove_all(dataDir());
        auto store = arrange(absent(), absent(), absent());
        SaveMemory memory;
        saveLedger(*store, &shell, kMain, memory);
        // Without a remembered text the second save would simply check the entry again, and the
        // rows would not test the memory.
        ASSERT_TRUE(memory.written);
        if (!between.empty()) {
            if (otherConnection) {
                // A second connection to the same file, closed again before the next save. The
                // first store took no part in this write, so the save has to notice the change
                // from the file.
                LocalStore other(store->file());
                ASSERT_TRUE(other.set(kStateKey, between));
            } else {
                ASSERT_TRUE(store->set(kStateKey, between));
            }
        }
        saveLedger(*store, &shell, kNew, memory);
        EXPECT_EQ(entry(*store, kStateKey), kNew);
        EXPECT_EQ(entry(*store, kStateBackupKey), backupAfter);
    }
}

// Saves one after another with nothing in between: each previous state becomes the backup with
// its own time, and the same text again writes nothing.
TEST_F(PersistenceTest, RememberedSavesInARowKeepTheBackupOneStepBehind) {
    auto store = arrange(absent(), absent(), absent());
    SaveMemory memory;
    const std::vector<std::string> states = {kMain, kNew, kBackup, kFile};
    // Empty for the first round, where there is no backup and so no time for one.
    std::optional<std::string> previousAt;
    for (std::size_t i = 0; i < states.size(); ++i) {
        SCOPED_TRACE(i);
        saveLedger(*store, &shell, states[i], memory);
        EXPECT_EQ(entry(*store, kStateKey), states[i]);
        // Round 0 has no previous state. In round 2, for example, the main entry is kBackup and
        // the backup is kNew, the state of round 1.
        EXPECT_EQ(entry(*store, kStateBackupKey), i == 0 ? std::nullopt : std::optional(states[i - 1]));
        EXPECT_EQ(entry(*store, kStateBackupSavedAtKey), previousAt);
        // Taken after the save: the time this state has now is the one its backup must carry in
        // the next round.
        previousAt = entry(*store, kStateSavedAtKey);
        ASSERT_TRUE(previousAt);
        // Saved times are whole milliseconds. Without the pause two rounds could get the same one,
        // and a backup with the wrong round's time would pass.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The same text as the last round. If it were handled as a new state, kFile would become its
    // own backup and kBackup would be lost.
    saveLedger(*store, &shell, kFile, memory);
    EXPECT_EQ(entry(*store, kStateSavedAtKey), previousAt) << "the same text is not written again";
    EXPECT_EQ(entry(*store, kStateBackupKey), kBackup);
    EXPECT_EQ(test::readFile(dataDir() / kStateFileName), kFile);
}

// The load primes the memory only with a main entry it found good: a damaged one, replaced by the
// file's state, must still never become the backup; a good one does without being parsed again.
TEST_F(PersistenceTest, TheLoadRemembersOnlyAGoodMainEntryForTheFirstSave) {
    const std::vector<std::tuple<std::string, std::string, std::optional<std::string>>> cases = {
        {"good main entry, the same file", kMain, kMain},
        {"good main entry, an older file", kMain, kMain},
        {"main entry of the wrong shape", "[1,2,3]", std::nullopt},
        {"main entry with a mistyped field", kHeldAsText, std::nullopt},
        {"main entry not JSON", "{oops", std::nullopt},
    };
    for (const auto& [what, main, backupAfter] : cases) {
        SCOPED_TRACE(what);
        fs::remove_all(dataDir());
        // The row's name chooses the file: "older" in it gives kBackup, the others get kMain. The
        // first two rows have the same main entry, so renaming a row can change what it tests.
        const std::string file = what.find("older") != std::string::npos ? kBackup : kMain;
        auto store = arrange(text(main), text(file), absent());
        SaveMemory memory;
        const auto outcome = test::await(loadLedger(*store, &shell, &memory));
        ASSERT_TRUE(outcome.state);
        // In the damaged rows a good state was loaded too, but from the file. It must not be
        // remembered, because the main entry still holds the damaged text that the next save will
        // find.
        EXPECT_EQ(memory.written.has_value(), backupAfter.has_value());
        saveLedger(*store, &shell, kNew, memory);
        EXPECT_EQ(entry(*store, kStateKey), kNew);
        EXPECT_EQ(entry(*store, kStateBackupKey), backupAfter);
    }
}

// A store that another program holds for a moment is waited for, not taken as damaged; one held
// past the wait is gone for this run, but its main entry is never overwritten unseen: the first save
// that can read it keeps it aside, before the new state and the backup take their places.
TEST_F(PersistenceTest, ALockedStoreIsWaitedForAndItsUnreadMainEntryIsKept) {
    {
        auto store = arrange(text(kMain), absent(), text(kBackup), StoreFile::Locked);
        // The timer fires from the event loop, so the load passes only if it waits without
        // blocking that loop. Had it blocked, the lock would never be released during the wait.
        QTimer::singleShot(1000, [this] { unlockStore(); });
        const auto outcome = test::await(loadLedger(*store, &shell), 20000);
        EXPECT_EQ(outcome, (LoadOutcome{Json::parse(kMain), std::nullopt, false})) << describe(outcome);
    }

    // Second half: nobody releases the lock during the load, so the wait runs out. The block above
    // has closed its store, so the folder can be built anew.
    fs::remove_all(dataDir());
    auto store = arrange(text(kMain), absent(), text(kBackup), StoreFile::Locked);
    SaveMemory memory;
    const auto outcome = test::await(loadLedger(*store, &shell, &memory), 20000);
    EXPECT_EQ(outcome.state, std::nullopt);
    EXPECT_TRUE(outcome.corrupted);
    EXPECT_TRUE(memory.mainUnread);
    unlockStore();
    // Another valid state with a different text, since the same text again would not be written.
    const std::string second = R"({"requests":[],"history":[],"paused":true})";
    // The first save finds kMain unread, moves it to kStateUnreadKey and writes kNew. The second
    // makes kNew the backup and writes its own state, and must leave the unread entry alone.
    saveLedger(*store, &shell, kNew, memory);
    saveLedger(*store, &shell, second, memory);
    EXPECT_EQ(entry(*store, kStateKey), second);
    EXPECT_EQ(entry(*store, kStateBackupKey), kNew);
    EXPECT_EQ(entry(*store, kStateUnreadKey), kMain) << "the entry no one has read is still there";
}

TEST_F(PersistenceTest, SaveFailuresAreSilentAndTheFileStillGetsItsCopy) {
    auto store = arrange(text(kMain), absent(), text(kBackup), StoreFile::Locked);
    EXPECT_NO_THROW(saveLedger(*store, &shell, kFile));
    EXPECT_EQ(test::readFile(dataDir() / kStateFileName), kFile);
    // Needed before the checks: entry() gives no value for a store it can't read.
    unlockStore();
    EXPECT_EQ(entry(*store, kStateKey), kMain) << "the locked store was not written";
    EXPECT_EQ(entry(*store, kStateBackupKey), kBackup);

    // And a failing file write (a directory in the temporary file's place) is silent too.
    fs::remove_all(dataDir());
    auto good = arrange(absent(), absent(), absent());
    // The state is written under the temporary name first, so a directory there stops the write
    // before state.json appears.
    fs::create_directories(dataDir() / kStateTempFileName);
    EXPECT_NO_THROW(saveLedger(*good, &shell, kMain));
    EXPECT_EQ(good->get(kStateKey).value, kMain);
    EXPECT_FALSE(fs::exists(dataDir() / kStateFileName));
}

// Saves run every few seconds: a failure that lasts writes one line when it starts and one when
// saving works again, for the store and for the state file each.
TEST_F(PersistenceTest, LastingSaveFailuresAreLoggedOnceAndTheirEndOnce) {
    // The log folder lies outside the data folder, so nothing done to the copies touches it.
    setupLogging(logFile().parent_path(), kLogMaxBytes, false);
    auto store = arrange(text(kMain), absent(), absent());
    // Flushes first, because lines may still wait in the logger's buffer, then counts how often
    // the text occurs in the whole log so far. The counts therefore add up over the phases of the
    // test.
    const auto count = [&](const std::string& line) {
        shellLog()->flush();
        const std::string log = test::readFile(logFile());
        std::size_t n = 0;
        for (auto at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) {
            ++n;
        }
        return n;
    };
    // The level in brackets is part of the text searched for, so the checks cover it as well as
    // the words.
    const std::string storeFails = "[warning] writing the local store fails: disk full";
    const std::string storeWorks = "[info] writing the local store works again";
    // The end of this line is the system's text for opening a directory to write, which the
    // directory under the temporary name provokes.
    const std::string fileFails = "[warning] saving the state file fails: Is a directory";
    const std::string fileWorks = "[info] saving the state file works again";

    breakStoreWrites();
    fs::create_directories(dataDir() / kStateTempFileName);
    // The held seconds run from 3602 to 3606, all different from each other and from the stored
    // 3601. A repeated text would not be written, and so could not fail.
    for (int i = 0; i < 5; ++i) {
        saveLedger(*store, &shell, stateHolding(3602 + i));
    }
    EXPECT_EQ(entry(*store, kStateKey), kMain) << "the writes did fail";
    EXPECT_FALSE(fs::exists(dataDir() / kStateFileName));
    EXPECT_EQ(count(storeFails), 1u);
    EXPECT_EQ(count(fileFails), 1u);
    EXPECT_EQ(count(storeWorks), 0u);
    EXPECT_EQ(count(fileWorks), 0u);

    mendStoreWrites();
    // Takes away the empty directory that blocked the temporary name.
    fs::remove(dataDir() / kStateTempFileName);
    // Only the first of the three may log that saving works again. The last one holds 3610 + 2 =
    // 3612, which both copies must have.
    for (int i = 0; i < 3; ++i) {
        saveLedger(*store, &shell, stateHolding(3610 + i));
    }
    EXPECT_EQ(entry(*store, kStateKey), stateHolding(3612));
    EXPECT_EQ(test::readFile(dataDir() / kStateFileName), stateHolding(3612));
    EXPECT_EQ(count(storeFails), 1u);
    EXPECT_EQ(count(fileFails), 1u);
    EXPECT_EQ(count(storeWorks), 1u);
    EXPECT_EQ(count(fileWorks), 1u);

    // A new failure is a new run.
    breakStoreWrites();
    // Only the store fails this time: its count rises to 2 with one line for both saves, while the
    // file's count stays at 1.
    saveLedger(*store, &shell, kNew);
    saveLedger(*store, &shell, kFile);
    EXPECT_EQ(count(storeFails), 2u);
    EXPECT_EQ(count(fileFails), 1u);
}

TEST_F(PersistenceTest, RecoveryNoticeTexts) {
    struct Case {
        LoadOutcome outcome;
        Notice notice;
    };
    // The source decides the text first: with "file" the notice is the same whether corrupted is
    // set or not. The flag counts only when no state was loaded, where it separates lost data from
    // a first start. An empty object is enough as the state, since the notice doesn't depend on
    // its content.
    const std::vector<Case> cases = {
        {{Json::object(), "file", true}, Notice::FromFile},
        {{Json::object(), "file", false}, Notice::FromFile},
        {{Json::object(), "backup", true}, Notice::FromBackup},
        {{std::nullopt, std::nullopt, true}, Notice::Lost},
        {{std::nullopt, std::nullopt, false}, Notice::None},
        {{Json::object(), std::nullopt, false}, Notice::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(describe(c.outcome));
        const auto message = noticeText(c.notice);
        EXPECT_EQ(recoveryMessage(c.outcome), message);

        notices.clear();
        recoveryNotice(&shell, c.outcome);
        if (message) {
            // Stops the test here when there is no dialog, so the next line doesn't read from an
            // empty list.
            ASSERT_EQ(notices.size(), 1u);
            EXPECT_EQ(notices[0], (Json{{"title", "Chronar — obnova dat"}, {"message", *message}}));
        } else {
            EXPECT_TRUE(notices.empty());
        }
        notices.clear();
        recoveryNotice(nullptr, c.outcome); // outside the shell: nothing, and no crash
        EXPECT_TRUE(notices.empty());
    }
}
