// The command side of the contract: a page asks the shell by name with JSON arguments and gets
// exactly one answer, a JSON result or a CommandFailure. Arguments are checked against one table
// before any behaviour runs.
#pragma once

#include "shell/event_bus.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace chronar {

// A failed command. The text is what the shell answered; views never show it as such.
class CommandFailure : public std::runtime_error {
public:
    explicit CommandFailure(const std::string& text) : std::runtime_error(text) {}
    std::string text() const { return what(); }
};

enum class ArgType {
    Text,       // JSON string
    Int32,      // JSON integer within signed 32 bits
    UInt16,     // JSON integer within 0..65535
    Object,     // any JSON object
    TextObject, // JSON object whose values are all strings
};

struct ArgSpec {
    std::string name;
    ArgType type;
};

struct CommandSpec {
    std::string name;
    std::vector<ArgSpec> args;
};

// Every command the shell knows, with its arguments.
const std::vector<CommandSpec>& commandTable();

class CommandSurface {
public:
    using Handler = std::function<QCoro::Task<Json>(Json args)>;

    CommandSurface();

    // Attaches the behaviour of a command of the table. A command without behaviour counts as unknown.
    void setHandler(const std::string& name, Handler handler);
    // For behaviour that answers at once.
    void setSyncHandler(const std::string& name, std::function<Json(const Json& args)> handler);
    bool hasHandler(const std::string& name) const;

    // Checks the arguments, then runs the behaviour. Throws CommandFailure (through the task).
    QCoro::Task<Json> invoke(std::string name, Json args = Json::object());

    // The refusal text for a call, or empty when the call may run. Exposed for tests.
    std::string refusal(const std::string& name, const Json& args) const;

private:
    std::map<std::string, const CommandSpec*> specs_;
    std::map<std::string, Handler> handlers_;
};

// Starts a command and lets it finish on its own: background work, so the answer is dropped and a
// failure only goes to the debug log. Does nothing without a command surface.
QCoro::Task<> invokeIgnoringFailure(CommandSurface* commands, std::string name, Json args = Json::object());

} // namespace chronar
