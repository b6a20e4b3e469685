// The local store: a persistent key-value store of texts shared by every page of the program.
// One SQLite connection, synchronous calls, never throws: a store that can't be used (a database
// locked by another program, an unwritable directory) answers every read with Failed and every
// write with false, and is tried again on the next call. Each kind of failure (opening, reading,
// writing) is logged once when it starts and once when it is over.
//
// A damaged file (SQLite finds it malformed, or it isn't a database at all) would fail for good, so
// it is moved aside with its -wal and -shm files under a dated name
// ("localstore.sqlite3.damaged-20260105-143000") and a fresh store takes its place. What it held is
// lost to the program; the ledger has its state file for that.
#pragma once

#include "core/failure.h"

#include <QString>

class QSqlError;

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class QSqlQuery;

namespace chronar {

inline constexpr const char* kLocalStoreFileName = "localstore.sqlite3";

struct StoreRead {
    enum class Status { Ok, Absent, Failed };
    Status status = Status::Failed;
    std::string value; // the stored bytes when Ok (UTF-8 unless something else wrote the entry)
    // Failed because another connection holds the file locked or busy: worth trying again soon.
    bool busy = false;

    bool ok() const { return status == Status::Ok; }
};

class LocalStore {
public:
    // An empty path gives a store that always fails (no data directory).
    explicit LocalStore(std::filesystem::path file);
    ~LocalStore();
    LocalStore(const LocalStore&) = delete;
    LocalStore& operator=(const LocalStore&) = delete;

    StoreRead get(const std::string& key);
    bool set(const std::string& key, const std::string& value);
    bool remove(const std::string& key);
    // Sets (a value) or removes (nullopt) each key, all in one transaction: either every change is
    // made or none is.
    using Change = std::pair<std::string, std::optional<std::string>>;
    bool write(const std::vector<Change>& changes);
    // The same, after copying entries inside the store first: each copy gives `to` the value `from`
    // has (or removes `to` when `from` has none), without the value coming into the process.
    struct Copy {
        std::string to;
        std::string from;
    };
    bool write(const std::vector<Copy>& copies, const std::vector<Change>& changes);

    // What has been written to one entry: equal versions mean nothing wrote to it in between through
    // this store, and nothing wrote to the file through another connection (another process, another
    // store object on the same file). Writes to other entries through this store leave it as it is.
    // Nullopt when the store can't be read.
    struct Version {
        unsigned opens = 0;       // the file opened again (a damaged one set aside) is another file
        std::uint64_t writes = 0; // writes to the entry through this store
        long long others = 0;     // SQLite's count of other connections' commits
        bool operator==(const Version&) const = default;
    };
    std::optional<Version> version(const std::string& key);

    const std::filesystem::path& file() const { return file_; }

    // Where the damaged file was moved when this store set one aside (the last time, if more than
    // once); nullopt when it never did.
    const std::optional<std::filesystem::path>& setAside() const { return setAside_; }

private:
    struct Failure {
        std::string text;
        bool damage = false; // SQLite found the file malformed or not a database
        bool busy = false;   // another connection holds the file (SQLITE_BUSY, SQLITE_LOCKED)
    };
    static Failure failureOf(const QSqlError& error);
    static Failure failureOf(int code, std::string text);
    bool ready();
    std::optional<Failure> open();
    void usePageSize(QSqlQuery& q);
    // The file is damaged: closes the connection and moves the files aside. False when they could
    // not be moved (the store keeps failing then).
    bool moveAside(const std::string& problem);
    bool finishWrite(const std::optional<Failure>& failure);
    std::optional<Failure> writeOnce(const std::vector<Copy>& copies, const std::vector<Change>& changes);

    std::filesystem::path file_;
    QString connectionName_;
    bool ready_ = false;
    bool openBusy_ = false; // the last open failed because the file was locked or busy
    unsigned opens_ = 0;
    std::unordered_map<std::string, std::uint64_t> writes_; // by entry
    std::optional<std::filesystem::path> setAside_;
    FailureStreak opening_;
    FailureStreak reading_;
    FailureStreak writing_;
};

} // namespace chronar
