#include "shell/state_file.h"

#include "core/failure.h"
#include "core/log.h"
#include "core/text.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace chronar {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void failWithErrno(int error) {
    throw CommandFailure(std::error_code(error, std::generic_category()).message());
}

// Closes the descriptor when the scope ends, unless it was closed (and checked) already.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

fs::path resolve(const DirectoryFn& dataDir) {
    try {
        return dataDir();
    } catch (const std::exception& e) {
        throw CommandFailure(e.what());
    }
}

// Whether the file holds exactly `text`; false when it can't be read.
bool holds(const fs::path& file, const std::string& text) {
    Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::uint64_t>(info.st_size) != text.size()) {
        return false;
    }
    char buffer[64 * 1024];
    std::size_t at = 0;
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return got == 0 && at == text.size();
        }
        const auto n = static_cast<std::size_t>(got);
        if (at + n > text.size() || text.compare(at, n, buffer, n) != 0) {
            return false;
        }
        at += n;
    }
}

} // namespace

std::optional<std::string> readStateFile(const fs::path& dataDir) {
    const fs::path file = dataDir / kStateFileName;
    Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT) {
            return std::nullopt;
        }
        failWithErrno(errno);
    }
    std::string text;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            failWithErrno(errno); // EISDIR when a directory stands in its place
        }
        if (got == 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
    if (!isValidUtf8(text)) {
        throw CommandFailure("state.json is not valid UTF-8");
    }
    return text;
}

void writeStateFile(const fs::path& dataDir, const std::string& text) {
    // A ledger at rest is saved every 10 s with the same text: reading it back costs far less than
    // writing and syncing it again, and keeps the disk asleep.
    if (holds(dataDir / kStateFileName, text)) {
        return;
    }
    std::error_code ec;
    fs::create_directories(dataDir, ec); // mode 0777 less the umask
    if (ec) {
        throw CommandFailure(ec.message());
    }
    const fs::path temp = dataDir / kStateTempFileName;
    Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (fd.get() < 0) {
        failWithErrno(errno);
    }
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd.get(), text.data() + written, text.size() - written);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            failWithErrno(errno);
        }
        written += static_cast<std::size_t>(n);
    }
    // On the disk before the rename: after a power cut the file is the old or the new one, never
    // a new name for blocks that were not written yet.
    if (::fsync(fd.get()) != 0) {
        failWithErrno(errno);
    }
    if (::close(fd.release()) != 0) {
        failWithErrno(errno);
    }
    if (::rename(temp.c_str(), (dataDir / kStateFileName).c_str()) != 0) {
        failWithErrno(errno);
    }
    // And the rename itself, which lives in the directory.
    Fd dir(::open(dataDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) {
        failWithErrno(errno);
    }
    if (::fsync(dir.get()) != 0 && errno != EINVAL) { // EINVAL: a file system that can't sync one
        failWithErrno(errno);
    }
}

std::optional<std::int64_t> stateFileSavedAt(const fs::path& dataDir) {
    struct stat info {};
    if (::stat((dataDir / kStateFileName).c_str(), &info) != 0) {
        if (errno == ENOENT) {
            return std::nullopt;
        }
        failWithErrno(errno);
    }
    if (!S_ISREG(info.st_mode)) {
        throw CommandFailure("state.json is not a file");
    }
#ifdef __APPLE__
    const timespec& modified = info.st_mtimespec;
#else
    const timespec& modified = info.st_mtim;
#endif
    return static_cast<std::int64_t>(modified.tv_sec) * 1000 + modified.tv_nsec / 1'000'000;
}

void registerStateFileCommands(CommandSurface& commands, DirectoryFn dataDir) {
    commands.setSyncHandler("state_file_read", [dataDir](const Json&) -> Json {
        auto text = readStateFile(resolve(dataDir));
        return text ? Json(*text) : Json(nullptr);
    });
    auto saving = std::make_shared<FailureStreak>("saving the state file", log::shell);
    commands.setSyncHandler("state_file_write", [dataDir, saving](const Json& args) -> Json {
        try {
            writeStateFile(resolve(dataDir), args.at("json").get_ref<const std::string&>());
        } catch (const CommandFailure& e) {
            saving->failed(e.what());
            throw;
        }
        saving->succeeded();
        return nullptr;
    });
    commands.setSyncHandler("state_file_saved_at", [dataDir](const Json&) -> Json {
        auto savedAt = stateFileSavedAt(resolve(dataDir));
        return savedAt ? Json(*savedAt) : Json(nullptr);
    });
}

} // namespace chronar
