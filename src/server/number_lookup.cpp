/*
 * Takes a text to an activated ticket: extract the number, sign in if that is configured, fetch
 * the record, dispatch it. A failure in an earlier step is thrown before the ledger is touched.
 */
#include "server/number_lookup.h"

#include "core/text.h"
#include "ledger/ticket_link.h"

#include <QPointer>

namespace chronar {

Json activationArgs(const SubRequirement& record) {
    return Json{{"tno", record.tno},
                {"project", record.projectName},
                {"desc", record.requirementName},
                {"task", record.subRequirementName}};
}

QCoro::Task<SubRequirement> lookUpAndActivate(std::string text, std::shared_ptr<SignInService> signIn,
                                              std::shared_ptr<Backend> backend, LedgerStore* ledger) {
    // The raw pointer could dangle after the waits below; the QPointer turns null when the store
    // is destroyed.
    QPointer<LedgerStore> store(ledger);
    const std::optional<std::string> number = extractTicketNumber(trimmed(text));
    if (!number) {
        throw TicketNumberError();
    }
    if (signIn && signIn->isConfigured()) {
        co_await signIn->ensureAuthenticated();
    }
    SubRequirement record = co_await backend->lookupSubRequirement(*number);
    if (store) {
        store->dispatch("activateAssignable", activationArgs(record));
    }
    co_return record;
}

} // namespace chronar
