#include "shell/local_store.h"

#include "shell/logging.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <atomic>

namespace chronar {

namespace {

std::atomic<int> connectionCounter{0};

// Short, so that a store locked by another program stalls the user interface only briefly; the
// next save tries again anyway.
constexpr int kBusyTimeoutMs = 250;

} // namespace

LocalStore::LocalStore(std::filesystem::path file)
    : file_(std::move(file)),
      connectionName_(QStringLiteral("chronar.localstore.%1").arg(connectionCounter.fetch_add(1))) {
    if (file_.empty()) {
        return;
    }
    auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName_);
    db.setDatabaseName(QString::fromStdString(file_.string()));
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
    ready();
}

LocalStore::~LocalStore() {
    if (file_.empty()) {
        return;
    }
    {
        auto db = QSqlDatabase::database(connectionName_, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName_);
}

bool LocalStore::ready() {
    if (ready_) {
        return true;
    }
    if (file_.empty()) {
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(file_.parent_path(), ec);
    auto db = QSqlDatabase::database(connectionName_, false);
    if (!db.isOpen() && !db.open()) {
        warnOnce(db.lastError().text().toStdString());
        return false;
    }
    QSqlQuery q(db);
    // WAL keeps readers and the writer out of each other's way and survives crashes.
    if (!q.exec(QStringLiteral("PRAGMA journal_mode=WAL")) ||
        !q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY, value TEXT NOT NULL)"))) {
        warnOnce(q.lastError().text().toStdString());
        db.close();
        return false;
    }
    ready_ = true;
    return true;
}

void LocalStore::warnOnce(const std::string& problem) {
    // The store is tried again on every call; one line in the log is enough.
    if (!warned_) {
        warned_ = true;
        shellLog()->warn("local store {} can't be used: {}", file_.string(), problem);
    }
}

StoreRead LocalStore::get(const std::string& key) {
    if (!ready()) {
        return {StoreRead::Status::Failed, {}};
    }
    QSqlQuery q(QSqlDatabase::database(connectionName_, false));
    q.prepare(QStringLiteral("SELECT value FROM kv WHERE key = ?"));
    q.addBindValue(QString::fromStdString(key));
    if (!q.exec()) {
        return {StoreRead::Status::Failed, {}};
    }
    if (!q.next()) {
        // next() is false both for "no row" and for a failed step; only the first is absent.
        if (q.lastError().isValid()) {
            return {StoreRead::Status::Failed, {}};
        }
        return {StoreRead::Status::Absent, {}};
    }
    return {StoreRead::Status::Ok, q.value(0).toString().toStdString()};
}

bool LocalStore::set(const std::string& key, const std::string& value) {
    if (!ready()) {
        return false;
    }
    QSqlQuery q(QSqlDatabase::database(connectionName_, false));
    q.prepare(QStringLiteral(
        "INSERT INTO kv(key, value) VALUES(?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value"));
    q.addBindValue(QString::fromStdString(key));
    q.addBindValue(QString::fromStdString(value));
    return q.exec();
}

bool LocalStore::remove(const std::string& key) {
    if (!ready()) {
        return false;
    }
    QSqlQuery q(QSqlDatabase::database(connectionName_, false));
    q.prepare(QStringLiteral("DELETE FROM kv WHERE key = ?"));
    q.addBindValue(QString::fromStdString(key));
    return q.exec();
}

} // namespace chronar
