/*
 * Renews stored names in four steps: collect ticket numbers from the ledger state, look them up
 * through the backend, turn usable records into updates, and dispatch these together as one
 * applyNameUpdates. NameRefresh::run drives this and gives up early without a ledger, a shell, the
 * owner role, a configured sign-in or a silently obtained token. The ledger pointer can become
 * null during a wait, so it is tested again afterwards.
 */
#include "server/name_refresh.h"

#include "ledger/format.h"
#include "shell/log_bridge.h"

#include <set>

namespace chronar {

std::vector<std::string> ticketsToRefresh(const LedgerState& state, std::string_view scope,
                                          std::string_view today) {
    std::vector<std::string> tickets;
    // The set tells whether a number is new, the vector keeps the order of first appearance: T2,
    // T1, T2 gives T2, T1.
    std::set<std::string, std::less<>> seen;
    auto add = [&](const std::string& tno) {
        if (seen.insert(tno).second) {
            tickets.push_back(tno);
        }
    };
    for (const auto& r : state.requests) {
        if (r.status == kStatusActive || r.status == kStatusPaused) {
            add(r.tno);
        }
    }
    if (scope == "manual") {
        // The limit itself counts: for a today of 15 March it is 1 March, and an entry completed
        // that day is still added.
        const std::string since = shiftDateKey(today, -kManualHistoryDays);
        for (const auto& entry : state.history) {
            if (entry.completedDate >= since) {
                add(entry.tno);
            }
        }
    }
    return tickets;
}

std::optional<Json> nameUpdate(const std::string& tno, const SubRequirement& record) {
    // One filled name is enough for an update; the empty ones then travel with it as empty
    // strings.
    if (record.projectName.empty() && record.requirementName.empty() && record.subRequirementName.empty()) {
        return std::nullopt;
    }
    return Json{{"tno", tno},
                {"project", record.projectName},
                {"desc", record.requirementName},
                {"task", record.subRequirementName}};
}

NameRefresh::NameRefresh(const ServerContext& context, std::shared_ptr<SignInService> signIn,
                         std::shared_ptr<Backend> backend)
    : ledger_(context.ledger), insideShell_(context.bus != nullptr), role_(context.role),
      signIn_(std::move(signIn)), backend_(std::move(backend)) {}

namespace {

QCoro::Task<std::optional<SubRequirement>> lookupOrNone(std::shared_ptr<Backend> backend, std::string tno) {
    try {
        // The refresh runs unasked: a sign-in it needs never opens the browser.
        co_return co_await backend->lookupSubRequirementSilently(tno);
    } catch (const std::exception& e) {
        // One failed lookup only drops its own update; the next run tries again.
        logRecord("info", {"name refresh: lookup of", tno, "failed:", e.what()});
        co_return std::nullopt;
    }
}

} // namespace

QCoro::Task<void> NameRefresh::run(std::string scope) {
    // Keeps the object alive across the waits, even if its owner drops it meanwhile.
    auto self = shared_from_this();
    // A destructor does the counting, so early returns and exceptions count as ended runs too.
    // ClearMark below is destroyed first, so inProgress_ is already false when the count rises.
    struct CountEnd {
        int& ended;
        ~CountEnd() { ++ended; }
    } countEnd{runsEnded_};
    if (!ledger_ || role_ != Role::Owner || inProgress_ || !insideShell_ || !signIn_->isConfigured()) {
        co_return;
    }
    const auto token = co_await signIn_->trySilent();
    if (!token || !ledger_) {
        co_return;
    }
    const std::vector<std::string> tickets = ticketsToRefresh(ledger_->state(), scope, todayKey());
    if (tickets.empty()) {
        co_return;
    }
    inProgress_ = true;
    struct ClearMark {
        bool& mark;
        ~ClearMark() { mark = false; }
    } clearMark{inProgress_};
    std::vector<QCoro::Task<std::optional<SubRequirement>>> lookups;
    lookups.reserve(tickets.size());
    for (const auto& tno : tickets) {
        // QCoro tasks start when they are created, so the lookups overlap; the loop below collects
        // them in ticket order, whichever finishes first.
        lookups.push_back(lookupOrNone(backend_, tno));
    }
    Json updates = Json::array();
    for (std::size_t i = 0; i < tickets.size(); ++i) {
        if (auto record = co_await lookups[i]) {
            if (auto update = nameUpdate(tickets[i], *record)) {
                updates.push_back(std::move(*update));
            }
        }
    }
    if (!updates.empty() && ledger_) {
        ledger_->dispatch("applyNameUpdates", Json{{"updates", std::move(updates)}});
    }
}

} // namespace chronar
