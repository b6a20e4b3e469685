#include "shell/local_store.h"

#include "core/log.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <atomic>
#include <string_view>

#include <sqlite3.h>

namespace chronar {

namespace fs = std::filesystem;

namespace {

std::atomic<int> connectionCounter{0};

// Short, so that a store locked by another program stalls the user interface only briefly; the
// next save tries again anyway.
constexpr int kBusyTimeoutMs = 250;

// SQLite's result codes for a file that is malformed or not a database at all. Busy, locked, full,
// read-only and input/output errors are not damage: they pass, and the file is left alone.
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteNotADatabase = 26;
// Large pages: the ledger is one entry of megabytes, read and written whole, and SQLite moves a page
// per call to the system. With 4 KiB pages a save of a long ledger (the main entry and its backup
// into the log, then again into the file) took thousands of calls. The log is folded into the file
// after as many bytes as with SQLite's default (1000 pages of 4 KiB).
constexpr int kPageSize = 65536;
constexpr int kCheckpointPages = 64;

constexpr int kSqliteBusy = 5;
constexpr int kSqliteLocked = 6;

// SQLite's result code of the error, or -1.
int resultCode(const QSqlError& error) {
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok ? code : -1;
}

fs::path withSuffix(fs::path file, const std::string& suffix) {
    file += suffix;
    return file;
}

constexpr const char* kCompanions[] = {"-wal", "-shm"};

// A name beside the file that neither it nor its companions use yet.
fs::path asideName(const fs::path& file) {
    const std::string stamp =
        ".damaged-" + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")).toStdString();
    for (int n = 1;; ++n) {
        const fs::path candidate =
            withSuffix(file, stamp + (n > 1 ? "-" + std::to_string(n) : std::string()));
        std::error_code ec;
        bool taken = fs::exists(fs::symlink_status(candidate, ec));
        for (const char* companion : kCompanions) {
            taken = taken || fs::exists(fs::symlink_status(withSuffix(candidate, companion), ec));
        }
        if (!taken) {
            return candidate;
        }
    }
}

// The connection's own SQLite handle, or null.
sqlite3* handleOf(const QSqlDatabase& db) {
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) {
        return nullptr;
    }
    return *static_cast<sqlite3* const*>(handle.constData());
}

// A statement of the connection, finalised when it goes.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) : db_(db) {
        code_ = sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr);
    }
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool prepared() const { return code_ == SQLITE_OK; }
    void bindText(int index, std::string_view text) {
        // Bound where it lies (the caller keeps it until the step): a long ledger is megabytes.
        // A text that is empty still binds as text, not as NULL.
        if (code_ == SQLITE_OK) {
            code_ = sqlite3_bind_text64(statement_, index, text.empty() ? "" : text.data(), text.size(),
                                        SQLITE_STATIC, SQLITE_UTF8);
        }
    }
    // A value read from the store, as the text or the bytes it is. A long one is bound where it lies:
    // it is longer than a page, so it was gathered into a buffer of its own, which the writes on the
    // way do not touch. A short one may lie in a page of the table and is copied.
    void bindValue(int index, sqlite3_value* value) {
        if (code_ != SQLITE_OK) {
            return;
        }
        const bool text = sqlite3_value_type(value) == SQLITE_TEXT;
        const void* data =
            text ? static_cast<const void*>(sqlite3_value_text(value)) : sqlite3_value_blob(value);
        const auto size = static_cast<sqlite3_uint64>(sqlite3_value_bytes(value));
        const auto keep = size > kPageSize ? SQLITE_STATIC : SQLITE_TRANSIENT;
        code_ = text ? sqlite3_bind_text64(statement_, index, static_cast<const char*>(data), size, keep,
                                           SQLITE_UTF8)
                     : sqlite3_bind_blob64(statement_, index, data ? data : "", size, keep);
    }
    // Steps to its first row: the row's first column, or null when there is none (or on failure).
    sqlite3_value* firstValue() {
        if (code_ != SQLITE_OK) {
            return nullptr;
        }
        const int stepped = sqlite3_step(statement_);
        if (stepped == SQLITE_ROW) {
            return sqlite3_column_value(statement_, 0);
        }
        if (stepped != SQLITE_DONE) {
            code_ = sqlite3_extended_errcode(db_);
        }
        return nullptr;
    }
    // Done with the row or the run: ready to run again.
    void reset() {
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
    }
    // Runs it to its end and makes it ready to run again.
    bool run() {
        if (code_ == SQLITE_OK) {
            const int stepped = sqlite3_step(statement_);
            code_ = stepped == SQLITE_DONE ? SQLITE_OK : sqlite3_extended_errcode(db_);
        }
        reset();
        return code_ == SQLITE_OK;
    }
    int code() const { return code_; }
    std::string errorText() const { return sqlite3_errmsg(db_); }

private:
    sqlite3* db_;
    sqlite3_stmt* statement_ = nullptr;
    int code_;
};

} // namespace

LocalStore::Failure LocalStore::failureOf(const QSqlError& error) {
    return failureOf(resultCode(error), error.text().toStdString());
}

LocalStore::Failure LocalStore::failureOf(int code, std::string text) {
    // An extended result code carries the primary one in its low byte.
    code &= 0xff;
    return {std::move(text), code == kSqliteCorrupt || code == kSqliteNotADatabase,
            code == kSqliteBusy || code == kSqliteLocked};
}

LocalStore::LocalStore(std::filesystem::path file)
    : file_(std::move(file)),
      connectionName_(QStringLiteral("chronar.localstore.%1").arg(connectionCounter.fetch_add(1))),
      opening_("opening the local store " + file_.string(), log::shell),
      reading_("reading the local store", log::shell), writing_("writing the local store", log::shell) {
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
    auto failure = open();
    if (failure && failure->damage) {
        // Once: a fresh file that is damaged too is a problem of the disk, not of the file.
        if (!moveAside(failure->text)) {
            return false;
        }
        failure = open();
    }
    if (failure) {
        QSqlDatabase::database(connectionName_, false).close();
        opening_.failed(failure->text);
        openBusy_ = failure->busy;
        return false;
    }
    openBusy_ = false;
    opening_.succeeded();
    ready_ = true;
    ++opens_;
    return true;
}

std::optional<LocalStore::Failure> LocalStore::open() {
    std::error_code ec;
    fs::create_directories(file_.parent_path(), ec);
    auto db = QSqlDatabase::database(connectionName_, false);
    if (!db.isOpen() && !db.open()) {
        return failureOf(db.lastError());
    }
    std::optional<Failure> failure;
    {
        QSqlQuery q(db);
        // The whole file is checked when it is opened, so that damage anywhere in it is found
        // before anything is read from it or written to it. The store is small: this is quick.
        if (!q.exec(QStringLiteral("PRAGMA quick_check(1)")) || !q.next()) {
            failure = failureOf(q.lastError());
        } else if (const QString verdict = q.value(0).toString(); verdict != QStringLiteral("ok")) {
            failure = Failure{"damaged: " + verdict.toStdString(), true};
        }
        q.finish();
        if (!failure) {
            usePageSize(q);
        }
        // WAL keeps readers and the writer out of each other's way and survives crashes.
        // The entries are read once and written whole: a page cache as large as the ledger would
        // only keep a second copy of it in memory all day.
        if (!failure && (!q.exec(QStringLiteral("PRAGMA journal_mode=WAL")) ||
                         !q.exec(QStringLiteral("PRAGMA wal_autocheckpoint=%1").arg(kCheckpointPages)) ||
                         !q.exec(QStringLiteral("PRAGMA cache_size=-256")) ||
                         !q.exec(QStringLiteral(
                             "CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY, value TEXT NOT NULL)")))) {
            failure = failureOf(q.lastError());
        }
    }
    // A damaged file stays open until it has been moved aside (see moveAside).
    if (failure && !failure->damage) {
        db.close();
    }
    return failure;
}

void LocalStore::usePageSize(QSqlQuery& q) {
    if (!q.exec(QStringLiteral("PRAGMA page_size")) || !q.next() || q.value(0).toInt() == kPageSize) {
        q.finish();
        return;
    }
    q.finish();
    // A new file takes the size as it is; one written before is rebuilt with it once, which needs
    // the rollback journal for the while. A failure (a full disk) keeps the file as it was.
    const bool ok = q.exec(QStringLiteral("PRAGMA journal_mode=DELETE")) &&
                    q.exec(QStringLiteral("PRAGMA page_size=%1").arg(kPageSize)) &&
                    q.exec(QStringLiteral("VACUUM"));
    if (!ok) {
        log::shell.warn("local store: keeping the page size: {}", q.lastError().text().toStdString());
    }
    q.finish();
}

bool LocalStore::moveAside(const std::string& problem) {
    // Moved while still open: closing first would let SQLite fold its log into the file and delete
    // it. Closed afterwards, it finds nothing under the old names to delete.
    const fs::path aside = asideName(file_);
    std::error_code ec;
    fs::rename(file_, aside, ec);
    if (!ec) {
        for (const char* companion : kCompanions) {
            const fs::path from = withSuffix(file_, companion);
            std::error_code companionError;
            if (!fs::exists(fs::symlink_status(from, companionError))) {
                continue;
            }
            fs::rename(from, withSuffix(aside, companion), companionError);
            if (companionError) {
                // Left in place, the old log would be replayed into the fresh file.
                fs::remove(from, companionError);
            }
        }
    }
    {
        auto db = QSqlDatabase::database(connectionName_, false);
        db.close();
    }
    ready_ = false;
    if (ec) {
        opening_.failed(problem + "; the damaged file can't be moved aside: " + ec.message());
        return false;
    }
    setAside_ = aside;
    log::shell.warn("the local store {} is damaged ({}): moved aside to {}, a fresh store takes its place",
                    file_.string(), problem, aside.filename().string());
    return true;
}

bool LocalStore::finishWrite(const std::optional<Failure>& failure) {
    if (failure) {
        writing_.failed(failure->text);
        return false;
    }
    writing_.succeeded();
    return true;
}

StoreRead LocalStore::get(const std::string& key) {
    if (!ready()) {
        return {StoreRead::Status::Failed, {}, openBusy_};
    }
    std::optional<Failure> failure;
    {
        QSqlQuery q(QSqlDatabase::database(connectionName_, false));
        // The bytes as stored: read as text, bytes that aren't UTF-8 would come back silently
        // replaced, and a damaged entry would look like a good one.
        if (!q.prepare(QStringLiteral("SELECT CAST(value AS BLOB) FROM kv WHERE key = ?"))) {
            failure = failureOf(q.lastError());
        } else {
            q.addBindValue(QString::fromStdString(key));
            if (!q.exec()) {
                failure = failureOf(q.lastError());
            } else if (q.next()) {
                reading_.succeeded();
                return {StoreRead::Status::Ok, q.value(0).toByteArray().toStdString()};
            } else if (q.lastError().isValid()) {
                // next() is false both for "no row" and for a failed step; only the first is absent.
                failure = failureOf(q.lastError());
            } else {
                reading_.succeeded();
                return {StoreRead::Status::Absent, {}};
            }
        }
    }
    reading_.failed(failure->text);
    // What the entry held is unknown: the read fails even though a fresh store is ready now.
    if (failure->damage) {
        moveAside(failure->text);
    }
    return {StoreRead::Status::Failed, {}, failure->busy};
}

std::optional<LocalStore::Version> LocalStore::version(const std::string& key) {
    if (!ready()) {
        return std::nullopt;
    }
    QSqlQuery q(QSqlDatabase::database(connectionName_, false));
    if (!q.exec(QStringLiteral("PRAGMA data_version")) || !q.next()) {
        return std::nullopt;
    }
    bool ok = false;
    const long long others = q.value(0).toLongLong(&ok);
    const auto written = writes_.find(key);
    return ok ? std::optional<Version>(
                    Version{opens_, written == writes_.end() ? 0 : written->second, others})
              : std::nullopt;
}

bool LocalStore::set(const std::string& key, const std::string& value) {
    return write({{key, value}});
}

bool LocalStore::remove(const std::string& key) {
    return write({{key, std::nullopt}});
}

bool LocalStore::write(const std::vector<Change>& changes) {
    return write({}, changes);
}

bool LocalStore::write(const std::vector<Copy>& copies, const std::vector<Change>& changes) {
    if (!ready()) {
        return false;
    }
    for (const Copy& copy : copies) {
        ++writes_[copy.to];
    }
    for (const auto& change : changes) {
        ++writes_[change.first];
    }
    auto failure = writeOnce(copies, changes);
    // Damage found while writing: the changes go to the fresh store in its place (the copies' sources
    // went with the damaged file).
    if (failure && failure->damage && moveAside(failure->text) && ready()) {
        failure = writeOnce({}, changes);
    }
    return finishWrite(failure);
}

std::optional<LocalStore::Failure> LocalStore::writeOnce(const std::vector<Copy>& copies,
                                                         const std::vector<Change>& changes) {
    auto db = QSqlDatabase::database(connectionName_, false);
    sqlite3* handle = handleOf(db);
    if (!handle) {
        return Failure{"the local store has no SQLite connection"};
    }
    if (!db.transaction()) {
        return failureOf(db.lastError());
    }
    std::optional<Failure> failure;
    {
        // The values go in as the text they are (or the bytes, for an entry copied as it lies),
        // bound in place: no copy on the way and no round trip through UTF-16; a long ledger is
        // megabytes. An update where the entry exists, else an insert: an upsert, a cast or a copy
        // through a subquery would each copy the value once more.
        Statement read(handle, "SELECT value FROM kv WHERE key = ?1");
        Statement update(handle, "UPDATE kv SET value = ?2 WHERE key = ?1");
        Statement insert(handle, "INSERT INTO kv(key, value) VALUES(?1, ?2)");
        Statement remove(handle, "DELETE FROM kv WHERE key = ?1");
        const auto failed = [&](const Statement& statement) {
            failure = failureOf(statement.code(), statement.errorText());
            return false;
        };
        for (Statement* statement : {&read, &update, &insert, &remove}) {
            if (!failure && !statement->prepared()) {
                failed(*statement);
            }
        }
        const auto drop = [&](std::string_view key) {
            remove.bindText(1, key);
            return remove.run() || failed(remove);
        };
        // Sets `key` to the value that `bind` binds as the statement's second parameter.
        const auto put = [&](std::string_view key, const auto& bind) {
            update.bindText(1, key);
            bind(update);
            if (!update.run()) {
                return failed(update);
            }
            if (sqlite3_changes(handle) > 0) {
                return true;
            }
            insert.bindText(1, key);
            bind(insert);
            return insert.run() || failed(insert);
        };
        for (std::size_t i = 0; !failure && i < copies.size(); ++i) {
            read.bindText(1, copies[i].from);
            sqlite3_value* value = read.firstValue();
            if (read.code() != SQLITE_OK) {
                failed(read);
            } else if (value) {
                put(copies[i].to, [value](Statement& statement) { statement.bindValue(2, value); });
            } else {
                drop(copies[i].to);
            }
            read.reset();
        }
        for (std::size_t i = 0; !failure && i < changes.size(); ++i) {
            const std::string& key = changes[i].first;
            const std::optional<std::string>& value = changes[i].second;
            if (value) {
                put(key, [&value](Statement& statement) { statement.bindText(2, *value); });
            } else {
                drop(key);
            }
        }
    }
    if (!failure && !db.commit()) {
        failure = failureOf(db.lastError());
    }
    if (failure) {
        db.rollback();
    }
    return failure;
}

} // namespace chronar
