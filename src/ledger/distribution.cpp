/*
 * Moves held seconds between requests, days and history by taking values and returning changed
 * ones. Ticks and away time go through spreadSeconds; idle time is taken back by subtractSpread,
 * which works in rounds because some requests may hold too little. A commit runs through
 * splitCommit, which has distributeOverDays place the taken time on the request's days under the
 * day cap, again in rounds. Archiving builds a history entry, drops the request from the state and
 * merges the entry by ticket number.
 */
#include "ledger/distribution.h"

#include <algorithm>
#include <cmath>

namespace chronar {

namespace {

bool listsDate(const std::vector<DayWeight>& days, std::string_view date) {
    return std::any_of(days.begin(), days.end(), [&](const DayWeight& d) { return d.date == date; });
}

} // namespace

std::vector<Request> spreadSeconds(std::vector<Request> requests, double amount,
                                   std::optional<std::string_view> dateKey) {
    // Written as a negated comparison so that NaN is turned away too, along with zero and negative
    // amounts.
    if (!(amount > 0) || !std::isfinite(amount))
        return requests;
    const std::size_t count = activeCount(requests);
    if (count == 0)
        return requests;
    // One second over four active requests adds 0.25 to each, so the sum of held time grows by the
    // amount and not by the number of requests.
    const double each = amount / static_cast<double>(count);
    for (Request& r : requests) {
        if (!isActive(r))
            continue;
        r.held += each;
        // addDay returns the list unchanged when the date is already there, so repeated ticks on
        // one day add it once.
        if (dateKey)
            r.days = addDay(std::move(r.days), *dateKey);
    }
    return requests;
}

std::vector<Request> rebalanceToShare(std::vector<Request> requests, std::string_view id, double share) {
    if (requests.size() < 2)
        return requests;
    double total = 0;
    for (const Request& r : requests)
        total += r.held;
    // Nothing to share, or more than a number holds.
    if (!(total > kTolerance) || !std::isfinite(total) || !std::isfinite(share))
        return requests;
    const auto chosen =
        std::find_if(requests.begin(), requests.end(), [&](const Request& r) { return r.id == id; });
    if (chosen == requests.end())
        return requests;
    const double chosenHeld = std::clamp(share, 0.0, 1.0) * total;
    const double rest = total - chosenHeld;
    // Summed before anything is written, because the proportions below must come from the old held
    // times.
    double othersHeld = 0;
    for (auto it = requests.begin(); it != requests.end(); ++it) {
        if (it != chosen)
            othersHeld += it->held;
    }
    const auto others = static_cast<double>(requests.size() - 1);
    for (auto it = requests.begin(); it != requests.end(); ++it) {
        if (it == chosen)
            continue;
        // With 20, 20 and 60 held and a share of 0.4 for the first, the first gets 40 and 60 is
        // left. The others held 80 together, so they become 15 and 45 and the total stays 100. The
        // equal split avoids dividing by zero when the others hold nothing.
        it->held = othersHeld <= kTolerance ? rest / others : it->held / othersHeld * rest;
    }
    chosen->held = chosenHeld;
    return requests;
}

Request clampAbsolute(Request request, double seconds) {
    request.held = std::max(0.0, std::min(seconds, request.held + kMaxClampGrowth));
    return request;
}

DayTotals distributeOverDays(double amount, const std::vector<DayWeight>& days) {
    DayTotals totals;
    // Map nodes are stable, so each listed day keeps a direct pointer to its total.
    std::vector<double*> slot;
    slot.reserve(days.size());
    for (const DayWeight& d : days)
        slot.push_back(&totals.try_emplace(d.date, 0.0).first->second);
    // Listed days are already in the result with 0 at this point, so a caller finds them even when
    // there is nothing to distribute.
    if (days.empty() || amount <= kTolerance)
        return totals;

    std::vector<std::size_t> open;
    open.reserve(days.size());
    for (std::size_t i = 0; i < days.size(); ++i) {
        if (days[i].weight > 0)
            open.push_back(i);
    }

    double remaining = amount;
    // Each round offers what is left to the open days by weight; days that fill up close, and
    // their excess goes to the next round. For 43200 s over weights 3 and 1 the shares are 32400
    // and 10800: the first day stops at 28800, and its excess of 3600 raises the second to 14400.
    for (int round = 0; remaining > kTolerance && !open.empty() && round < kMaxRounds; ++round) {
        double weightSum = 0;
        for (std::size_t i : open)
            weightSum += days[i].weight;
        if (weightSum <= 0)
            break;
        double excess = 0;
        std::size_t kept = 0;
        for (std::size_t i : open) {
            const double share = remaining * days[i].weight / weightSum;
            const double room = kDayCapSeconds - *slot[i];
            if (share >= room) {
                *slot[i] = kDayCapSeconds;
                excess += share - room;
            } else {
                *slot[i] += share;
                // Compacts the open days in place; kept never passes the read position, so no
                // unread index is overwritten.
                open[kept++] = i;
            }
        }
        open.resize(kept);
        remaining = excess;
    }

    // Every day that could take time is full (or none could): only now may a day go over the cap.
    if (remaining > kTolerance) {
        // The overflow is split equally over the whole list, ignoring weights. For 72000 s on two
        // days of weight 1, both fill to 28800 and the remaining 14400 brings each to 36000.
        const double each = remaining / static_cast<double>(days.size());
        for (double* s : slot)
            *s += each;
    }
    return totals;
}

double maxDayTotal(const DayTotals& totals) {
    double most = 0;
    for (const auto& [date, seconds] : totals)
        most = std::max(most, seconds);
    return most;
}

bool exceedsDayCap(const DayTotals& totals) {
    return maxDayTotal(totals) > kDayCapSeconds + kOverCapMargin;
}

std::vector<DayWeight> addDay(std::vector<DayWeight> days, std::string_view date) {
    if (listsDate(days, date))
        return days;
    double weight = 1;
    if (!days.empty()) {
        double sum = 0;
        for (const DayWeight& d : days)
            sum += d.weight;
        // The new day gets the average weight, so next to weights 1 and 3 it enters with 2. The
        // ratio between the existing days does not change.
        weight = sum / static_cast<double>(days.size());
    }
    days.push_back(DayWeight{std::string(date), weight});
    // Dates compare as text, so the order is chronological only for keys written year first with
    // padded months and days.
    std::stable_sort(days.begin(), days.end(),
                     [](const DayWeight& a, const DayWeight& b) { return a.date < b.date; });
    return days;
}

std::vector<DayWeight> removeDay(std::vector<DayWeight> days, std::string_view date) {
    std::erase_if(days, [&](const DayWeight& d) { return d.date == date; });
    return days;
}

std::vector<DayWeight> toggleDate(std::vector<DayWeight> days, std::string_view date) {
    if (listsDate(days, date))
        return removeDay(std::move(days), date);
    return addDay(std::move(days), date);
}

std::vector<DayWeight> adjustWeight(std::vector<DayWeight> days, std::string_view date, double delta) {
    for (DayWeight& d : days) {
        if (d.date == date)
            d.weight = std::max(kMinWeight, d.weight + delta);
    }
    return days;
}

std::vector<DayWeight> equalizeWeights(std::vector<DayWeight> days) {
    for (DayWeight& d : days)
        d.weight = 1;
    return days;
}

std::vector<Request> subtractSpread(std::vector<Request> requests, double amount) {
    if (!(amount > kTolerance) || !std::isfinite(amount))
        return requests;
    // The pointers lead into the requests vector, so it must not grow or be reordered while they
    // are in use.
    std::vector<Request*> candidates;
    double available = 0;
    for (Request& r : requests) {
        if (isActive(r) && r.held > kTolerance) {
            candidates.push_back(&r);
            available += r.held;
        }
    }
    if (candidates.empty())
        return requests;

    // What the candidates do not hold is dropped, so none goes below zero.
    double toTake = std::min(amount, available);
    for (int round = 0; toTake > kTolerance && !candidates.empty() && round < kMaxRounds; ++round) {
        // Taking 90 from 10, 40 and 100 asks 30 of each. The first gives 10 and leaves 20 missing,
        // so the next round asks 10 of each of the other two, ending at 0, 0 and 60.
        const double per = toTake / static_cast<double>(candidates.size());
        double shortfall = 0;
        std::size_t kept = 0;
        for (Request* r : candidates) {
            const double given = std::min(per, r->held);
            r->held -= given;
            const double missing = per - given;
            if (missing > kTolerance)
                shortfall += missing;
            else if (r->held > kTolerance)
                candidates[kept++] = r;
        }
        candidates.resize(kept);
        toTake = shortfall;
    }
    return requests;
}

std::vector<Request> addSpread(std::vector<Request> requests, double amount) {
    return spreadSeconds(std::move(requests), amount, std::nullopt);
}

SplitCommitResult splitCommit(const Request& request, double amount, bool keepRest,
                              std::optional<std::string_view> dateKey) {
    const double take = std::max(0.0, std::min(amount, request.held));
    SplitCommitResult out{request, {}};
    // Spread over the request's old day list, before that list may be restarted below.
    out.commit.perDay = distributeOverDays(take, request.days);
    out.commit.logged = take;
    // With 100 held and 60 taken, keepRest leaves 40 held and discards 0; otherwise held drops to
    // 0 and 40 is reported as discarded. Logged rises by 60 either way.
    out.commit.discarded = keepRest ? 0 : request.held - take;
    out.request.held = keepRest ? request.held - take : 0;
    out.request.logged = request.logged + take;
    if (dateKey)
        out.request.days = {DayWeight{std::string(*dateKey), 1}};
    return out;
}

std::vector<HistoryEntry> mergeHistory(const std::vector<HistoryEntry>& entries, const HistoryEntry& entry) {
    std::vector<HistoryEntry> out;
    out.reserve(entries.size() + 1);
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [&](const HistoryEntry& e) { return e.tno == entry.tno; });
    if (found == entries.end()) {
        out = entries;
        out.push_back(entry);
        return out;
    }
    out.insert(out.end(), entries.begin(), found);
    out.insert(out.end(), std::next(found), entries.end());
    // Starts from the earlier entry, so whatever is not assigned below keeps its earlier value,
    // while the logged times add up.
    HistoryEntry merged = *found;
    merged.project = entry.project;
    merged.desc = entry.desc;
    merged.logged = found->logged + entry.logged;
    merged.completedDate = entry.completedDate;
    out.push_back(std::move(merged));
    return out;
}

LedgerState archiveRequest(LedgerState state, const Request& request, std::string_view today) {
    // Build the entry first: `request` may refer into the list that is about to change.
    HistoryEntry entry = historyEntryFor(request, today);
    // Copied because erasing shifts the list's elements, which could change the id behind the
    // reference in the middle of the comparison.
    const std::string id = request.id;
    std::erase_if(state.requests, [&](const Request& r) { return r.id == id; });
    state.history = mergeHistory(state.history.items(), entry);
    return state;
}

} // namespace chronar
