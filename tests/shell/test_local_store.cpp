#include "file_util.h"
#include "shell/local_store.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <set>

using namespace chronar;
namespace fs = std::filesystem;
using Status = StoreRead::Status;

namespace {

class LocalStoreTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    fs::path path(const std::string& name) const { return fs::path(tmp.path().toStdString()) / name; }
};

} // namespace

TEST_F(LocalStoreTest, KeepsTextsAcrossConnectionsAndRestarts) {
    const auto file = path("data/localstore.sqlite3"); // the directory doesn't exist yet
    const std::string text = R"({"tno":"T1","desc":"Oprava „uvozovek“ — ✓"})";
    {
        LocalStore store(file);
        EXPECT_EQ(store.get("chronar.state.v1").status, Status::Absent);
        EXPECT_TRUE(store.set("chronar.state.v1", text));
        EXPECT_TRUE(store.set("cs:settings", "{}"));
        EXPECT_TRUE(store.set("cs:settings", "{\"a\":1}")); // replaces
        EXPECT_TRUE(fs::exists(fs::path(file.string() + "-wal"))) << "the store runs in WAL mode";

        LocalStore second(file); // another connection on the same file, e.g. from a test
        auto read = second.get("chronar.state.v1");
        EXPECT_EQ(read.status, Status::Ok);
        EXPECT_EQ(read.value, text);
        EXPECT_TRUE(second.remove("cs:settings"));
        EXPECT_EQ(store.get("cs:settings").status, Status::Absent);
        EXPECT_TRUE(store.remove("never-there"));
    }
    LocalStore reopened(file);
    auto read = reopened.get("chronar.state.v1");
    EXPECT_EQ(read.status, Status::Ok);
    EXPECT_EQ(read.value, text);
    EXPECT_EQ(reopened.get("cs:settings").status, Status::Absent);
}

// Places where no store can be: every call fails, nothing throws, and nothing is moved or created.
TEST_F(LocalStoreTest, UnusableStoreFailsEveryCallWithoutThrowing) {
    test::writeFile(path("plainfile"), "x");
    fs::create_directories(path("dir/localstore.sqlite3"));
    struct Case {
        std::string what;
        fs::path file;
    };
    const std::vector<Case> cases = {
        {"no data directory", fs::path()},
        {"parent is a file", path("plainfile/localstore.sqlite3")},
        {"a directory in its place", path("dir/localstore.sqlite3")},
    };
    const auto before = test::fileNames(tmp.path().toStdString());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LocalStore store(c.file);
        EXPECT_EQ(store.get("chronar.state.v1").status, Status::Failed);
        EXPECT_FALSE(store.set("chronar.state.v1", "{}"));
        EXPECT_FALSE(store.remove("chronar.state.v1"));
        EXPECT_FALSE(store.write({{"a", "1"}}));
        EXPECT_EQ(store.get("chronar.state.v1").status, Status::Failed);
        EXPECT_FALSE(store.setAside());
    }
    EXPECT_EQ(test::fileNames(tmp.path().toStdString()), before);
    EXPECT_EQ(test::fileNames(path("dir")), std::vector<std::string>{"localstore.sqlite3"});
    EXPECT_EQ(test::readFile(path("plainfile")), "x");
}

namespace {

// "localstore.sqlite3.damaged-YYYYMMDD-HHMMSS" with a local time between the two given.
// The page size SQLite wrote into the file's header (two bytes at 16, big-endian; 1 means 65536).
std::size_t pageSizeOf(const std::string& database) {
    const auto size = static_cast<std::size_t>(static_cast<unsigned char>(database.at(16))) << 8 |
                      static_cast<unsigned char>(database.at(17));
    return size == 1 ? 65536 : size;
}

void expectDatedName(const std::string& name, const QDateTime& notBefore, const QDateTime& notAfter) {
    const std::string head = "localstore.sqlite3.damaged-";
    ASSERT_EQ(name.substr(0, head.size()), head) << name;
    const QString stamp = QString::fromStdString(name.substr(head.size()));
    // The local time of one of the seconds between the two: read back, a local time may name two
    // instants (the hour that comes twice when the clocks go back).
    QStringList seconds;
    for (QDateTime t = notBefore.addMSecs(-notBefore.time().msec()); t <= notAfter; t = t.addSecs(1)) {
        seconds << t.toString("yyyyMMdd-HHmmss");
    }
    EXPECT_TRUE(seconds.contains(stamp)) << name << " not in " << seconds.join(' ').toStdString();
}

} // namespace

// A file SQLite can't use is moved aside with its companions under a dated name, and a fresh store
// takes its place at once: reads, writes and the settings work again. The damaged bytes are kept.
TEST_F(LocalStoreTest, DamagedStoreIsSetAsideAndAFreshOneTakesItsPlace) {
    const auto file = path("data/localstore.sqlite3");
    // A store with entries, closed: its log is in the database file.
    std::string database;
    {
        LocalStore store(path("live/localstore.sqlite3"));
        ASSERT_TRUE(store.set("chronar.state.v1", std::string(6000, 'x')));
        ASSERT_TRUE(store.set("cs:settings", "{\"theme\":\"dark\"}"));
        ASSERT_TRUE(store.set("chronar.state.v1.bak", std::string(6000, 'y')));
    }
    database = test::readFile(path("live/localstore.sqlite3"));
    const std::size_t page = pageSizeOf(database);
    ASSERT_GE(database.size(), 2 * page);
    struct Case {
        std::string what;
        std::string bytes;
        bool withLog; // a write-ahead log lies beside it (a log with good pages would repair the file)
    };
    std::string pageHeader = database;
    pageHeader.replace(page, 80, std::string(80, '\xEE')); // the start of the table's first page
    const std::vector<Case> cases = {
        {"cut at half its length", database.substr(0, database.size() / 2), false},
        {"overwritten with zeros", std::string(database.size(), '\0'), true},
        {"not a database at all", "Tohle není databáze, jen soubor na jejím místě.\n", false},
        {"not a database, a log beside", "Tohle není databáze.\n", true},
        {"a page of the table overwritten", pageHeader, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(file.parent_path());
        fs::create_directories(file.parent_path());
        test::writeFile(file, c.bytes);
        if (c.withLog) {
            test::writeFile(fs::path(file.string() + "-wal"), std::string(5000, 'W'));
        }

        const QDateTime before = QDateTime::currentDateTime();
        LocalStore store(file);
        const QDateTime after = QDateTime::currentDateTime();
        ASSERT_TRUE(store.setAside());
        EXPECT_EQ(store.setAside()->parent_path(), file.parent_path());
        const std::string aside = store.setAside()->filename().string();
        expectDatedName(aside, before, after);

        // The fresh store is empty and works.
        EXPECT_EQ(store.get("chronar.state.v1").status, Status::Absent);
        EXPECT_EQ(store.get("cs:settings").status, Status::Absent);
        EXPECT_TRUE(store.set("cs:settings", "{}"));
        EXPECT_TRUE(store.write({{"chronar.state.v1", "{\"requests\":[]}"}, {"chronar.state.v1.bak", "b"}}));
        EXPECT_EQ(store.get("chronar.state.v1").value, "{\"requests\":[]}");

        // The damaged file and its log, untouched, under the dated name.
        const fs::path dir = file.parent_path();
        EXPECT_EQ(test::readFile(dir / aside), c.bytes);
        if (c.withLog) {
            EXPECT_EQ(test::readFile(dir / (aside + "-wal")), std::string(5000, 'W'));
        }
        // The next start finds a good store and keeps it.
        LocalStore again(file);
        EXPECT_FALSE(again.setAside());
        EXPECT_EQ(again.get("chronar.state.v1").value, "{\"requests\":[]}");
    }
}

// Two repairs within the same second don't take each other's name.
TEST_F(LocalStoreTest, EachDamagedFileKeepsItsOwnName) {
    const auto file = path("localstore.sqlite3");
    std::set<std::string> names;
    for (int i = 0; i < 3; ++i) {
        test::writeFile(file, "not a database " + std::to_string(i));
        LocalStore store(file);
        ASSERT_TRUE(store.setAside());
        names.insert(store.setAside()->filename().string());
        EXPECT_EQ(test::readFile(*store.setAside()), "not a database " + std::to_string(i));
    }
    EXPECT_EQ(names.size(), 3u);
}

TEST_F(LocalStoreTest, StoreLockedByAnotherProgramFailsUntilReleased) {
    const auto file = path("localstore.sqlite3");
    {
        LocalStore store(file);
        ASSERT_TRUE(store.set("k", "before"));
    }
    // Another program opens the file and keeps it locked exclusively.
    const QString name = "other-program";
    {
        auto other = QSqlDatabase::addDatabase("QSQLITE", name);
        other.setDatabaseName(QString::fromStdString(file.string()));
        ASSERT_TRUE(other.open());
        QSqlQuery q(other);
        ASSERT_TRUE(q.exec("PRAGMA locking_mode=EXCLUSIVE")) << q.lastError().text().toStdString();
        ASSERT_TRUE(q.exec("BEGIN EXCLUSIVE")) << q.lastError().text().toStdString();
        ASSERT_TRUE(q.exec("UPDATE kv SET value = 'other' WHERE key = 'k'"))
            << q.lastError().text().toStdString();

        const auto files = test::fileNames(file.parent_path());
        LocalStore store(file);
        EXPECT_EQ(store.get("k").status, Status::Failed);
        EXPECT_FALSE(store.set("k", "mine"));
        // Locked is not damaged: the file stays where it is.
        EXPECT_FALSE(store.setAside());
        EXPECT_EQ(test::fileNames(file.parent_path()), files);

        ASSERT_TRUE(q.exec("COMMIT"));
        q.finish();
        other.close();
        // Released: the same store object works again.
        auto read = store.get("k");
        EXPECT_EQ(read.status, Status::Ok);
        EXPECT_EQ(read.value, "other");
        EXPECT_TRUE(store.set("k", "mine"));
    }
    QSqlDatabase::removeDatabase(name);
}

namespace {

// Runs statements on the store's file through a connection of its own, as another program would.
void otherProgram(const fs::path& file, const std::vector<std::pair<QString, QByteArray>>& statements) {
    const QString name = "other-program";
    {
        auto db = QSqlDatabase::addDatabase("QSQLITE", name);
        db.setDatabaseName(QString::fromStdString(file.string()));
        ASSERT_TRUE(db.open());
        for (const auto& [sql, bound] : statements) {
            QSqlQuery q(db);
            q.prepare(sql);
            if (!bound.isNull()) {
                q.addBindValue(bound);
            }
            ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace

// A store written with SQLite's small default pages is rebuilt with large ones when opened, its
// entries kept; a store with large pages already is left as it is.
TEST_F(LocalStoreTest, AStoreOfSmallPagesIsRebuiltWithLargeOnesKeepingItsEntries) {
    const auto file = path("old/localstore.sqlite3");
    fs::create_directories(file.parent_path());
    const QByteArray ledger(300000, 'L');
    otherProgram(file, {{"PRAGMA page_size=4096", {}},
                        {"CREATE TABLE kv(key TEXT PRIMARY KEY, value TEXT NOT NULL)", {}},
                        {"INSERT INTO kv(key, value) VALUES('chronar.state.v1', CAST(? AS TEXT))", ledger},
                        {"INSERT INTO kv(key, value) VALUES('cs:settings', '{}')", {}}});
    ASSERT_EQ(pageSizeOf(test::readFile(file)), 4096u);
    for (int round = 0; round < 2; ++round) {
        LocalStore store(file);
        EXPECT_EQ(store.get("chronar.state.v1").value, ledger.toStdString());
        EXPECT_EQ(store.get("cs:settings").value, "{}");
        EXPECT_TRUE(store.set("b", "2"));
        EXPECT_EQ(pageSizeOf(test::readFile(file)), 65536u);
        EXPECT_TRUE(fs::exists(file.string() + "-wal")) << "the write-ahead log is back";
    }
}

TEST_F(LocalStoreTest, WriteMakesEveryChangeOrNone) {
    const auto file = path("localstore.sqlite3");
    LocalStore store(file);
    ASSERT_TRUE(store.set("a", "1"));
    ASSERT_TRUE(store.set("b", "2"));
    EXPECT_TRUE(store.write({{"a", "10"}, {"b", std::nullopt}, {"c", "3"}}));
    EXPECT_EQ(store.get("a").value, "10");
    EXPECT_EQ(store.get("b").status, Status::Absent);
    EXPECT_EQ(store.get("c").value, "3");

    // The last of the changes fails: the first ones are undone.
    otherProgram(file, {{"CREATE TRIGGER no_z BEFORE INSERT ON kv WHEN NEW.key = 'z' "
                         "BEGIN SELECT RAISE(ABORT, 'disk full'); END",
                         {}}});
    EXPECT_FALSE(store.write({{"a", "11"}, {"c", std::nullopt}, {"z", "1"}}));
    EXPECT_EQ(store.get("a").value, "10");
    EXPECT_EQ(store.get("c").value, "3");
    EXPECT_EQ(store.get("z").status, Status::Absent);
    // And the store goes on working.
    EXPECT_TRUE(store.write({{"a", "12"}}));
    EXPECT_EQ(store.get("a").value, "12");

    // Copies inside the store come first, in the same transaction: "b" takes what "a" held before
    // the change, and a copy of nothing removes its target.
    ASSERT_TRUE(store.set("d", "4"));
    EXPECT_TRUE(store.write({{"b", "a"}, {"d", "none"}}, {{"a", "13"}}));
    EXPECT_EQ(store.get("a").value, "13");
    EXPECT_EQ(store.get("b").value, "12");
    EXPECT_EQ(store.get("d").status, Status::Absent);
    EXPECT_FALSE(store.write({{"c", "a"}}, {{"a", "14"}, {"z", "1"}}));
    EXPECT_EQ(store.get("a").value, "13");
    EXPECT_EQ(store.get("c").value, "3") << "the copy was undone with the failed change";

    // Values longer than a page (a long ledger is megabytes) are copied whole, while their source
    // changes in the same write, into a target that is new and into one that exists.
    std::string first(300'000, 'x');
    std::string second(200'000, 'y');
    first.replace(150'000, 7, "příliš");
    ASSERT_TRUE(store.set("a", first));
    EXPECT_TRUE(store.write({{"long", "a"}, {"b", "a"}}, {{"a", second}}));
    EXPECT_EQ(store.get("long").value, first);
    EXPECT_EQ(store.get("b").value, first);
    EXPECT_TRUE(store.write({{"long", "a"}}, {{"a", "15"}}));
    EXPECT_EQ(store.get("long").value, second);
    EXPECT_EQ(store.get("a").value, "15");
}

// An entry's version moves with every write to it through the store and every commit of another
// connection, and with nothing else: not with reads, nor with this store's writes to other entries.
TEST_F(LocalStoreTest, AnEntrysVersionMovesOnlyWhenSomethingWritesIt) {
    const auto file = path("localstore.sqlite3");
    LocalStore store(file);
    ASSERT_TRUE(store.set("a", "1"));
    ASSERT_TRUE(store.set("b", "1"));
    const struct {
        const char* step;
        std::function<bool()> act;
        bool moves;
    } cases[] = {
        {"reading it", [&] { return store.get("a").ok(); }, false},
        {"writing another entry", [&] { return store.set("b", "2"); }, false},
        {"copying into another entry",
         [&] {
             return store.write({{"b", "a"}}, {});
         },
         false},
        {"writing it", [&] { return store.set("a", "2"); }, true},
        {"removing it", [&] { return store.remove("a"); }, true},
        {"copying into it",
         [&] {
             return store.write({{"a", "b"}}, {});
         },
         true},
        {"a write of another entry through another connection",
         [&] { return LocalStore(file).set("c", "3"); }, true},
    };
    for (const auto& c : cases) {
        const auto before = store.version("a");
        ASSERT_TRUE(before) << c.step;
        ASSERT_TRUE(c.act()) << c.step;
        EXPECT_EQ(store.version("a") != before, c.moves) << c.step;
    }
    EXPECT_FALSE(LocalStore(fs::path()).version("a")) << "a store that can't be used";
}

// An entry that another program (or a damaged disk) left with bytes that aren't UTF-8 reads as
// those very bytes, so that its reader can tell it is damaged.
TEST_F(LocalStoreTest, ReadsTheStoredBytesAsTheyAre) {
    const auto file = path("localstore.sqlite3");
    LocalStore store(file);
    ASSERT_TRUE(store.set("k", "placeholder"));
    const std::string bytes = "{\"desc\":\"V\xFDvoj \xC3\x28\"}";
    otherProgram(
        file, {{"UPDATE kv SET value = CAST(? AS TEXT) WHERE key = 'k'", QByteArray::fromStdString(bytes)}});
    const auto read = store.get("k");
    EXPECT_EQ(read.status, Status::Ok);
    EXPECT_EQ(read.value, bytes);

    const std::string text = "Oprava „uvozovek“ — ✓";
    ASSERT_TRUE(store.set("k", text));
    EXPECT_EQ(store.get("k").value, text);
}

// Whoever else reads the file (a newer or older build, the sqlite3 tool) finds texts: the values are
// stored as TEXT with their bytes unchanged, an empty one included.
TEST_F(LocalStoreTest, ValuesAreStoredAsTheirTexts) {
    const auto file = path("localstore.sqlite3");
    LocalStore store(file);
    const std::string text = "{\"desc\":\"Oprava „uvozovek“ — ✓\"}";
    ASSERT_TRUE(store.set("a", text));
    ASSERT_TRUE(store.set("b", ""));
    EXPECT_EQ(store.get("b").status, Status::Ok);
    EXPECT_EQ(store.get("b").value, "");

    const QString name = "reader";
    {
        auto db = QSqlDatabase::addDatabase("QSQLITE", name);
        db.setDatabaseName(QString::fromStdString(file.string()));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(
            q.exec("SELECT key, typeof(value), value, length(CAST(value AS BLOB)) FROM kv ORDER BY key"));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(1).toString(), "text");
        EXPECT_EQ(q.value(2).toString().toStdString(), text);
        EXPECT_EQ(q.value(3).toLongLong(), static_cast<qlonglong>(text.size()));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(1).toString(), "text");
        EXPECT_EQ(q.value(3).toLongLong(), 0);
    }
    QSqlDatabase::removeDatabase(name);
}

// Damage that appears while the store is open is found by the read or write that meets it: the
// read fails (what the entry held is unknown), a write goes to the fresh store in its place.
TEST_F(LocalStoreTest, DamageMetWhileRunningIsRepairedToo) {
    for (const bool byWrite : {false, true}) {
        SCOPED_TRACE(byWrite ? "met by a write" : "met by a read");
        const auto file = path(byWrite ? "w/localstore.sqlite3" : "r/localstore.sqlite3");
        LocalStore store(file);
        ASSERT_TRUE(store.set("a", "1"));
        // Another program adds an entry and moves the log into the database file, which is then
        // damaged where the table starts.
        otherProgram(file, {{"INSERT INTO kv(key, value) VALUES('big', ?)", QByteArray(20000, 'b')},
                            {"PRAGMA wal_checkpoint(TRUNCATE)", {}}});
        {
            std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
            f.seekp(static_cast<std::streamoff>(pageSizeOf(test::readFile(file))));
            f << std::string(80, '\xEE');
        }
        ASSERT_FALSE(store.setAside());
        if (byWrite) {
            EXPECT_TRUE(store.write({{"a", "2"}, {"b", "3"}}));
            ASSERT_TRUE(store.setAside());
            EXPECT_EQ(store.get("a").value, "2");
            EXPECT_EQ(store.get("b").value, "3");
        } else {
            EXPECT_EQ(store.get("big").status, Status::Failed);
            ASSERT_TRUE(store.setAside());
            EXPECT_EQ(store.get("big").status, Status::Absent);
            EXPECT_TRUE(store.set("a", "2"));
            EXPECT_EQ(store.get("a").value, "2");
        }
        EXPECT_EQ(store.get("big").status, Status::Absent);
        EXPECT_TRUE(fs::exists(*store.setAside()));
    }
}
