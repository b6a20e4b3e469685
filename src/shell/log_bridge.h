// How the pages write into the shell's log: one record of a level and a list of values.
#pragma once

#include "shell/event_bus.h"

#include <exception>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace chronar {

// One value of a log record: a text, a JSON value, or a failure (its message, then its stack on a
// new line when it has one).
class LogValue {
public:
    LogValue(std::string text) : text_(std::move(text)) {}
    LogValue(const char* text) : text_(text) {}
    LogValue(const Json& value);
    LogValue(const std::exception& failure) : text_(failure.what()) {}
    static LogValue failure(const std::string& message, const std::string& stack = {});

    const std::string& text() const { return text_; }

private:
    LogValue() = default;
    std::string text_;
};

using LogValues = std::vector<LogValue>;

// The values joined by single spaces.
std::string logText(const LogValues& values);

// "error" writes an error record, "warn" a warning, anything else an info record, under the pages'
// log target. A failure to write is ignored.
void logRecord(std::string_view level, const LogValues& values);
// Also write the values to the console (Qt's warning / critical output).
void warnAndLog(const LogValues& values);
void errorAndLog(const LogValues& values);

} // namespace chronar
