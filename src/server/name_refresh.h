// The name refresh: reads the project, description and task of the requests in use from the
// company server again and hands the new names to the owner's ledger store. Runs in the owner
// page only; it never opens the browser (it goes ahead only with a token it can get silently).
#pragma once

#include "ledger/ledger_store.h"
#include "ledger/records.h"
#include "server/backend.h"
#include "server/sign_in.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace chronar {

class LedgerStore;

// What the server layer is given of its page: never the page itself or a view.
struct ServerContext {
    // The page's ledger store; the name refresh reads it and dispatches to it.
    LedgerStore* ledger = nullptr;
    // Null outside the native shell.
    CommandSurface* commands = nullptr;
    EventBus* bus = nullptr;
    Role role = Role::Mirror;
};

inline constexpr int kManualHistoryDays = 14;

// The ticket numbers to look up, each once and exactly as written: active and paused requests,
// and with scope "manual" the history entries completed on or after the day 14 days before today.
std::vector<std::string> ticketsToRefresh(const LedgerState& state, std::string_view scope,
                                          std::string_view today);

// {tno, project, desc, task} of one lookup, or nothing when all three names are empty.
std::optional<Json> nameUpdate(const std::string& tno, const SubRequirement& record);

class NameRefresh : public std::enable_shared_from_this<NameRefresh> {
public:
    NameRefresh(const ServerContext& context, std::shared_ptr<SignInService> signIn,
                std::shared_ptr<Backend> backend);

    // One run with the scope ("auto" or "manual"); completes when its updates are dispatched.
    QCoro::Task<void> run(std::string scope);
    bool inProgress() const { return inProgress_; }
    // How many runs have ended, whatever they did; also those that found nothing to do.
    int runsEnded() const { return runsEnded_; }

private:
    QPointer<LedgerStore> ledger_;
    bool insideShell_ = false;
    Role role_ = Role::Mirror;
    std::shared_ptr<SignInService> signIn_;
    std::shared_ptr<Backend> backend_;
    bool inProgress_ = false;
    int runsEnded_ = 0;
};

} // namespace chronar
