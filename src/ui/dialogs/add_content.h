// What the add-request dialog shows, derived from the assignable lists, the ledger state, the
// `appFields` list, the search text and today's date key: a plain value, compared with the last
// one so that the dialog changes only what differs.
#pragma once

#include "core/json.h"
#include "ledger/records.h"
#include "server/backend.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace chronar {

namespace add_text {
inline constexpr const char* kTitle = "Přidat požadavek";
inline constexpr const char* kSubtitle = "přiřazené na tebe · z plánu a helpdesku";
inline constexpr const char* kChecking = "Ověřuji přihlášení…";
inline constexpr const char* kSignInTitle = "Nejsi přihlášen(a)";
inline constexpr const char* kSignInText = "Požadavky lze přidávat až po přihlášení přes Google.";
inline constexpr const char* kSignInAction = "Přihlásit se";
inline constexpr const char* kSignInBusy = "Přihlašuji…";
inline constexpr const char* kSignInTip = "Otevře přihlášení přes Google v prohlížeči";
inline constexpr const char* kSignInHint =
    "Po přihlášení se tu objeví požadavky přiřazené na tebe (z plánu a "
    "helpdesku) a půjde je aktivovat.";
inline constexpr const char* kNumberCaption = "Znám číslo";
inline constexpr const char* kNumberPlaceholder = "T123456";
inline constexpr const char* kNumberTip = "Můžeš vložit i celý text — číslo Txxxxx se z něj vytáhne";
inline constexpr const char* kLookup = "Přidat & aktivovat";
inline constexpr const char* kLookupBusy = "Načítám…";
inline constexpr const char* kLookupTip = "Načíst požadavek ze serveru a aktivovat";
inline constexpr const char* kSearchPlaceholder = "Hledat v přiřazených požadavcích — filtruje oba panely…";
inline constexpr const char* kSearchName = "Hledat";
inline constexpr const char* kClearSearch = "✕";
inline constexpr const char* kClearSearchTip = "Zrušit hledání";
inline constexpr const char* kLookupFailed = "Požadavek se nepodařilo načíst.";
inline constexpr const char* kPlan = "Plán";
inline constexpr const char* kPlanHint = "seskupeno dle dne";
inline constexpr const char* kHelpdesk = "Helpdesk";
inline constexpr const char* kHelpdeskHint = "na jedné hromadě · bez plánu na čas";
inline constexpr const char* kNoMatch = "Nic neodpovídá hledání";
inline constexpr const char* kNoPlan = "Žádné naplánované úkoly";
inline constexpr const char* kAllActivated = "Vše aktivováno";
// "{tno}" is replaced by the item's ticket number.
inline constexpr const char* kOpenTip = "Otevřít {tno} v Brixu (prostřední tlačítko: zkopírovat odkaz)";
inline constexpr const char* kResolvedTip = "Vyřešeno";
inline constexpr const char* kPauseTip = "Pozastavit";
inline constexpr const char* kResumeTip = "Spustit";
inline constexpr const char* kResumeSoloTip = "Spustit jen tento — pozastavit všechny ostatní aktivní";
inline constexpr const char* kActivate = "Aktivovat";
inline constexpr const char* kActivateTip = "Aktivovat — začne přijímat logovaný čas";
inline constexpr const char* kActivateSoloTip = "Aktivovat jen tento — pozastavit všechny ostatní aktivní";
inline constexpr const char* kEstimatePrefix = "≈";
inline constexpr const char* kResolvedColor = "#3ddc84";
} // namespace add_text

struct PriorityBadge {
    std::string label; // as written; the badge shows it in upper case
    std::string color; // "#e5484d"
    bool operator==(const PriorityBadge&) const = default;
};
// The badge of a helpdesk item's `priority`; a value outside the five known ones gets the badge of
// "none".
PriorityBadge priorityBadge(std::string_view priority);

enum class DayEmphasis { None, Near, Today };

// What the row of a listed item does.
enum class ItemAction {
    Activate, // "Aktivovat" with its solo part
    Pause,    // a plan item whose request runs
    Resume,   // a plan item whose request is paused: play with its solo part
};

struct AddItem {
    std::string tno;
    std::string project;
    std::string desc;
    std::vector<std::string> fields; // the display fields under `appFields`
    bool resolved = false;
    std::optional<PriorityBadge> badge; // helpdesk items
    std::optional<std::string> est;     // plan items
    ItemAction action = ItemAction::Activate;
    std::string requestId; // the ledger request that Pause and Resume act on
    bool operator==(const AddItem&) const = default;
};

struct PlanGroup {
    std::string date;
    std::string dateLabel;     // "St 14. 8."
    std::string relativeLabel; // "Dnes", "za 3 dny"
    DayEmphasis emphasis = DayEmphasis::None;
    std::vector<AddItem> items;
    bool operator==(const PlanGroup&) const = default;
};

struct AddContent {
    std::vector<PlanGroup> plan;
    std::vector<AddItem> helpdesk;
    std::size_t planCount = 0;
    std::size_t helpdeskCount = 0;
    std::string planEmpty;     // the text of an empty plan column
    std::string helpdeskEmpty; // the text of an empty helpdesk column
    bool operator==(const AddContent&) const = default;
};

// The search text trimmed and lower-cased (Unicode letters too).
std::string searchQuery(std::string_view search);

AddContent addContent(const AssignableLists& lists, const LedgerState& state, const Json& appFields,
                      std::string_view search, std::string_view today);

// The date the plan list scrolls to when it arrives, among the dates of all plan items: today when
// some item has it, else the latest date before today, else the earliest one. None without items.
std::optional<std::string> anchorDate(const std::vector<PlanItem>& plan, std::string_view today);

} // namespace chronar
