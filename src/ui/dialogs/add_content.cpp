/*
 * Turns the assignable lists and the ledger state into the plain value that the dialog draws.
 * addContent normalises the search text once, filters both lists with it, drops helpdesk tickets
 * that the ledger already has, and groups the plan by date, giving each plan row the action that
 * fits its ledger request. Date keys are compared as text, so their text order must be the order
 * of the days. Nothing is kept between calls.
 */
#include "ui/dialogs/add_content.h"

#include "core/text.h"
#include "ledger/actions.h"
#include "ledger/display.h"
#include "ledger/format.h"

#include <QString>

#include <algorithm>
#include <map>
#include <set>

namespace chronar {

namespace {

std::string lowerCase(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toLower().toStdString();
}

// `query` must come from searchQuery: only the item's side is lower-cased here. The fields are
// joined with spaces, so a query may run across them: "web t12" finds project "Eshop", text
// "Oprava web", ticket "T123".
bool matches(const std::string& query, const std::string& project, const std::string& desc,
             const std::string& tno) {
    if (query.empty()) {
        return true;
    }
    return lowerCase(project + " " + desc + " " + tno).find(query) != std::string::npos;
}

std::vector<std::string> fieldsOf(const std::string& tno, const std::string& project, const std::string& desc,
                                  const Json& appFields) {
    return displayFields(DisplaySource{tno, project, desc, std::nullopt}, appFields);
}

// The open request of a plan item: same ticket (upper case), running or paused.
const Request* openRequestFor(const LedgerState& state, const std::string& tno) {
    const std::string wanted = upperTicket(tno);
    for (const Request& r : state.requests) {
        // A request with another status is passed over, so its plan item is offered for activation
        // again.
        if ((r.status == kStatusActive || r.status == kStatusPaused) && upperTicket(r.tno) == wanted) {
            return &r;
        }
    }
    return nullptr;
}

} // namespace

PriorityBadge priorityBadge(std::string_view priority) {
    // The match is exact and case-sensitive: "High" ends at the last line, just like an unknown
    // value.
    if (priority == "critical") {
        return {"Kritická", "#e5484d"};
    }
    if (priority == "high") {
        return {"Vysoká", "#e8911b"};
    }
    if (priority == "medium") {
        return {"Střední", "#3b82c4"};
    }
    if (priority == "low") {
        return {"Nízká", "#6b9a4e"};
    }
    return {"Bez priority", "#6b7682"};
}

std::string searchQuery(std::string_view search) {
    // A search of blanks only becomes empty, and an empty query matches every item.
    return lowerCase(trimmed(search));
}

AddContent addContent(const AssignableLists& lists, const LedgerState& state, const Json& appFields,
                      std::string_view search, std::string_view today) {
    const std::string query = searchQuery(search);
    AddContent content;

    // Requests of every status go in, so a helpdesk ticket stays hidden even when its request is
    // neither running nor paused. Plan items are not checked against this set.
    std::set<std::string> inLedger;
    for (const Request& r : state.requests) {
        inLedger.insert(upperTicket(r.tno));
    }
    for (const HelpdeskItem& item : lists.helpdesk) {
        if (!matches(query, item.project, item.desc, item.tno) || inLedger.count(upperTicket(item.tno))) {
            continue;
        }
        AddItem row;
        row.tno = item.tno;
        row.project = item.project;
        row.desc = item.desc;
        row.fields = fieldsOf(item.tno, item.project, item.desc, appFields);
        row.resolved = item.resolved;
        row.badge = priorityBadge(item.priority);
        content.helpdesk.push_back(std::move(row));
    }

    // Groups by date key, ascending; the server's order within a group.
    std::map<std::string, std::vector<AddItem>> byDate;
    for (const PlanItem& item : lists.plan) {
        if (!matches(query, item.project, item.desc, item.tno)) {
            continue;
        }
        AddItem row;
        row.tno = item.tno;
        row.project = item.project;
        row.desc = item.desc;
        row.fields = fieldsOf(item.tno, item.project, item.desc, appFields);
        row.resolved = item.resolved;
        row.est = item.est;
        if (const Request* request = openRequestFor(state, item.tno)) {
            row.action = request->status == kStatusActive ? ItemAction::Pause : ItemAction::Resume;
            row.requestId = request->id;
        }
        byDate[item.date].push_back(std::move(row));
        // Counts rows across all dates; the size of `plan` is the number of days.
        ++content.planCount;
    }
    std::optional<std::string> latestBefore;
    std::optional<std::string> earliestAfter;
    // The map runs in ascending order: the last date before today stays in latestBefore, the first
    // one after it in earliestAfter. With groups on the 2nd, 6th, 9th and 12th and today the 8th,
    // these are the 6th and the 9th. Only groups left by the search take part.
    for (const auto& [date, items] : byDate) {
        if (date < today) {
            latestBefore = date;
        } else if (date > today && !earliestAfter) {
            earliestAfter = date;
        }
    }
    for (auto& [date, items] : byDate) {
        PlanGroup group;
        group.date = date;
        group.dateLabel = weekdayDateLabel(date);
        group.relativeLabel = relativeDayLabel(date, today);
        if (date == today) {
            group.emphasis = DayEmphasis::Today;
        } else if (date == latestBefore || date == earliestAfter) {
            group.emphasis = DayEmphasis::Near;
        }
        group.items = std::move(items);
        content.plan.push_back(std::move(group));
    }
    content.helpdeskCount = content.helpdesk.size();
    content.planEmpty = query.empty() ? add_text::kNoPlan : add_text::kNoMatch;
    content.helpdeskEmpty = query.empty() ? add_text::kAllActivated : add_text::kNoMatch;
    return content;
}

std::optional<std::string> anchorDate(const std::vector<PlanItem>& plan, std::string_view today) {
    if (plan.empty()) {
        return std::nullopt;
    }
    std::optional<std::string> latestBefore;
    std::string earliest = plan.front().date;
    for (const PlanItem& item : plan) {
        if (item.date == today) {
            return item.date;
        }
        if (item.date < today && (!latestBefore || item.date > *latestBefore)) {
            latestBefore = item.date;
        }
        earliest = std::min(earliest, item.date);
    }
    // Without a date before today every item lies ahead, so the earliest is the nearest: with
    // today the 8th, the 12th and the 9th give the 9th.
    return latestBefore ? latestBefore : earliest;
}

} // namespace chronar
