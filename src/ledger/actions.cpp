/*
 * Applies named actions to a ledger state, working on a copy so that the state passed in stays as
 * it was. applyAction sends the name to applyUnchecked, which picks a branch or helper; that reads
 * its arguments from the JSON and answers with nothing() when a needed one is missing or unfit, or
 * else with a new state and flags for persisting it and resetting live counts. applyAction then
 * searches the new state for non-finite numbers before letting it out. tickState, warningTest and
 * the two totals work on a state directly, with no action name.
 */
#include "ledger/actions.h"

#include "core/json.h"
#include "core/numbers.h"
#include "ledger/distribution.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <map>

namespace chronar {

namespace {

// Optional text arguments (task): absent or null reads as empty text.
std::string optionalText(const Json& args, const char* key) {
    return textField(args, key).value_or(std::string());
}

// All or nothing: one value that is not a number rejects the whole object, so a commit never
// stores part of the days. An empty object is accepted and gives empty totals, which clears the
// stored days.
std::optional<DayTotals> dayTotals(const Json& args, const char* key) {
    if (!args.is_object()) {
        return std::nullopt;
    }
    auto it = args.find(key);
    if (it == args.end() || !it->is_object()) {
        return std::nullopt;
    }
    DayTotals totals;
    for (const auto& item : it->items()) {
        if (!item.value().is_number()) {
            return std::nullopt;
        }
        totals[item.key()] = item.value().get<double>();
    }
    return totals;
}

// Returns the first match as a pointer into the vector, so it must not be kept across an insertion
// or removal.
Request* findMutable(std::vector<Request>& requests, std::string_view id) {
    for (auto& r : requests) {
        if (r.id == id) {
            return &r;
        }
    }
    return nullptr;
}

ActionOutcome publishing(LedgerState state, bool persist = true) {
    ActionOutcome out;
    out.state = std::move(state);
    out.persist = persist;
    return out;
}

// The outcome without a state. applyAction has no numbers to check in it and passes it on as it
// is.
ActionOutcome nothing() {
    return {};
}

// Applies `change` to the request with `id`; an unknown id publishes the state unchanged.
template <class Change> ActionOutcome changeRow(const LedgerState& state, const Json& args, Change change) {
    auto id = textField(args, "id");
    if (!id) {
        return nothing();
    }
    LedgerState next = state;
    // The pointer is taken from the copy, not from state, so the change stays out of the caller's
    // ledger.
    if (Request* r = findMutable(next.requests, *id)) {
        change(*r);
    }
    return publishing(std::move(next));
}

Request newAssignable(const std::string& tno, const Json& args, const ActionContext& ctx) {
    Request r = requestFromItem({tno, optionalText(args, "project"), optionalText(args, "desc")}, ctx.newId(),
                                ctx.today);
    // The item above is built from ticket, project and description only, so the task has to be set
    // afterwards.
    r.task = optionalText(args, "task");
    return r;
}

ActionOutcome activate(const LedgerState& state, const Json& args, const ActionContext& ctx, bool solo) {
    auto tno = textField(args, "tno");
    if (!tno) {
        return nothing();
    }
    const auto& history = state.history.items();
    // The ticket is compared exactly here, while activateAssignable and removeByTno ignore case.
    // The entry found belongs to state's history, which is not touched, so it stays usable while
    // next is being changed.
    auto entry =
        std::find_if(history.begin(), history.end(), [&](const HistoryEntry& e) { return e.tno == *tno; });
    if (entry == history.end()) {
        return nothing();
    }
    LedgerState next = state;
    // Pausing comes before the new request is added; the other way round, the new one could be
    // paused along with the rest.
    if (solo) {
        for (auto& r : next.requests) {
            if (isActive(r)) {
                r.status = kStatusPaused;
            }
        }
    }
    next.requests.push_back(requestFromHistory(*entry, ctx.newId(), ctx.today));
    // Drops every history entry with this ticket, not just the one found, so the ticket doesn't
    // stay in the history next to its new request.
    std::vector<HistoryEntry> kept;
    kept.reserve(history.size());
    std::copy_if(history.begin(), history.end(), std::back_inserter(kept),
                 [&](const HistoryEntry& e) { return e.tno != *tno; });
    next.history = HistoryList(std::move(kept));
    return publishing(std::move(next));
}

ActionOutcome commitSingle(const LedgerState& state, const Json& args, const ActionContext& ctx) {
    auto id = textField(args, "id");
    auto mode = textField(args, "mode");
    if (!id || !mode) {
        return nothing();
    }
    const Request* request = findRequest(state.requests, *id);
    if (!request) {
        return nothing();
    }
    // This mode is settled before the amount is read, because it archives the request as it stands
    // and needs no amount. Of the others, "continue" keeps the row with what splitCommit leaves of
    // it, and any other mode text archives the split request.
    if (*mode == "finishNoTime") {
        return publishing(archiveRequest(state, *request, ctx.today));
    }
    auto amount = numberField(args, "amount");
    if (!amount) {
        return nothing();
    }
    const bool keepRest = *mode == "continue";
    auto split = splitCommit(*request, *amount, keepRest, ctx.today);
    if (keepRest) {
        // The id was found in state.requests above and next is a copy of that state, so
        // findMutable can't return null here and its result is used unchecked.
        LedgerState next = state;
        *findMutable(next.requests, *id) = std::move(split.request);
        return publishing(std::move(next));
    }
    return publishing(archiveRequest(state, split.request, ctx.today));
}

ActionOutcome commitBulk(const LedgerState& state, const Json& args, const ActionContext& ctx) {
    // The key must be known to exist before it is read: operator[] on a const JSON object has no
    // defined result for a missing key.
    if (!args.is_object() || !args.contains("selections") || !args["selections"].is_array()) {
        return nothing();
    }
    const bool finish = boolOr(args, "finish");
    // All selections work on these two copies in turn, so each sees what the earlier ones did. If
    // an id comes twice, the second selection splits the already split row, or, when finishing,
    // finds the row gone and is skipped.
    std::vector<Request> requests = state.requests;
    std::vector<HistoryEntry> history = state.history.items();
    bool historyChanged = false;
    for (const auto& selection : args["selections"]) {
        auto id = textField(selection, "id");
        auto amount = numberField(selection, "amount");
        // An incomplete selection is passed over and the rest still count, unlike in dayTotals,
        // where one bad value rejects everything.
        if (!id || !amount) {
            continue;
        }
        auto it =
            std::find_if(requests.begin(), requests.end(), [&](const Request& r) { return r.id == *id; });
        if (it == requests.end()) {
            continue;
        }
        auto split = splitCommit(*it, *amount, false, ctx.today);
        if (finish) {
            // The history entry is made from the split request before the row is erased; erasing
            // makes the iterator invalid, so nothing may use it after that.
            history = mergeHistory(history, historyEntryFor(split.request, ctx.today));
            historyChanged = true;
            requests.erase(it);
        } else {
            *it = std::move(split.request);
        }
    }
    LedgerState next = state;
    next.requests = std::move(requests);
    if (historyChanged) {
        next.history = HistoryList(std::move(history));
    }
    return publishing(std::move(next));
}

ActionOutcome activateAssignable(const LedgerState& state, const Json& args, const ActionContext& ctx,
                                 bool solo) {
    auto given = textField(args, "tno");
    if (!given) {
        return nothing();
    }
    // sameTicketIgnoringCase doesn't trim, so without this " AB-1" would miss an existing "AB-1"
    // and add a second row for it.
    const std::string tno = trimTicket(*given);
    LedgerState next = state;
    // Runs before the search below, so that an existing row paused here can be set active again
    // and ends up as the one running.
    if (solo) {
        for (auto& r : next.requests) {
            if (isActive(r)) {
                r.status = kStatusPaused;
            }
        }
    }
    auto existing = std::find_if(next.requests.begin(), next.requests.end(),
                                 [&](const Request& r) { return sameTicketIgnoringCase(r.tno, tno); });
    if (existing != next.requests.end()) {
        // A ticket that already has a row is left alone unless it is to run solo; the copy in next
        // is then thrown away.
        if (!solo) {
            return nothing();
        }
        existing->status = kStatusActive;
        return publishing(std::move(next));
    }
    next.requests.push_back(newAssignable(tno, args, ctx));
    return publishing(std::move(next));
}

ActionOutcome removeByTno(const LedgerState& state, const Json& args) {
    auto tno = textField(args, "tno");
    if (!tno) {
        return nothing();
    }
    LedgerState next = state;
    std::erase_if(next.requests, [&](const Request& r) { return sameTicketIgnoringCase(r.tno, *tno); });
    // The history is copied out, filtered and wrapped in a new HistoryList, since the list itself
    // is not edited in place.
    std::vector<HistoryEntry> history = state.history.items();
    std::erase_if(history, [&](const HistoryEntry& e) { return sameTicketIgnoringCase(e.tno, *tno); });
    next.history = HistoryList(std::move(history));
    return publishing(std::move(next));
}

ActionOutcome applyNameUpdates(const LedgerState& state, const Json& args) {
    if (!args.is_object() || !args.contains("updates") || !args["updates"].is_array() ||
        args["updates"].empty()) {
        return nothing();
    }
    struct Names {
        std::string project, desc, task;
    };
    // Keyed by the upper-case ticket, so "ab-1" and "AB-1" share one entry. If a ticket comes
    // twice, the later update replaces the earlier one whole.
    std::map<std::string, Names> byTicket;
    for (const auto& update : args["updates"]) {
        auto tno = textField(update, "tno");
        if (!tno) {
            continue;
        }
        // A text missing from the update becomes empty and overwrites the old one below, so an
        // update must carry all three texts to keep them.
        byTicket[upperTicket(*tno)] = {optionalText(update, "project"), optionalText(update, "desc"),
                                       optionalText(update, "task")};
    }
    LedgerState next = state;
    for (auto& r : next.requests) {
        if (auto it = byTicket.find(upperTicket(r.tno)); it != byTicket.end()) {
            r.project = it->second.project;
            r.desc = it->second.desc;
            r.task = it->second.task;
        }
    }
    std::vector<HistoryEntry> history = state.history.items();
    for (auto& e : history) {
        if (auto it = byTicket.find(upperTicket(e.tno)); it != byTicket.end()) {
            e.project = it->second.project;
            e.desc = it->second.desc;
            e.task = it->second.task;
        }
    }
    next.history = HistoryList(std::move(history));
    return publishing(std::move(next));
}

} // namespace

// The length is passed along because a string_view need not end in a zero byte. White space goes
// from both ends only; inner spaces stay.
std::string trimTicket(std::string_view tno) {
    return QString::fromUtf8(tno.data(), static_cast<qsizetype>(tno.size())).trimmed().toStdString();
}

// Goes through QString so that letters outside ASCII are raised too, which a byte-wise conversion
// would miss.
std::string upperTicket(std::string_view tno) {
    return QString::fromUtf8(tno.data(), static_cast<qsizetype>(tno.size())).toUpper().toStdString();
}

bool sameTicketIgnoringCase(std::string_view a, std::string_view b) {
    return upperTicket(a) == upperTicket(b);
}

// One call stands for one second of work, spread over the requests. When no time runs, a set
// snoozeUntil still gives back an unchanged copy, so the tick action publishes a state; nullopt
// means there is nothing to publish.
std::optional<LedgerState> tickState(const LedgerState& state, std::string_view today) {
    if (!state.paused && !state.away && activeCount(state.requests) > 0) {
        LedgerState next = state;
        next.requests = spreadSeconds(std::move(next.requests), 1, today);
        return next;
    }
    if (state.snoozeUntil) {
        return state;
    }
    return std::nullopt;
}

namespace {

ActionOutcome applyUnchecked(const LedgerState& state, std::string_view name, const Json& args,
                             const ActionContext& ctx) {
    if (name == "tick") {
        ActionOutcome out;
        out.state = tickState(state, ctx.today);
        // A tick never asks to be persisted, since it changes the state by a single second at a
        // time.
        out.persist = false;
        return out;
    }
    if (name == "togglePause") {
        LedgerState next = state;
        // Leaving the pause ends the snooze. Otherwise a time still ahead would keep warningTest
        // quiet when no request is active after the pause.
        if (state.paused) {
            next.snoozeUntil.reset();
        }
        next.paused = !state.paused;
        return publishing(std::move(next));
    }
    if (name == "snooze") {
        auto minutes = numberField(args, "minutes");
        // NaN, infinity and spans no clock reaches are refused, not cast (that is undefined).
        constexpr std::int64_t kFarthestMs = std::int64_t{1} << 62;
        // Minutes become milliseconds before the cut, so fractions count: 1.5 minutes give 90000
        // ms.
        const auto span = minutes ? truncateToInt64(*minutes * 60000.0) : std::nullopt;
        // The 2^62 limit leaves room for the addition below: with nowMs under 2^62 as well, the
        // sum stays below 2^63 and can't overflow.
        if (!span || *span > kFarthestMs || *span < -kFarthestMs) {
            return nothing();
        }
        LedgerState next = state;
        next.snoozeUntil = ctx.nowMs + *span;
        return publishing(std::move(next));
    }
    if (name == "pauseRow") {
        return changeRow(state, args, [](Request& r) { r.status = kStatusPaused; });
    }
    if (name == "resumeRow") {
        return changeRow(state, args, [](Request& r) { r.status = kStatusActive; });
    }
    if (name == "soloRow") {
        auto id = textField(args, "id");
        if (!id) {
            return nothing();
        }
        LedgerState next = state;
        for (auto& r : next.requests) {
            // Historical rows keep their status, so running one row solo doesn't turn them into
            // paused or active ones.
            if (!isHistorical(r)) {
                r.status = r.id == *id ? kStatusActive : kStatusPaused;
            }
        }
        return publishing(std::move(next));
    }
    if (name == "setAbsolute") {
        auto seconds = numberField(args, "seconds");
        if (!seconds) {
            return nothing();
        }
        return changeRow(state, args, [&](Request& r) { r = clampAbsolute(std::move(r), *seconds); });
    }
    if (name == "redistribute") {
        auto id = textField(args, "id");
        auto share = numberField(args, "share");
        if (!id || !share) {
            return nothing();
        }
        // Only open rows go into the rebalancing, so historical ones neither give nor take time.
        // The results are copied back by id, which keeps the order of the rows and leaves the
        // historical ones as they were.
        std::vector<Request> open;
        for (const auto& r : state.requests) {
            if (!isHistorical(r)) {
                open.push_back(r);
            }
        }
        open = rebalanceToShare(std::move(open), *id, *share);
        LedgerState next = state;
        for (auto& r : next.requests) {
            if (const Request* changed = findRequest(open, r.id)) {
                r = *changed;
            }
        }
        return publishing(std::move(next));
    }
    if (name == "redistributePair") {
        auto idA = textField(args, "idA");
        auto idB = textField(args, "idB");
        auto heldA = numberField(args, "heldA");
        auto heldB = numberField(args, "heldB");
        if (!idA || !idB || !heldA || !heldB) {
            return nothing();
        }
        // The clamp below would not stop these: std::max(0.0, NaN) gives 0 and would wipe the
        // row's held value, and infinity would pass through.
        if (!std::isfinite(*heldA) || !std::isfinite(*heldB)) {
            return nothing();
        }
        LedgerState next = state;
        // Each id is looked up by itself; if one is unknown, the other row still gets its value.
        if (Request* a = findMutable(next.requests, *idA)) {
            a->held = std::max(0.0, *heldA);
        }
        if (Request* b = findMutable(next.requests, *idB)) {
            b->held = std::max(0.0, *heldB);
        }
        return publishing(std::move(next));
    }
    if (name == "toggleDay") {
        auto date = textField(args, "date");
        if (!date) {
            return nothing();
        }
        return changeRow(state, args, [&](Request& r) {
            auto days = toggleDate(r.days, *date);
            // Taking away the last day would leave the row with none, so an empty result is
            // dropped and the row keeps its days.
            if (!days.empty()) {
                r.days = std::move(days);
            }
        });
    }
    if (name == "adjustDayWeight") {
        auto date = textField(args, "date");
        auto delta = numberField(args, "delta");
        if (!date || !delta) {
            return nothing();
        }
        return changeRow(state, args,
                         [&](Request& r) { r.days = adjustWeight(std::move(r.days), *date, *delta); });
    }
    if (name == "equalizeDays") {
        return changeRow(state, args, [](Request& r) { r.days = equalizeWeights(std::move(r.days)); });
    }
    if (name == "applyIdle") {
        auto amount = numberField(args, "amount");
        if (!amount || !std::isfinite(*amount)) {
            return nothing();
        }
        LedgerState next = state;
        next.requests = subtractSpread(std::move(next.requests), *amount);
        next.idleDays.clear();
        // idleTotal adds idleLive to the stored days, so both must be cleared together or part of
        // the handled idle time would still be counted. resetLiveIdle passes the reset on to the
        // caller.
        next.idleLive = 0;
        auto out = publishing(std::move(next));
        out.resetLiveIdle = true;
        return out;
    }
    // Clears the same idle values as applyIdle, but leaves the requests untouched and doesn't ask
    // for the state to be persisted.
    if (name == "dismissIdle") {
        LedgerState next = state;
        next.idleDays.clear();
        next.idleLive = 0;
        auto out = publishing(std::move(next), false);
        out.resetLiveIdle = true;
        return out;
    }
    if (name == "commitIdleDays") {
        auto days = dayTotals(args, "days");
        if (!days) {
            return nothing();
        }
        LedgerState next = state;
        next.idleDays = std::move(*days);
        // The given days replace the stored ones rather than adding to them, and the live part
        // starts again from zero.
        next.idleLive = 0;
        auto out = publishing(std::move(next));
        out.resetLiveIdle = true;
        return out;
    }
    if (name == "applyAway") {
        auto amount = numberField(args, "amount");
        if (!amount || !std::isfinite(*amount)) {
            return nothing();
        }
        LedgerState next = state;
        next.requests = addSpread(std::move(next.requests), *amount);
        next.awayDays.clear();
        auto out = publishing(std::move(next));
        out.resetLiveAway = true;
        return out;
    }
    if (name == "dismissAway") {
        LedgerState next = state;
        next.awayDays.clear();
        auto out = publishing(std::move(next), false);
        out.resetLiveAway = true;
        return out;
    }
    if (name == "commitAwayDays") {
        auto days = dayTotals(args, "days");
        if (!days) {
            return nothing();
        }
        LedgerState next = state;
        next.awayDays = std::move(*days);
        return publishing(std::move(next));
    }
    if (name == "commitSingle") {
        return commitSingle(state, args, ctx);
    }
    if (name == "commitBulk") {
        return commitBulk(state, args, ctx);
    }
    if (name == "activate") {
        return activate(state, args, ctx, false);
    }
    if (name == "soloActivate") {
        return activate(state, args, ctx, true);
    }
    if (name == "activateAssignable") {
        return activateAssignable(state, args, ctx, false);
    }
    if (name == "soloActivateAssignable") {
        return activateAssignable(state, args, ctx, true);
    }
    if (name == "removeByTno") {
        return removeByTno(state, args);
    }
    if (name == "applyNameUpdates") {
        return applyNameUpdates(state, args);
    }
    // An unknown action name ends here and changes nothing.
    return nothing();
}

} // namespace

ActionOutcome applyAction(const LedgerState& state, std::string_view name, const Json& args,
                          const ActionContext& ctx) {
    ActionOutcome out = applyUnchecked(state, name, args, ctx);
    // A sum past the largest number or a share of nothing would be written as null, which no load
    // accepts: such an outcome changes nothing.
    if (out.state) {
        if (auto where = nonFiniteNumber(*out.state)) {
            // The new state is dropped whole; the caller gets an outcome without a state, with
            // what nonFiniteNumber reported in refused.
            ActionOutcome refused;
            refused.refused = std::move(where);
            return refused;
        }
    }
    return out;
}

// True when no work is being counted, because of a pause or for lack of an active request, and no
// snooze holds it back. The snooze is over at the very millisecond it names: with snoozeUntil at
// 5000, nowMs 4999 gives false and 5000 gives true.
bool warningTest(const LedgerState& state, std::int64_t nowMs) {
    if (state.paused || activeCount(state.requests) == 0) {
        return !state.snoozeUntil || nowMs >= *state.snoozeUntil;
    }
    return false;
}

double idleTotal(const LedgerState& state) {
    // Starts from the live part, which is not yet among the days: 30 live with days of 60 and 10
    // gives 100.
    double sum = state.idleLive;
    for (const auto& [day, seconds] : state.idleDays) {
        sum += seconds;
    }
    return sum;
}

// Only the stored days count here; no live away part is added, unlike in idleTotal. No days give
// 0.
double awayTotal(const LedgerState& state) {
    double sum = 0;
    for (const auto& [day, seconds] : state.awayDays) {
        sum += seconds;
    }
    return sum;
}

} // namespace chronar
