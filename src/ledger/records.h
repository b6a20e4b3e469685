// The ledger's records (request, day-weight, history entry, ledger state, day totals, commit result,
// work-log entry), their constructors and request ids.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace chronar {

// Status texts of a request. Kept as text so that any stored value survives a load and save.
inline constexpr std::string_view kStatusActive = "active";
inline constexpr std::string_view kStatusPaused = "paused";
inline constexpr std::string_view kStatusHistorical = "historical";

// Date key (YYYY-MM-DD, local calendar) → seconds. Keys sort in calendar order.
using DayTotals = std::map<std::string, double>;

struct DayWeight {
    std::string date;
    double weight = 1;

    bool operator==(const DayWeight&) const = default;
};

struct Request {
    std::string id;
    std::string tno;
    std::string project;
    std::string desc;
    double held = 0;
    double logged = 0;
    std::vector<DayWeight> days;
    // A stored request without a status collects nothing, like a paused one.
    std::string status{kStatusPaused};
    std::optional<std::string> task;

    bool operator==(const Request&) const = default;
};

struct HistoryEntry {
    std::string tno;
    std::string project;
    std::string desc;
    double logged = 0;
    std::string completedDate;
    std::optional<std::string> task;

    bool operator==(const HistoryEntry&) const = default;
};

// An immutable list shared between successive ledger states, so that a tick does not copy it.
// Never null: a default-constructed list is the shared empty one.
template <typename T> class SharedList {
public:
    SharedList() : items_(emptyItems()) {}
    SharedList(std::vector<T> items) : items_(std::make_shared<const std::vector<T>>(std::move(items))) {}

    const std::vector<T>& items() const { return *items_; }
    auto begin() const { return items_->begin(); }
    auto end() const { return items_->end(); }
    std::size_t size() const { return items_->size(); }
    bool empty() const { return items_->empty(); }
    const T& operator[](std::size_t i) const { return (*items_)[i]; }
    const T& back() const { return items_->back(); }
    // Whether both lists are the very same shared object (no copy was made).
    bool sharesWith(const SharedList& other) const { return items_ == other.items_; }

    friend bool operator==(const SharedList& a, const SharedList& b) {
        return a.items_ == b.items_ || *a.items_ == *b.items_;
    }

private:
    static std::shared_ptr<const std::vector<T>> emptyItems() {
        static const auto kEmpty = std::make_shared<const std::vector<T>>();
        return kEmpty;
    }

    std::shared_ptr<const std::vector<T>> items_;
};

using HistoryList = SharedList<HistoryEntry>;

struct LedgerState {
    std::vector<Request> requests;
    HistoryList history;
    bool paused = false;
    std::optional<std::int64_t> snoozeUntil;
    DayTotals idleDays;
    double idleLive = 0;
    bool away = false;
    DayTotals awayDays;

    bool operator==(const LedgerState&) const = default;
};

// Where the state holds a number that is NaN or infinite ("requests[2].held"), if anywhere. JSON
// has no such numbers: written out, the state could not be read again.
std::optional<std::string> nonFiniteNumber(const LedgerState& state);

struct CommitResult {
    double logged = 0;
    double discarded = 0;
    DayTotals perDay;

    bool operator==(const CommitResult&) const = default;
};

struct WorkLogEntry {
    std::string tno;
    DayTotals perDay;
    double total = 0;
    std::string note;

    bool operator==(const WorkLogEntry&) const = default;
};

// What a new request is made from: an assignable item, a typed number, a link.
struct RequestItem {
    std::string tno;
    std::string project;
    std::string desc;
};

inline bool isActive(const Request& r) {
    return r.status == kStatusActive;
}
inline bool isHistorical(const Request& r) {
    return r.status == kStatusHistorical;
}

std::size_t activeCount(const std::vector<Request>& requests);

// Whether two states differ at most in their times: each request's held and logged seconds and its
// days, and the idle and away totals. What a view shows of the requests besides their times is then
// the same (a tick changes nothing else).
bool sameButTimes(const LedgerState& a, const LedgerState& b);

const Request* findRequest(const std::vector<Request>& requests, std::string_view id);

// A request activated again from the history: no task until the next name refresh.
Request requestFromHistory(const HistoryEntry& entry, std::string id, std::string_view today);
// A new request from an item; the caller adds `task`.
Request requestFromItem(const RequestItem& item, std::string id, std::string_view today);
HistoryEntry historyEntryFor(const Request& request, std::string_view date);

// A random version-4 UUID (lower-case, 36 characters) from the system's secure random source;
// fallbackRequestId() when that source fails.
std::string newRequestId();
// "r", epoch ms in base 36, then ms since start in decimal.
std::string fallbackRequestId();

} // namespace chronar
