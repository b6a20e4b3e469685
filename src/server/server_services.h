// What the server layer adds to a page: its sign-in service, its backend (server or stub) and, in
// the owner page, the name refresh (run on the owner's ledger store asking for it: its start, its
// 300 s timer and "cs:refresh-names").
#pragma once

#include "server/backend.h"
#include "server/name_refresh.h"
#include "server/number_lookup.h"
#include "server/sign_in.h"

#include <QObject>

#include <memory>
#include <string>

namespace chronar {

class ServerServices : public QObject {
    Q_OBJECT
public:
    // Outside the native shell (no bus in `context`) nothing reaches a server.
    ServerServices(ServerContext context, const Config& config, QObject* parent = nullptr);
    ~ServerServices() override;

    SignInService& signIn() { return *signIn_; }
    // For a view's sign-in status, which shares the service.
    std::shared_ptr<SignInService> sharedSignIn() const { return signIn_; }
    const Config& config() const { return config_; }
    Backend& backend() { return *backend_; }
    std::shared_ptr<Backend> sharedBackend() const { return backend_; }
    // Null in pages other than the owner.
    NameRefresh* nameRefresh() { return nameRefresh_.get(); }

    // The owner runs the refresh; any other page asks the owner with "cs:refresh-names".
    void refreshNames(const std::string& scope = "manual");

    // The number lookup on this page's sign-in, backend and ledger store (see number_lookup.h).
    QCoro::Task<SubRequirement> lookUpAndActivate(std::string text) {
        return chronar::lookUpAndActivate(std::move(text), signIn_, backend_, context_.ledger);
    }

private:
    ServerContext context_;
    Config config_;
    std::shared_ptr<SignInService> signIn_;
    std::shared_ptr<Backend> backend_;
    std::shared_ptr<NameRefresh> nameRefresh_;
};

} // namespace chronar
