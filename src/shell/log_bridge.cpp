/*
 * Each value becomes text when it is constructed, and logText joins those texts before logRecord
 * picks the severity. warnAndLog and errorAndLog build the text twice, once for Qt's output and
 * once for the log.
 */
#include "shell/log_bridge.h"

#include "core/log.h"

#include <QtGlobal>

namespace chronar {

LogValue::LogValue(const Json& value) {
    if (value.is_string()) {
        // Taken as it is, because dump() would put quotes around a string and escape it.
        text_ = value.get<std::string>();
    } else {
        // Texts inside that aren't valid UTF-8 can't be JSON; write them replaced rather than fail.
        text_ = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    }
}

LogValue LogValue::failure(const std::string& message, const std::string& stack) {
    LogValue v;
    v.text_ = stack.empty() ? message : message + "\n" + stack;
    return v;
}

std::string logText(const LogValues& values) {
    std::string text;
    for (const auto& v : values) {
        // Compares addresses rather than contents, so a value equal to the first one, or an empty
        // one, still gets its separator.
        if (&v != &values.front()) {
            text += ' ';
        }
        text += v.text();
    }
    return text;
}

void logRecord(std::string_view level, const LogValues& values) {
    try {
        const auto text = logText(values);
        if (level == "error") {
            // The text goes in as an argument, so braces inside it aren't read as placeholders.
            log::ui.error("{}", text);
        } else if (level == "warn") {
            log::ui.warn("{}", text);
        } else {
            log::ui.info("{}", text);
        }
    } catch (...) {
        // The log is best effort.
    }
}

void warnAndLog(const LogValues& values) {
    qWarning("%s", logText(values).c_str());
    logRecord("warn", values);
}

void errorAndLog(const LogValues& values) {
    qCritical("%s", logText(values).c_str());
    logRecord("error", values);
}

} // namespace chronar
