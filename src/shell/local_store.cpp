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
      connectionName_(QStringLiteral("chronar.localstore.%1").arg(connectionCounter.fetch_add(1))),
      opening_("opening the local store " + file_.string(), &shellLog),
      reading_("reading the local store", &shellLog), writing_("writing the local store", &shellLog) {
    if (file_.empty()) {
        opening_.failed("no data directory");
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
        opening_.failed(db.lastError().text().toStdString());
        return false;
    }
    QSqlQuery q(db);
    // WAL keeps readers and the writer out of each other's way and survives crashes.
    if (!q.exec(QStringLiteral("PRAGMA journal_mode=WAL")) ||
        !q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY, value TEXT NOT NULL)"))) {
        opening_.failed(q.lastError().text().toStdString());
        db.close();
        return false;
    }
    opening_.succeeded();
    ready_ = true;
    return true;
}

bool LocalStore::finishWrite(bool ok, const QString& error) {
    if (ok) {
        writing_.succeeded();
    } else {
        writing_.failed(error.toStdString());
    }
    return ok;
}

StoreRead LocalStore::get(const std::string& key) {
    if (!ready()) {
        return {StoreRead::Status::Failed, {}};
    }
    QSqlQuery q(QSqlDatabase::database(connectionName_, false));
    // The bytes as stored: read as text, bytes that aren't UTF-8 would come back silently replaced,
    // and a damaged entry would look like a good one.
    q.prepare(QStringLiteral("SELECT CAST(value AS BLOB) FROM kv WHERE key = ?"));
    q.addBindValue(QString::fromStdString(key));
    if (!q.exec()) {
        reading_.failed(q.lastError().text().toStdString());
        return {StoreRead::Status::Failed, {}};
    }
    if (!q.next()) {
        // next() is false both for "no row" and for a failed step; only the first is absent.
        if (q.lastError().isValid()) {
            reading_.failed(q.lastError().text().toStdString());
            return {StoreRead::Status::Failed, {}};
        }
        reading_.succeeded();
        return {StoreRead::Status::Absent, {}};
    }
    reading_.succeeded();
    return {StoreRead::Status::Ok, q.value(0).toByteArray().toStdString()};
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
    const bool ok = q.exec();
    return finishWrite(ok, q.lastError().text());
}

bool LocalStore::remove(const std::string& key) {
    if (!ready()) {
        return false;
    }
    QSqlQuery q(QSqlDatabase::database(connectionName_, false));
    q.prepare(QStringLiteral("DELETE FROM kv WHERE key = ?"));
    q.addBindValue(QString::fromStdString(key));
    const bool ok = q.exec();
    return finishWrite(ok, q.lastError().text());
}

bool LocalStore::write(const std::vector<Change>& changes) {
    if (!ready()) {
        return false;
    }
    auto db = QSqlDatabase::database(connectionName_, false);
    if (!db.transaction()) {
        return finishWrite(false, db.lastError().text());
    }
    QSqlQuery set(db);
    set.prepare(QStringLiteral(
        "INSERT INTO kv(key, value) VALUES(?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value"));
    QSqlQuery remove(db);
    remove.prepare(QStringLiteral("DELETE FROM kv WHERE key = ?"));
    for (const auto& [key, value] : changes) {
        QSqlQuery& q = value ? set : remove;
        q.bindValue(0, QString::fromStdString(key));
        if (value) {
            q.bindValue(1, QString::fromStdString(*value));
        }
        if (!q.exec()) {
            const QString error = q.lastError().text();
            set.finish();
            remove.finish();
            db.rollback();
            return finishWrite(false, error);
        }
    }
    set.finish();
    remove.finish();
    if (!db.commit()) {
        const QString error = db.lastError().text();
        db.rollback();
        return finishWrite(false, error);
    }
    return finishWrite(true, {});
}

} // namespace chronar
