#include "server/server_services.h"

#include "ui/page.h"

namespace chronar {

ServerServices::ServerServices(Page& page, const Config& config)
    : QObject(&page), page_(page), signIn_(SignInService::create(config, page.commands())),
      backend_(makeBackend(config, signIn_)) {
    setObjectName(QStringLiteral("serverServices"));
    if (page.role() == Role::Owner) {
        nameRefresh_ = std::make_shared<NameRefresh>(page, signIn_, backend_);
    }
}

ServerServices::~ServerServices() = default;

void ServerServices::refreshNames(const std::string& scope) {
    if (nameRefresh_) {
        nameRefresh_->run(scope);
    } else if (page_.bus()) {
        page_.bus()->emit("cs:refresh-names", Json{{"scope", scope}});
    }
}

ServerServices& installServerServices(Page& page, const Config& config) {
    if (auto* existing = serverServicesOf(page)) {
        return *existing;
    }
    auto* services = new ServerServices(page, config);
    if (page.role() == Role::Owner) {
        std::weak_ptr<NameRefresh> refresh = services->nameRefresh()
                                                 ? services->nameRefresh()->weak_from_this()
                                                 : std::weak_ptr<NameRefresh>();
        page.setNameRefresh([refresh](const std::string& scope) {
            if (auto r = refresh.lock()) {
                r->run(scope);
            }
        });
    }
    return *services;
}

ServerServices* serverServicesOf(Page& page) {
    return page.findChild<ServerServices*>(QStringLiteral("serverServices"), Qt::FindDirectChildrenOnly);
}

} // namespace chronar
