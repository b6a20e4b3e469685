// The local store: a persistent key-value store of texts shared by every page of the program.
// One SQLite connection, synchronous calls, never throws: a store that can't be used (a file that
// isn't a database, a database locked by another program, an unwritable directory) answers every
// read with Failed and every write with false, and is tried again on the next call.
#pragma once

#include <QString>

#include <filesystem>
#include <string>

namespace chronar {

inline constexpr const char* kLocalStoreFileName = "localstore.sqlite3";

struct StoreRead {
    enum class Status { Ok, Absent, Failed };
    Status status = Status::Failed;
    std::string value; // the text when Ok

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

    const std::filesystem::path& file() const { return file_; }

private:
    bool ready();
    void warnOnce(const std::string& problem);

    std::filesystem::path file_;
    QString connectionName_;
    bool ready_ = false;
    bool warned_ = false;
};

} // namespace chronar
