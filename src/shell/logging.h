// The one log of the program: standard output and "Chronar.log" in the log directory, info and
// above, UTC time stamps, with dated rotation. How it is set up; the code that only writes records
// includes core/log.h.
#pragma once

#include "core/log_spdlog.h"

#include <spdlog/details/file_helper.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/base_sink.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace chronar {

inline constexpr std::size_t kLogMaxBytes = 5'000'000;
inline constexpr std::size_t kLogKeptFiles = 3;

// Writes "<base>.log"; when a record would take it past maxBytes, the file gets the dated name
// "<base>_YYYY-MM-DD_HH-MM-SS-mmm.log" (UTC, so names sort by age) and a new file is begun. At most
// `keep` dated files remain.
class DatedRotatingFileSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    DatedRotatingFileSink(std::filesystem::path directory, std::string baseName, std::size_t maxBytes,
                          std::size_t keep = kLogKeptFiles);

    std::filesystem::path filePath() const { return directory_ / (baseName_ + ".log"); }
    // Whether a file name is one of the dated files of `baseName` (the live file never is).
    static bool isRotatedName(const std::string& fileName, const std::string& baseName);

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override;
    void flush_() override;

private:
    void rotate();
    void prune(std::size_t keep);
    std::filesystem::path freshRotatedPath();

    std::filesystem::path directory_;
    std::string baseName_;
    std::size_t maxBytes_;
    std::size_t keep_;
    spdlog::details::file_helper file_;
    std::size_t size_ = 0;
    std::int64_t newestRotatedMs_ = 0; // time in the newest dated name seen or given
};

// Configures the log once, before anything else. Without a log directory (or when the file can't be
// opened) the log goes to standard output only and says why. Calling it again replaces the loggers,
// which tests use to log into a fresh directory.
std::shared_ptr<spdlog::logger> setupLogging(const std::optional<std::filesystem::path>& logDir,
                                             std::size_t maxBytes = kLogMaxBytes, bool toStdout = true);

// The shell's logger; before setupLogging (unit tests) a logger that writes nowhere.
inline std::shared_ptr<spdlog::logger> shellLog() {
    return log::loggerOf(log::Target::Shell);
}
// The logger of the pages' records (log bridge); same fallback.
inline std::shared_ptr<spdlog::logger> uiLog() {
    return log::loggerOf(log::Target::Ui);
}

} // namespace chronar
