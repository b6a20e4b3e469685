/*
 * Builds a page's sign-in service and backend and routes its wish for fresh names: the owner runs
 * the refresh itself, other pages emit an event if they have a bus and otherwise do nothing.
 */
#include "server/server_services.h"

namespace chronar {

ServerServices::ServerServices(ServerContext context, const Config& config, QObject* parent)
    : QObject(parent), context_(context), config_(config),
      signIn_(SignInService::create(config, context.commands)), backend_(makeBackend(config, signIn_)) {
    if (context_.role == Role::Owner) {
        nameRefresh_ = std::make_shared<NameRefresh>(context_, signIn_, backend_);
    }
}

ServerServices::~ServerServices() = default;

void ServerServices::refreshNames(const std::string& scope) {
    if (nameRefresh_) {
        // The returned task is dropped; the coroutine goes on and holds its own reference to the
        // object.
        nameRefresh_->run(scope);
    } else if (context_.bus) {
        context_.bus->emit(events::kRefreshNames, Json{{"scope", scope}});
    }
}

} // namespace chronar
