// What the panel card shows, derived from a ledger state, the `appFields` list and the time: a
// plain value, compared with the last one so that the card changes only what differs.
#pragma once

#include "core/json.h"
#include "ledger/display.h"
#include "ledger/records.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace chronar {

namespace panel_text {
inline constexpr const char* kNotLogged = "nezalog.";
inline constexpr const char* kResume = "Pokračovat";
inline constexpr const char* kPause = "Pauza";
inline constexpr const char* kSnooze = "Odložit upozornění";
inline constexpr const char* kRemaining = "zbývá ";
inline constexpr const char* kAdd = "+";
inline constexpr const char* kAddTip = "Přidat požadavek";
inline constexpr const char* kSend = "Odeslat čas";
inline constexpr const char* kExpand = "⤢";
inline constexpr const char* kExpandTip = "Rozbalit aplikaci";
inline constexpr const char* kPinTip = "Přišpendlit — panel zůstane otevřený";
inline constexpr const char* kUnpinTip = "Odepnout — panel se zase skryje po odjetí myší";
inline constexpr const char* kOpenTip = "Otevřít požadavek v Brixu (prostřední tlačítko: zkopírovat odkaz)";
inline constexpr const char* kRowPause = "❚❚";
inline constexpr const char* kRowPauseTip = "Pozastavit";
inline constexpr const char* kRowResume = "▶";
inline constexpr const char* kRowResumeTip = "Spustit";
inline constexpr const char* kRowSoloTip = "Spustit jen tento — pozastavit všechny ostatní aktivní";
inline constexpr const char* kDone = "Hotovo";
inline constexpr const char* kDoneTip = "Hotovo — odeslat a uzavřít";
inline constexpr const char* kSignInTitle = "Nejsi přihlášen(a)";
inline constexpr const char* kSignInText =
    "Bez přihlášení přes Google se neloguje čas ani nejdou přidávat požadavky.";
inline constexpr const char* kSignInAction = "Přihlásit se";
inline constexpr const char* kSignInBusy = "Přihlašuji…";
inline constexpr const char* kSignInTip = "Otevře přihlášení přes Google v prohlížeči";
inline constexpr const char* kSchemeTitle = "Protokol chronar:// není zaregistrovaný";
inline constexpr const char* kSchemeText =
    "Bez něj nelze Chronar otevírat z jiných aplikací (např. z Brixa).";
inline constexpr const char* kSchemeAction = "Zaregistrovat";
inline constexpr const char* kSchemeBusy = "Registruji…";
inline constexpr const char* kSchemeTip =
    "Zapíše protokol do registru počítače — vyžádá si práva správce (UAC)";
inline constexpr const char* kSchemeFailed = "Registrace se nezdařila.";
} // namespace panel_text

// One open request (status not "historical"), in ledger order.
struct PanelRow {
    std::string id;
    std::string tno;
    long long colorIndex = 0; // position in the ledger's request list
    bool active = false;
    std::string mainField;   // the first display field; may be empty
    std::string otherFields; // the others, joined by " · "
    std::string held;        // clock format
    std::string share;       // "37%"
    bool operator==(const PanelRow&) const = default;
};

// A segment of the mini share bar, in per cent of its width.
struct ShareSegment {
    long long colorIndex = 0;
    double start = 0;
    double width = 0;
    bool active = false;
    bool operator==(const ShareSegment&) const = default;
};

struct PanelContent {
    StatusSummary status;
    std::string total; // the unlogged total, clock format
    std::vector<ShareSegment> shares;
    std::vector<PanelRow> rows;
    bool snoozeRow = false;               // while the status says paused
    std::optional<std::string> countdown; // "2:05" while a snooze runs
    std::string pauseLabel;               // "Pokračovat" or "Pauza"
    bool operator==(const PanelContent&) const = default;
};

PanelContent panelContent(const LedgerState& state, const Json& appFields, std::int64_t nowMs);

// Whether two contents differ only in what changes as time passes (the times, the shares, the
// countdown's text): then the card keeps its rows and its size.
bool sameLayout(const PanelContent& a, const PanelContent& b);

// round(held / total × 100), halves upward; 0 when the total is 0.
long long sharePercent(double held, double total);

} // namespace chronar
