/*
 * Turns the ledger state into the plain values the main window shows, and does the arithmetic for
 * its geometry and context menu. mainContent walks the requests once and sorts them into active
 * and paused rows. The archive takes its own path: archiveGroups groups the history by day,
 * archivePage cuts the groups to the days shown, and ArchiveCache keeps that page until one of its
 * inputs changes. The day and the time come in as arguments, and only ArchiveCache keeps anything
 * between calls.
 */
#include "ui/main/main_content.h"

#include "core/text.h"
#include "ledger/format.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace chronar {

namespace {

constexpr const char* kResumeLabel = "Pokračovat";
constexpr const char* kPauseLabel = "Pauza";

// A missing field and a blank one both come back empty, so callers need only one test.
std::string trimmedText(const std::optional<std::string>& text) {
    return text ? std::string(trimmed(*text)) : std::string();
}

} // namespace

// Empty when there is no user, when the value is not an object, or when all four fields are blank;
// mainWindowTitle then leaves the name out.
std::string userDisplayName(const std::optional<Json>& user) {
    if (!user || !user->is_object()) {
        return {};
    }
    const std::string first = trimmedText(textField(*user, "firstName"));
    const std::string last = trimmedText(textField(*user, "lastName"));
    // The outer trim removes the joining space when one part is missing, and leaves nothing when
    // both are, which lets the fallbacks below take over.
    std::string name = std::string(trimmed(first + " " + last));
    if (name.empty()) {
        name = trimmedText(textField(*user, "shortName"));
    }
    if (name.empty()) {
        name = trimmedText(textField(*user, "email"));
    }
    return name;
}

std::string mainWindowTitle(const std::string& version, const std::string& userName) {
    std::string title = "Chronar";
    if (!version.empty()) {
        title += " " + version;
    }
    if (!userName.empty()) {
        title += " — " + userName;
    }
    return title;
}

std::vector<ArchiveGroup> archiveGroups(const std::vector<HistoryEntry>& history, const Json& appFields,
                                        std::string_view today, std::size_t maxGroups) {
    // Also guards the maxGroups - 1 below, which would wrap around for 0.
    if (maxGroups == 0) {
        return {};
    }
    // The oldest day kept: only the entries of the newest days are made into rows' texts. There are
    // no more days than entries, so without a limit below that every day is kept.
    std::string_view oldest;
    if (maxGroups < history.size()) {
        // Views into the entries' own dates, sorted newest first. Dates are compared as text, so
        // their text order must be their time order.
        std::set<std::string_view, std::greater<>> days;
        for (const HistoryEntry& entry : history) {
            days.insert(entry.completedDate);
        }
        if (days.size() > maxGroups) {
            // With maxGroups 2 and the days 2024-08-14, 2024-08-12 and 2024-08-09 this is
            // 2024-08-12, and the entries of 2024-08-09 are skipped below.
            oldest = *std::next(days.begin(), static_cast<std::ptrdiff_t>(maxGroups - 1));
        }
    }
    std::map<std::string, ArchiveGroup, std::greater<>> byDate;
    for (const HistoryEntry& entry : history) {
        if (std::string_view(entry.completedDate) < oldest) {
            continue;
        }
        ArchiveGroup& group = byDate[entry.completedDate];
        // No entries yet means that the lookup has just created the group, so the labels are
        // worked out once per day.
        if (group.entries.empty()) {
            group.date = entry.completedDate;
            group.label = dayLabel(entry.completedDate, today);
            group.age = ageLabel(entry.completedDate, today);
        }
        group.entries.push_back(ArchiveEntry{entry.tno, displayFields(displaySource(entry), appFields),
                                             formatClock(entry.logged)});
    }
    std::vector<ArchiveGroup> groups;
    groups.reserve(byDate.size());
    for (auto& [date, group] : byDate) {
        groups.push_back(std::move(group));
    }
    return groups;
}

ArchivePage archivePage(const std::vector<HistoryEntry>& history, const Json& appFields,
                        std::string_view today, int groupsShown) {
    // A negative count becomes 0. One group is then still asked for, so `more` tells whether there
    // is any history at all.
    const auto shown = static_cast<std::size_t>(std::max(0, groupsShown));
    // One day more than shown tells whether there are more.
    std::vector<ArchiveGroup> groups = archiveGroups(history, appFields, today, shown + 1);
    ArchivePage page;
    page.more = groups.size() > shown;
    // With 7 shown, 8 are asked for: if 8 come back, the eighth is dropped here. The minimum keeps
    // resize from adding blank groups when there are fewer.
    groups.resize(std::min(groups.size(), shown));
    page.groups = SharedList<ArchiveGroup>(std::move(groups));
    return page;
}

// Works on a copy, so the state keeps its live run apart. Today's entry is created when the day
// has none yet.
DayTotals idleEditorDays(const LedgerState& state, std::string_view today) {
    DayTotals days = state.idleDays;
    if (state.idleLive > 0) {
        days[std::string(today)] += state.idleLive;
    }
    return days;
}

// Takes the idle days from idleEditorDays, so the card and the editor agree. With 600 s stored for
// yesterday and a live run of 120 s, idle is 720 and idleDays is 2.
CardTotals cardTotals(const LedgerState& state, std::string_view today) {
    CardTotals totals;
    for (const auto& [day, seconds] : idleEditorDays(state, today)) {
        totals.idle += seconds;
        totals.idleDays += seconds > 0 ? 1 : 0;
    }
    for (const auto& [day, seconds] : state.awayDays) {
        totals.away += seconds;
        totals.awayDays += seconds > 0 ? 1 : 0;
    }
    return totals;
}

// A total of 125 at 50 percent is 62.5 and rounds to 63. A negative total counts as 0, and the
// percentage is held between 0 and 100.
double cardAmount(double total, int percent) {
    return std::round(std::max(0.0, total) * std::clamp(percent, 0, 100) / 100.0);
}

MainContent mainContent(const LedgerState& state, const Json& appFields, std::string_view today,
                        std::int64_t nowMs, int archiveGroupsShown) {
    return mainContent(state, appFields, today, nowMs,
                       archivePage(state.history.items(), appFields, today, archiveGroupsShown));
}

// The reference points into the cache and its content changes with the next rebuild. Each input of
// archivePage must be both compared and stored here, or a stale page would be returned.
const ArchivePage& ArchiveCache::page(const HistoryList& history, const Json& appFields,
                                      std::string_view today, int groupsShown) {
    // Without filled_, a first call whose inputs equal the members' initial values would return a
    // page that was never built.
    if (!filled_ || !history.sharesWith(history_) || today != today_ || appFields != fields_ ||
        groupsShown != shown_) {
        page_ = archivePage(history.items(), appFields, today, groupsShown);
        history_ = history;
        fields_ = appFields;
        today_ = std::string(today);
        shown_ = groupsShown;
        filled_ = true;
    }
    return page_;
}

// The archive page must come from the same state's history, because noHistory is read from the
// state while the groups and moreArchive come from the page.
MainContent mainContent(const LedgerState& state, const Json& appFields, std::string_view today,
                        std::int64_t nowMs, const ArchivePage& archive) {
    MainContent out;
    out.status = statusSummary(state);
    const double total = unloggedTotal(state);
    out.totalText = formatClock(total);
    out.pauseLabel = out.status.paused ? kResumeLabel : kPauseLabel;
    out.pausedCard = out.status.paused;
    if (out.pausedCard) {
        out.countdown = snoozeCountdown(state.snoozeUntil, nowMs);
    }
    out.cards = cardTotals(state, today);
    for (std::size_t i = 0; i < state.requests.size(); ++i) {
        const Request& request = state.requests[i];
        if (isHistorical(request)) {
            continue;
        }
        ListRow row;
        row.id = request.id;
        row.tno = request.tno;
        // The position in the whole ledger, not in the list shown: with the second of three
        // requests historical, the others get 0 and 2. A request thus keeps its index when it
        // moves between active and paused.
        row.colorIndex = static_cast<long long>(i);
        row.paused = !isActive(request);
        row.fields = displayFields(displaySource(request), appFields);
        // Held 900 of 3600 gives 25. Each share is rounded on its own, so three equal requests
        // show 33 each and 99 together. A zero total gives 0 instead of a division by zero.
        row.share = total > 0 ? std::llround(request.held / total * 100) : 0;
        row.held = request.held;
        row.heldText = formatClock(request.held);
        row.dayCount = static_cast<int>(request.days.size());
        if (row.paused) {
            ++out.pausedCount;
            out.paused.push_back(std::move(row));
        } else {
            ++out.activeCount;
            out.active.push_back(std::move(row));
        }
    }
    out.noHistory = state.history.empty();
    out.moreArchive = archive.more;
    out.archive = archive.groups;
    return out;
}

std::optional<WindowGeometry> restoredGeometry(const Json& stored) {
    const auto x = numberField(stored, "x");
    const auto y = numberField(stored, "y");
    if (!x || !y || !std::isfinite(*x) || !std::isfinite(*y)) {
        return std::nullopt;
    }
    // A missing, non-finite or zero size takes the default; others are raised to the minimum. A
    // stored width of 0 gives 900, and one of 300 gives 560.
    const auto size = [&](const char* key, int fallback, int least) {
        const auto value = numberField(stored, key);
        double v = value && std::isfinite(*value) && *value != 0 ? *value : fallback;
        v = std::clamp(v, static_cast<double>(least), 100000.0);
        return static_cast<int>(std::lround(v));
    };
    // Negative coordinates are kept, since a display may lie left of or above the origin. The
    // limits keep the rounded value within an int.
    const auto coordinate = [](double v) {
        return static_cast<int>(std::lround(std::clamp(v, -100000.0, 100000.0)));
    };
    return WindowGeometry{coordinate(*x), coordinate(*y), size("w", kMainDefaultWidth, kMainMinWidth),
                          size("h", kMainDefaultHeight, kMainMinHeight)};
}

// Writes the same four keys that restoredGeometry reads.
Json geometryJson(const WindowGeometry& geometry) {
    return Json{{"x", geometry.x}, {"y", geometry.y}, {"w", geometry.w}, {"h", geometry.h}};
}

bool onSomeDisplay(const WindowGeometry& geometry, const std::vector<DisplayArea>& displays) {
    if (displays.empty()) {
        return true;
    }
    // A point of the header, a little in from its left end.
    const double px = geometry.x + std::min(geometry.w / 2, 100);
    const double py = geometry.y + 10;
    return std::any_of(displays.begin(), displays.end(), [&](const DisplayArea& d) {
        const double scale = d.scale > 0 ? d.scale : 1;
        // The window is in logical pixels, so the display is converted first: a left edge of 1920
        // at scale 1.5 becomes 1280. Right and bottom edges are exclusive.
        const double left = d.x / scale;
        const double top = d.y / scale;
        return px >= left && px < left + d.width / scale && py >= top && py < top + d.height / scale;
    });
}

WindowGeometry resetGeometry(double displayWidth, double displayHeight, double scale) {
    // Written as a negation so that NaN is caught along with zero and negative scales.
    if (!(scale > 0)) {
        scale = 1;
    }
    // A display of 1920 × 1080 at scale 1.5 is 1280 × 720 logical pixels, which gives x 190 and y
    // 40.
    return WindowGeometry{static_cast<int>(std::lround((displayWidth / scale - kMainDefaultWidth) / 2)),
                          static_cast<int>(std::lround((displayHeight / scale - kMainDefaultHeight) / 2)),
                          kMainDefaultWidth, kMainDefaultHeight};
}

// In a window of 900 × 640, a pointer at 850, 600 gives 656, 500. In a window too narrow for the
// menu, the left margin of 6 wins.
MenuSpot contextMenuSpot(int pointerX, int pointerY, int windowWidth, int windowHeight) {
    return MenuSpot{std::max(6, std::min(pointerX, windowWidth - kContextMenuWidth - 8)),
                    std::min(pointerY, windowHeight - 140)};
}

} // namespace chronar
