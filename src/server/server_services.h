// What the server layer adds to a page: its sign-in service, its backend (server or stub) and, in
// the owner page, the name refresh hooked into the ledger store's start, its 300 s timer and
// "cs:refresh-names".
#pragma once

#include "server/backend.h"
#include "server/name_refresh.h"
#include "server/sign_in.h"

#include <QObject>

#include <memory>
#include <string>

namespace chronar {

class Page;

class ServerServices : public QObject {
    Q_OBJECT
public:
    ServerServices(Page& page, const Config& config);
    ~ServerServices() override;

    SignInService& signIn() { return *signIn_; }
    Backend& backend() { return *backend_; }
    // Null in pages other than the owner.
    NameRefresh* nameRefresh() { return nameRefresh_.get(); }

    // The owner runs the refresh; any other page asks the owner with "cs:refresh-names".
    void refreshNames(const std::string& scope = "manual");

private:
    Page& page_;
    std::shared_ptr<SignInService> signIn_;
    std::shared_ptr<Backend> backend_;
    std::shared_ptr<NameRefresh> nameRefresh_;
};

// Creates the page's server services (once; later calls give the same ones) as a child of the
// page. Call it before Page::start, so that the owner's start-up refresh finds the hook.
ServerServices& installServerServices(Page& page, const Config& config);

// The page's server services, or null when none were installed.
ServerServices* serverServicesOf(Page& page);

} // namespace chronar
