// The error objects of the pages that a view may show: each carries a message meant for the user.
// Command failures (CommandFailure) are not among them: views show their own fixed text for those.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

namespace chronar {

class UiError : public std::runtime_error {
public:
    UiError(std::string name, const std::string& message)
        : std::runtime_error(message), name_(std::move(name)) {}
    const std::string& name() const { return name_; }
    std::string message() const { return what(); }

private:
    std::string name_;
};

// A failed sign-in; `code` is "not_in_brix" when the account may not use the program.
class AuthError : public UiError {
public:
    explicit AuthError(const std::string& message, std::optional<std::string> code = std::nullopt)
        : UiError("AuthError", message), code_(std::move(code)) {}
    const std::optional<std::string>& code() const { return code_; }

private:
    std::optional<std::string> code_;
};

// A failed call of the company server's API.
class ApiError : public UiError {
public:
    ApiError(int status, const std::string& message, std::optional<std::string> code = std::nullopt)
        : UiError("ApiError", message), status_(status), code_(std::move(code)) {}
    int status() const { return status_; }
    const std::optional<std::string>& code() const { return code_; }

private:
    int status_;
    std::optional<std::string> code_;
};

// No answer from the company server (name resolution, connection, TLS...): the network's message.
class NetworkError : public UiError {
public:
    explicit NetworkError(const std::string& message) : UiError("NetworkError", message) {}
};

// An answer that should be JSON and isn't: the parser's message.
class JsonError : public UiError {
public:
    explicit JsonError(const std::string& message) : UiError("JsonError", message) {}
};

} // namespace chronar
