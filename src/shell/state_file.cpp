#include "shell/state_file.h"

#include "core/text.h"

#include <cerrno>
#include <fcntl.h>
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
    if (::close(fd.release()) != 0) {
        failWithErrno(errno);
    }
    if (::rename(temp.c_str(), (dataDir / kStateFileName).c_str()) != 0) {
        failWithErrno(errno);
    }
}

void registerStateFileCommands(CommandSurface& commands, DirectoryFn dataDir) {
    commands.setSyncHandler("state_file_read", [dataDir](const Json&) -> Json {
        auto text = readStateFile(resolve(dataDir));
        return text ? Json(*text) : Json(nullptr);
    });
    commands.setSyncHandler("state_file_write", [dataDir](const Json& args) -> Json {
        writeStateFile(resolve(dataDir), args.at("json").get<std::string>());
        return nullptr;
    });
}

} // namespace chronar
