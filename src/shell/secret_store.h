// The secret store: the system's credential store (Secret Service on Linux, Keychain on macOS)
// through QtKeychain, under the application id as the service name. Never falls back to plain
// text; without a credential store every call fails and the sign-in does without it.
#pragma once

#include <QCoro/QCoroTask>

#include <optional>
#include <string>

namespace chronar {

class SecretStore {
public:
    explicit SecretStore(std::string service) : service_(std::move(service)) {}

    // The stored value, or nullopt when there is none. Throws std::runtime_error when the store
    // can't be read.
    QCoro::Task<std::optional<std::string>> read(std::string key) const;
    // Throws std::runtime_error with the store's error text.
    QCoro::Task<void> write(std::string key, std::string value) const;
    // Removing what isn't there succeeds. Throws std::runtime_error with the store's error text.
    QCoro::Task<void> remove(std::string key) const;

    const std::string& service() const { return service_; }

private:
    std::string service_;
};

} // namespace chronar
