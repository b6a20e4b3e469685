// Writing records to the program's log without spdlog in sight: the code that only writes records
// includes this header, the code that sets the log up shell/logging.h. A record's text is formatted as
// spdlog formats it (fmt's format strings, checked when compiling), and only when its level is
// written:
//     log::shell.warn("the local store {} is damaged ({})", path, reason);
#pragma once

#include <fmt/core.h>

#include <string_view>

namespace chronar {

// The names of the program's two logs: the shell's own records, and those the pages send through
// the log bridge. Both go to one file in the log directory.
inline constexpr const char* kShellTarget = "chronar";
inline constexpr const char* kUiTarget = "ui";
inline constexpr const char* kLogFileName = "Chronar.log";

namespace log {

enum class Level { Debug, Info, Warn, Error };

// Where records go. Shell and Ui write nowhere until the log is set up; Standard is spdlog's default
// log, which setting the log up makes the shell's (the console before that).
enum class Target { Shell, Ui, Standard };

class Log {
public:
    explicit constexpr Log(Target target) : target_(target) {}

    Target target() const { return target_; }

    template <class... Args> void debug(fmt::format_string<Args...> format, Args&&... args) const {
        write(Level::Debug, format, fmt::make_format_args(args...));
    }
    template <class... Args> void info(fmt::format_string<Args...> format, Args&&... args) const {
        write(Level::Info, format, fmt::make_format_args(args...));
    }
    template <class... Args> void warn(fmt::format_string<Args...> format, Args&&... args) const {
        write(Level::Warn, format, fmt::make_format_args(args...));
    }
    template <class... Args> void error(fmt::format_string<Args...> format, Args&&... args) const {
        write(Level::Error, format, fmt::make_format_args(args...));
    }

private:
    void write(Level level, fmt::string_view format, fmt::format_args args) const;

    Target target_;
};

inline constexpr Log shell{Target::Shell};
inline constexpr Log ui{Target::Ui};
inline constexpr Log standard{Target::Standard};

} // namespace log

} // namespace chronar
