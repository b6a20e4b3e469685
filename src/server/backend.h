// The backend of a page: the one object through which the pages reach storage and the company
// server. The server backend calls the server's API; the stub backend (no API_BASE_URL) serves
// built-in sample data and sends nothing.
#pragma once

#include "ledger/persistence.h"
#include "ledger/records.h"
#include "server/api_client.h"
#include "shell/config.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace chronar {

struct HelpdeskItem {
    std::string tno;
    std::string project;
    std::string desc;
    std::string priority = "none"; // "critical", "high", "medium", "low" or "none"
    bool resolved = false;

    bool operator==(const HelpdeskItem&) const = default;
};

struct PlanItem {
    std::string tno;
    std::string project;
    std::string desc;
    std::string date; // the day the request is planned for
    std::optional<std::string> est;
    bool resolved = false;

    bool operator==(const PlanItem&) const = default;
};

// The requests assigned to the user, in the server's order.
struct AssignableLists {
    std::vector<HelpdeskItem> helpdesk;
    std::vector<PlanItem> plan;

    bool operator==(const AssignableLists&) const = default;
};

struct SubRequirement {
    std::string tno;
    std::int64_t subRequirementId = 0;
    std::int64_t requirementId = 0;
    std::string requirementName; // the request's description
    std::string projectName;
    std::string subRequirementName; // the task
    bool resolved = false;
    std::string priority = "none";

    bool operator==(const SubRequirement&) const = default;
};

// Lenient readings of the server's answers: a missing or mistyped field keeps its initial value,
// list elements that aren't objects are left out.
AssignableLists assignableFromJson(const Json& value);
SubRequirement subRequirementFromJson(const Json& value);
Json toJson(const AssignableLists& lists);
Json toJson(const SubRequirement& record);

// {"entries": [{tno, perDay, note?}, ...]}: the note only when it isn't blank, trimmed.
Json workLogBody(const std::vector<WorkLogEntry>& entries);

class Backend {
public:
    virtual ~Backend() = default;

    virtual bool isStub() const = 0;

    // Reading and writing the ledger state go straight to the persistence.
    QCoro::Task<LoadOutcome> load(LocalStore& store, CommandSurface* shell) {
        return loadLedger(store, shell);
    }
    void save(LocalStore& store, CommandSurface* shell, const std::string& jsonText) {
        saveLedger(store, shell, jsonText);
    }

    // Completes when the server has taken the entries.
    virtual QCoro::Task<void> submit(std::vector<WorkLogEntry> entries) = 0;
    virtual QCoro::Task<AssignableLists> fetchAssignable() = 0;
    virtual QCoro::Task<SubRequirement> lookupSubRequirement(std::string tno) = 0;
    // The same lookup for what the program does by itself: it never opens the browser for a sign-in.
    virtual QCoro::Task<SubRequirement> lookupSubRequirementSilently(std::string tno) = 0;
};

class ServerBackend final : public Backend {
public:
    explicit ServerBackend(std::shared_ptr<SignInService> signIn) : api_(std::move(signIn)) {}
    bool isStub() const override { return false; }
    QCoro::Task<void> submit(std::vector<WorkLogEntry> entries) override;
    QCoro::Task<AssignableLists> fetchAssignable() override;
    QCoro::Task<SubRequirement> lookupSubRequirement(std::string tno) override;
    QCoro::Task<SubRequirement> lookupSubRequirementSilently(std::string tno) override;

private:
    QCoro::Task<SubRequirement> lookup(std::string tno, ApiOptions options);
    ApiClient api_;
};

class StubBackend final : public Backend {
public:
    bool isStub() const override { return true; }
    // Writes "[stub submit]" and the entries to the console (not the log) and sends nothing.
    QCoro::Task<void> submit(std::vector<WorkLogEntry> entries) override;
    QCoro::Task<AssignableLists> fetchAssignable() override;
    QCoro::Task<SubRequirement> lookupSubRequirement(std::string tno) override;
    QCoro::Task<SubRequirement> lookupSubRequirementSilently(std::string tno) override {
        return lookupSubRequirement(std::move(tno));
    }
};

// The stub's sample lists for the given day: seven helpdesk items and eleven plan items on the
// days from two days before `today` to three days after it.
AssignableLists stubAssignable(std::string_view today);
// The stub's made-up record for a ticket number.
SubRequirement stubSubRequirement(const std::string& tno);

// The server backend when API_BASE_URL is set, else the stub.
std::shared_ptr<Backend> makeBackend(const Config& config, std::shared_ptr<SignInService> signIn);

} // namespace chronar
