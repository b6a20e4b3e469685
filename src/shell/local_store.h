// The local store: a persistent key-value store of texts shared by every page of the program.
// One SQLite connection, synchronous calls, never throws: a store that can't be used (a file that
// isn't a database, a database locked by another program, an unwritable directory) answers every
// read with Failed and every write with false, and is tried again on the next call. Each kind of
// failure (opening, reading, writing) is logged once when it starts and once when it is over.
#pragma once

#include "core/failure.h"

#include <QString>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace chronar {

inline constexpr const char* kLocalStoreFileName = "localstore.sqlite3";

struct StoreRead {
    enum class Status { Ok, Absent, Failed };
    Status status = Status::Failed;
    std::string value; // the stored bytes when Ok (UTF-8 unless something else wrote the entry)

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

    const std::filesystem::path& file() const { return file_; }

private:
    bool ready();
    bool finishWrite(bool ok, const QString& error);

    std::filesystem::path file_;
    QString connectionName_;
    bool ready_ = false;
    FailureStreak opening_;
    FailureStreak reading_;
    FailureStreak writing_;
};

} // namespace chronar
