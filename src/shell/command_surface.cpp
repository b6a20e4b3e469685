/*
 * Checks a named command against one static table, runs the handler attached to it and turns any
 * other standard exception into a CommandFailure. Handlers have to be attached first, by
 * setHandler or setSyncHandler; until then the command is refused as unknown. invoke asks refusal
 * for the verdict before it fetches the handler, so a handler finds its declared arguments present
 * and of the right type. invokeIgnoringFailure takes the same path for callers that need no
 * answer.
 */
#include "shell/command_surface.h"

#include "core/failure.h"
#include "core/numbers.h"

#include <cstdint>
#include <limits>

namespace chronar {

const std::vector<CommandSpec>& commandTable() {
    using enum ArgType;
    // Built once and never changed afterwards, because each CommandSurface keeps pointers to these
    // elements. A new command needs its row here before setHandler accepts it.
    static const std::vector<CommandSpec> table = {
        {"show_panel", {}},
        {"hide_panel", {}},
        {"show_finish", {}},
        {"hide_finish", {}},
        {"show_send", {}},
        {"hide_send", {}},
        {"show_add", {}},
        {"hide_add", {}},
        {"show_settings", {}},
        {"hide_settings", {}},
        {"show_update", {}},
        {"hide_update", {}},
        {"show_main", {}},
        {"monitor_work_area", {{"x", Int32}, {"y", Int32}}},
        {"primary_work_area", {}},
        {"open_request", {{"tno", Text}}},
        {"is_url_scheme_registered", {}},
        {"register_url_scheme", {}},
        {"open_external", {{"url", Text}}},
        {"open_log", {}},
        {"show_error_dialog", {{"title", Text}, {"message", Text}}},
        {"quit_app", {}},
        {"state_file_read", {}},
        {"state_file_write", {{"json", Text}}},
        {"state_file_saved_at", {}},
        {"oauth_listen", {}},
        {"oauth_redirect", {{"port", UInt16}}},
        {"oauth_cancel", {{"port", UInt16}}},
        {"oauth_token_request", {{"tokenUrl", Text}, {"form", TextObject}}},
        {"secret_get", {{"key", Text}}},
        {"secret_set", {{"key", Text}, {"value", Text}}},
        {"secret_delete", {{"key", Text}}},
    };
    return table;
}

namespace {

bool integerWithin(const Json& value, std::int64_t low, std::int64_t high) {
    // A JSON number written as 12.0 is still a whole number; 1e400 (infinity), NaN and values past
    // 64 bits are not, and are never cast.
    if (value.is_number_float()) {
        return isWholeWithin(value.get<double>(), low, high);
    }
    const auto whole = jsonInteger(value);
    return whole && *whole >= low && *whole <= high;
}

const char* typeName(ArgType type) {
    switch (type) {
    case ArgType::Text:
        return "a text";
    case ArgType::Int32:
        return "a 32-bit signed integer";
    case ArgType::UInt16:
        return "a 16-bit unsigned integer";
    case ArgType::Object:
        return "an object";
    case ArgType::TextObject:
        return "an object of texts";
    }
    return "a value";
}

bool matches(ArgType type, const Json& value) {
    switch (type) {
    case ArgType::Text:
        return value.is_string();
    case ArgType::Int32:
        return integerWithin(value, std::numeric_limits<std::int32_t>::min(),
                             std::numeric_limits<std::int32_t>::max());
    case ArgType::UInt16:
        // Both bounds are included: for "port", 0 and 65535 pass and 65536 is refused.
        return integerWithin(value, 0, std::numeric_limits<std::uint16_t>::max());
    case ArgType::Object:
        return value.is_object();
    case ArgType::TextObject:
        if (!value.is_object()) {
            return false;
        }
        // One value that isn't a string refuses the whole object; an empty object passes.
        for (const auto& item : value.items()) {
            if (!item.value().is_string()) {
                return false;
            }
        }
        return true;
    }
    return false;
}

} // namespace

CommandSurface::CommandSurface() {
    for (const auto& spec : commandTable()) {
        specs_[spec.name] = &spec;
    }
}

void CommandSurface::setHandler(const std::string& name, Handler handler) {
    if (!specs_.contains(name)) {
        throw std::logic_error("command not in the table: " + name);
    }
    handlers_[name] = std::move(handler);
}

void CommandSurface::setSyncHandler(const std::string& name, std::function<Json(const Json& args)> handler) {
    // The wrapper is a coroutine, so an exception from the plain handler travels through the task
    // like that of an asynchronous one, and invoke treats both alike.
    setHandler(name,
               [handler = std::move(handler)](Json args) -> QCoro::Task<Json> { co_return handler(args); });
}

bool CommandSurface::hasHandler(const std::string& name) const {
    return handlers_.contains(name);
}

std::string CommandSurface::refusal(const std::string& name, const Json& args) const {
    auto spec = specs_.find(name);
    if (spec == specs_.end() || !handlers_.contains(name)) {
        return "unknown command " + name;
    }
    // A command without declared arguments accepts args of any kind, and the loop below then has
    // nothing to check. Undeclared extra members are not refused either; they reach the handler
    // with the rest.
    if (!spec->second->args.empty() && !args.is_object()) {
        return "command " + name + ": the arguments must be an object";
    }
    for (const auto& arg : spec->second->args) {
        auto it = args.find(arg.name);
        if (it == args.end()) {
            return "command " + name + ": missing argument " + arg.name;
        }
        if (!matches(arg.type, *it)) {
            return "command " + name + ": argument " + arg.name + " must be " + typeName(arg.type);
        }
    }
    return {};
}

QCoro::Task<Json> CommandSurface::invoke(std::string name, Json args) {
    // Null counts as no arguments: "quit_app" can run, while "open_request" is refused with
    // "missing argument tno" rather than for not being an object.
    if (args.is_null()) {
        args = Json::object();
    }
    if (auto refused = refusal(name, args); !refused.empty()) {
        throw CommandFailure(refused);
    }
    // Copy the handler: the call may outlive a later setHandler.
    Handler handler = handlers_.at(name);
    try {
        co_return co_await handler(std::move(args));
    } catch (const CommandFailure&) {
        // CommandFailure is itself a std::exception, so this clause has to stand first; it passes
        // the failure on unchanged, while the next one keeps only the text.
        throw;
    } catch (const std::exception& e) {
        throw CommandFailure(e.what());
    }
}

QCoro::Task<> invokeIgnoringFailure(CommandSurface* commands, std::string name, Json args) {
    if (!commands) {
        co_return;
    }
    try {
        // The name is copied, not moved, because the catch below still needs it for the log.
        co_await commands->invoke(name, std::move(args));
    } catch (const std::exception& e) {
        logIgnoredFailure(name, e.what());
    }
}

} // namespace chronar
