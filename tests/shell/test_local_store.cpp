#include "file_util.h"
#include "shell/local_store.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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

TEST_F(LocalStoreTest, UnusableStoreFailsEveryCallWithoutThrowing) {
    test::writeFile(path("garbage.sqlite3"), std::string(4096, 'x'));
    test::writeFile(path("plainfile"), "x");
    struct Case {
        std::string what;
        fs::path file;
    };
    const std::vector<Case> cases = {
        {"not a database", path("garbage.sqlite3")},
        {"no data directory", fs::path()},
        {"parent is a file", path("plainfile/localstore.sqlite3")},
        {"a directory in its place", tmp.path().toStdString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LocalStore store(c.file);
        EXPECT_EQ(store.get("chronar.state.v1").status, Status::Failed);
        EXPECT_FALSE(store.set("chronar.state.v1", "{}"));
        EXPECT_FALSE(store.remove("chronar.state.v1"));
        EXPECT_EQ(store.get("chronar.state.v1").status, Status::Failed);
    }
    EXPECT_EQ(test::readFile(path("garbage.sqlite3")), std::string(4096, 'x'))
        << "a foreign file is left as it is";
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

        LocalStore store(file);
        EXPECT_EQ(store.get("k").status, Status::Failed);
        EXPECT_FALSE(store.set("k", "mine"));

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
