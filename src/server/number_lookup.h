// The number lookup: a ticket number found in a text, a sign-in when a server is configured, the
// server's record of that ticket, and the record activated in the ledger. The add window's number
// field and the chronar:// links both use it.
#pragma once

#include "ledger/ledger_store.h"
#include "server/backend.h"
#include "server/errors.h"
#include "server/sign_in.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <string>

namespace chronar {

inline constexpr const char* kNoTicketNumberText = "V textu se nepodařilo najít číslo požadavku (Txxxxx).";

// The text names no ticket number.
class TicketNumberError : public UiError {
public:
    TicketNumberError() : UiError("Error", kNoTicketNumberText) {}
};

// The "activateAssignable" arguments for a looked-up record.
Json activationArgs(const SubRequirement& record);

// Runs the lookup for `text` and dispatches "activateAssignable" with the record; gives the record.
// Throws TicketNumberError, the sign-in's failures and the backend's. The activation goes to the
// ledger even when the caller has gone meanwhile (the user asked for it); a ledger store that has
// gone gets nothing.
QCoro::Task<SubRequirement> lookUpAndActivate(std::string text, std::shared_ptr<SignInService> signIn,
                                              std::shared_ptr<Backend> backend, LedgerStore* ledger);

} // namespace chronar
