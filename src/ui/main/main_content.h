// What the main window shows, derived from the ledger state, the `appFields` list, the day and the
// user's choices of the moment: plain values compared with the last ones, so that the window
// changes only what differs. Also the arithmetic of its geometry and its context menu.
#pragma once

#include "core/json.h"
#include "ledger/display.h"
#include "ledger/records.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace chronar {

// The user's name for the header: first and last name, else the short name, else the e-mail.
std::string userDisplayName(const std::optional<Json>& user);
// "Chronar", " 2.2.0" once the version is known, " — " and the user's name when there is one.
std::string mainWindowTitle(const std::string& version, const std::string& userName);

// An open request in the active or paused list, in ledger order.
struct ListRow {
    std::string id;
    std::string tno;
    long long colorIndex = 0;
    bool paused = false;
    std::vector<std::string> fields; // the display fields of `appFields`
    long long share = 0;             // percent of the unlogged total
    double held = 0;
    std::string heldText;
    int dayCount = 0;

    bool operator==(const ListRow&) const = default;
};

struct ArchiveEntry {
    std::string tno;
    std::vector<std::string> fields;
    std::string loggedText;

    bool operator==(const ArchiveEntry&) const = default;
};

struct ArchiveGroup {
    std::string date;
    std::string label; // "Dnes", "Včera", "St 14. 8."
    std::string age;   // "", "1 den", "3 dny", "12 dní"
    std::vector<ArchiveEntry> entries;

    bool operator==(const ArchiveGroup&) const = default;
};

// The history grouped by the day each entry was finished, newest day first, entries in history order;
// at most `maxGroups` of the newest days.
std::vector<ArchiveGroup> archiveGroups(const std::vector<HistoryEntry>& history, const Json& appFields,
                                        std::string_view today, std::size_t maxGroups = SIZE_MAX);

// The newest days of the archive that the main window shows, and whether older ones exist.
struct ArchivePage {
    SharedList<ArchiveGroup> groups;
    bool more = false;
};
ArchivePage archivePage(const std::vector<HistoryEntry>& history, const Json& appFields,
                        std::string_view today, int groupsShown);

struct CardTotals {
    double idle = 0;  // idleDays plus idleLive
    int idleDays = 0; // days with idle time above 0, the live run counted on today
    double away = 0;  // awayDays
    int awayDays = 0; // days with away time above 0

    bool operator==(const CardTotals&) const = default;
};
CardTotals cardTotals(const LedgerState& state, std::string_view today);
// What the idle editor starts from: idleDays with idleLive added to today.
DayTotals idleEditorDays(const LedgerState& state, std::string_view today);
// A card's chosen amount: the total × percent / 100, whole seconds.
double cardAmount(double total, int percent);

struct MainContent {
    StatusSummary status;
    std::string totalText;
    std::string pauseLabel; // "Pokračovat" or "Pauza"
    int activeCount = 0;
    int pausedCount = 0;
    bool pausedCard = false;
    std::optional<std::string> countdown;
    CardTotals cards;
    std::vector<ListRow> active;
    std::vector<ListRow> paused;
    SharedList<ArchiveGroup> archive; // the groups shown
    bool moreArchive = false;         // more groups than shown
    bool noHistory = true;

    bool operator==(const MainContent&) const = default;
};

MainContent mainContent(const LedgerState& state, const Json& appFields, std::string_view today,
                        std::int64_t nowMs, int archiveGroupsShown);
// The same with the archive's page already grouped: the history changes seldom, and a long one is
// neither grouped nor copied again on every tick.
MainContent mainContent(const LedgerState& state, const Json& appFields, std::string_view today,
                        std::int64_t nowMs, const ArchivePage& archive);

// Keeps the archive's page of the last history, day, field list and number of days shown.
class ArchiveCache {
public:
    const ArchivePage& page(const HistoryList& history, const Json& appFields, std::string_view today,
                            int groupsShown);

private:
    bool filled_ = false;
    HistoryList history_;
    Json fields_;
    std::string today_;
    int shown_ = 0;
    ArchivePage page_;
};

// Archive paging: 7 groups first, 14 more per click.
inline constexpr int kArchiveFirstGroups = 7;
inline constexpr int kArchiveMoreGroups = 14;

// The stored geometry of the main window ("cs:winstate:main"): outer position and inner size in
// logical pixels. None when it has no numeric x and y.
struct WindowGeometry {
    int x = 0;
    int y = 0;
    int w = 900;
    int h = 640;

    bool operator==(const WindowGeometry&) const = default;
};
inline constexpr const char* kMainGeometryKey = "cs:winstate:main";
inline constexpr int kMainDefaultWidth = 900;
inline constexpr int kMainDefaultHeight = 640;
inline constexpr int kMainMinWidth = 560;
inline constexpr int kMainMinHeight = 420;
std::optional<WindowGeometry> restoredGeometry(const Json& stored);
Json geometryJson(const WindowGeometry& geometry);
// Whether a restored window would show on one of these displays (given in physical pixels with
// their scale): its top band, where the header is, must lie on one. An empty list can't tell: yes.
struct DisplayArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    double scale = 1;
};
bool onSomeDisplay(const WindowGeometry& geometry, const std::vector<DisplayArea>& displays);
// Where a reset puts the window: 900 × 640 centred on a display of that size in logical pixels,
// counted from the desktop's origin.
WindowGeometry resetGeometry(double displayWidth, double displayHeight, double scale);

// The context menu's top left corner for a pointer position inside a window of that size.
struct MenuSpot {
    int left = 0;
    int top = 0;
    bool operator==(const MenuSpot&) const = default;
};
inline constexpr int kContextMenuWidth = 236;
MenuSpot contextMenuSpot(int pointerX, int pointerY, int windowWidth, int windowHeight);

} // namespace chronar
