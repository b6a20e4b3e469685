/*
 * Sets up two spdlog loggers that share one set of sinks, among them a file sink that rotates by
 * size. A record reaches sink_it_ with the base sink's mutex held, so the private methods below it
 * take no lock. When the record doesn't fit, rotate closes the live file, prunes, renames and
 * reopens. prune reads the newest dated name from the directory into newestRotatedMs_, and
 * freshRotatedPath counts on from there, which keeps names ascending across restarts too.
 */
#include "shell/logging.h"

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string_view>
#include <vector>

namespace chronar {

namespace fs = std::filesystem;

namespace {

// Formats milliseconds since the epoch in UTC: 1500 gives "1970-01-01_00-00-01-500". The
// zero-padded fixed widths are what make the order of names the order of time.
std::string stampOf(std::int64_t ms) {
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d_%02d-%02d-%02d-%03d", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  static_cast<int>(ms % 1000));
    return stamp;
}

// The time of a dated file's name (already checked by isRotatedName).
std::int64_t msOfRotatedName(const std::string& name, std::size_t prefixSize) {
    std::tm utc{};
    int ms = 0;
    std::sscanf(name.c_str() + prefixSize, "%4d-%2d-%2d_%2d-%2d-%2d-%3d", &utc.tm_year, &utc.tm_mon,
                &utc.tm_mday, &utc.tm_hour, &utc.tm_min, &utc.tm_sec, &ms);
    // struct tm counts years from 1900 and months from 0, so "2024-03" becomes 124 and 2. timegm
    // reads the fields as UTC, the reverse of gmtime_r in stampOf.
    utc.tm_year -= 1900;
    utc.tm_mon -= 1;
    return static_cast<std::int64_t>(timegm(&utc)) * 1000 + ms;
}

} // namespace

DatedRotatingFileSink::DatedRotatingFileSink(fs::path directory, std::string baseName, std::size_t maxBytes,
                                             std::size_t keep)
    : directory_(std::move(directory)), baseName_(std::move(baseName)), maxBytes_(maxBytes), keep_(keep) {
    // Throws when the directory can't be made; setupLogging catches that and goes on without the
    // file.
    fs::create_directories(directory_);
    prune(keep_);
    // false means append, not truncate. The size then starts at what an earlier run left, so the
    // limit holds across restarts.
    file_.open(filePath().string(), false);
    size_ = file_.size();
}

bool DatedRotatingFileSink::isRotatedName(const std::string& fileName, const std::string& baseName) {
    // <base>_YYYY-MM-DD_HH-MM-SS-mmm.log
    static constexpr std::string_view kShape = "0000-00-00_00-00-00-000.log";
    const std::string prefix = baseName + "_";
    // The exact length is checked first, which keeps the indexing in the loop below within the
    // name.
    if (fileName.size() != prefix.size() + kShape.size() || fileName.compare(0, prefix.size(), prefix) != 0) {
        return false;
    }
    for (std::size_t i = 0; i < kShape.size(); ++i) {
        const char c = fileName[prefix.size() + i];
        // A '0' in the shape stands for any digit; the other characters must match literally.
        const bool ok = kShape[i] == '0' ? (c >= '0' && c <= '9') : c == kShape[i];
        if (!ok) {
            return false;
        }
    }
    return true;
}

void DatedRotatingFileSink::sink_it_(const spdlog::details::log_msg& msg) {
    spdlog::memory_buf_t formatted;
    // Formatted before the size check, because the limit counts the bytes written, not the bare
    // message. With a limit of 100 and 90 bytes in the file, a record of 10 still fits and one of
    // 11 rotates.
    formatter_->format(msg, formatted);
    // An empty file is never rotated: a single record larger than the limit still gets written.
    if (size_ > 0 && size_ + formatted.size() > maxBytes_) {
        rotate();
    }
    file_.write(formatted);
    size_ += formatted.size();
}

void DatedRotatingFileSink::flush_() {
    file_.flush();
}

void DatedRotatingFileSink::rotate() {
    // Closed before the rename; an open handle would go on writing into the renamed file.
    file_.close();
    // One dated file is about to be added, so keep one fewer than the limit.
    prune(keep_ > 0 ? keep_ - 1 : 0);
    std::error_code ec;
    fs::rename(filePath(), freshRotatedPath(), ec);
    // If the rename failed the records go on into the same file rather than being lost.
    file_.open(filePath().string(), false);
    // After a failed rename this is the old size again, so the next record that doesn't fit tries
    // to rotate once more.
    size_ = file_.size();
}

void DatedRotatingFileSink::prune(std::size_t keep) {
    std::error_code ec;
    std::vector<fs::path> rotated;
    // Uses the error code forms, so a directory that can't be read ends the loop instead of
    // throwing out of a log call.
    for (fs::directory_iterator it(directory_, ec), end; !ec && it != end; it.increment(ec)) {
        const auto name = it->path().filename().string();
        if (isRotatedName(name, baseName_) && it->is_regular_file(ec)) {
            rotated.push_back(it->path());
        }
    }
    // The paths share directory and prefix, so sorting them puts the oldest stamp first.
    std::sort(rotated.begin(), rotated.end());
    // Done before the early return and before removing anything, so the newest time is remembered
    // even when that file is deleted.
    if (!rotated.empty()) {
        const auto newest = rotated.back().filename().string();
        newestRotatedMs_ = std::max(newestRotatedMs_, msOfRotatedName(newest, baseName_.size() + 1));
    }
    // Also keeps the unsigned subtraction below from wrapping. With 5 files and keep 3, indexes 0
    // and 1 are removed.
    if (rotated.size() <= keep) {
        return;
    }
    for (std::size_t i = 0; i < rotated.size() - keep; ++i) {
        fs::remove(rotated[i], ec);
    }
}

fs::path DatedRotatingFileSink::freshRotatedPath() {
    using namespace std::chrono;
    const std::int64_t now = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    // Never reuse or go below the newest name: two rotations within one millisecond (or a clock
    // set back) would otherwise give a name that sorts before an older file.
    std::int64_t ms = std::max(now, newestRotatedMs_ + 1);
    // Steps on a millisecond at a time past names already taken, since a rename would replace an
    // existing file. If the newest name is at 5000 and the clock says 4200, the first try is 5001.
    for (;;) {
        fs::path candidate = directory_ / (baseName_ + "_" + stampOf(ms) + ".log");
        std::error_code ec;
        if (!fs::exists(candidate, ec)) {
            newestRotatedMs_ = ms;
            return candidate;
        }
        ++ms;
    }
}

std::shared_ptr<spdlog::logger> setupLogging(const std::optional<fs::path>& logDir, std::size_t maxBytes,
                                             bool toStdout) {
    std::vector<spdlog::sink_ptr> sinks;
    if (toStdout) {
        sinks.push_back(std::make_shared<spdlog::sinks::stdout_sink_mt>());
    }
    // Kept until a logger exists that can report it.
    std::string fileProblem;
    if (logDir) {
        try {
            const std::string base = fs::path(kLogFileName).stem().string();
            sinks.push_back(std::make_shared<DatedRotatingFileSink>(*logDir, base, maxBytes));
        } catch (const std::exception& e) {
            fileProblem = e.what();
        }
    } else {
        fileProblem = "the log directory is unknown";
    }

    std::shared_ptr<spdlog::logger> shell;
    for (const char* name : {kShellTarget, kUiTarget}) {
        // Registering a name that is already taken throws, so the logger of an earlier call is
        // dropped first.
        spdlog::drop(name);
        auto logger = std::make_shared<spdlog::logger>(name, sinks.begin(), sinks.end());
        logger->set_formatter(
            std::make_unique<spdlog::pattern_formatter>("%+", spdlog::pattern_time_type::utc));
        logger->set_level(spdlog::level::info);
        // Records are few; flushing each keeps the file complete if the process is killed.
        logger->flush_on(spdlog::level::info);
        spdlog::register_logger(logger);
        if (std::string_view(name) == kShellTarget) {
            shell = logger;
        }
    }
    spdlog::set_default_logger(shell);
    if (!fileProblem.empty()) {
        shell->warn("logging to standard output only: {}", fileProblem);
    }
    return shell;
}

} // namespace chronar
