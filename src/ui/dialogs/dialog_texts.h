// Every text the send dialog, the finish dialog and the day calendar show.
#pragma once

#include <array>

namespace chronar::dialog_text {

// Shared by the send and finish dialogs.
inline constexpr const char* kSendContinue = "Odeslat & Pokračovat";
inline constexpr const char* kSendArchive = "Odeslat & Archivovat";
inline constexpr const char* kSending = "Odesílám…";
inline constexpr const char* kCancel = "Zrušit";
inline constexpr const char* kReset = "Vynulovat";
inline constexpr const char* kSendFailed = "Odeslání selhalo.";
inline constexpr const char* kDaysSuffix = " dní";
inline constexpr const char* kDaysTip = "Rozložení do dní";

// The send dialog.
inline constexpr const char* kSendTitle = "Odeslat zalogovaný čas";
inline constexpr const char* kToSend = "k odeslání ";
inline constexpr const char* kToDiscard = "zahodí se ";
inline constexpr const char* kIncludeAll = "Zahrnout vše";
inline constexpr const char* kHeldPrefix = "celkem ";
inline constexpr const char* kRowDiscard = "zahodí ";
inline constexpr const char* kFooterSend = "Odešle se ";
inline constexpr const char* kFooterDot = " · ";
inline constexpr const char* kFooterRequests = " požadavků";
// Names for screen readers of a row's controls, followed by ": " and the ticket number.
inline constexpr const char* kIncludeName = "Zahrnout";
inline constexpr const char* kAmountName = "Částka k odeslání";

// The finish dialog.
inline constexpr const char* kFinishTitle = "Odeslat čas a uzavřít";
inline constexpr const char* kSendToRequest = "Odeslat na požadavek";
inline constexpr const char* kNotLogged = "nezalog. ";
inline constexpr const char* kSendOnly = "Odeslat";
inline constexpr const char* kArchiveNoTime = "Archivovat bez času";

// The day calendar.
inline constexpr const char* kSpreadCaption = "Rozložit do dní";
inline constexpr const char* kEqualize = "Rovnoměrně";
inline constexpr const char* kPreviousMonth = "‹";
inline constexpr const char* kNextMonth = "›";
inline constexpr const char* kPreviousMonthTip = "Předchozí měsíc";
inline constexpr const char* kNextMonthTip = "Další měsíc";
// Added to the name of a day that counts, for screen readers.
inline constexpr const char* kActiveDay = " · aktivní";
inline constexpr const char* kLegend = "klik přepíná · kolečko mění poměr";
inline constexpr const char* kDone = "Hotovo";
inline constexpr const char* kKeepOneDay = "Musí zůstat aspoň jeden den";
inline constexpr const char* kOverCap = "Některý den přesahuje 8 h — přidej další den";
inline constexpr const char* kMostPrefix = "Nejvíce ";
inline constexpr const char* kMostSuffix = " za den";
// The day totals editor.
inline constexpr const char* kEditorHint = "uprav nebo smaž čas u jednotlivých dní";
inline constexpr const char* kDeleteDayTip = "Smazat tento den";
inline constexpr const char* kNoDays = "Žádné dny — vše smazáno.";
inline constexpr const char* kConfirm = "Potvrdit";

inline constexpr std::array<const char*, 12> kMonths = {"leden",  "únor",   "březen",   "duben",
                                                        "květen", "červen", "červenec", "srpen",
                                                        "září",   "říjen",  "listopad", "prosinec"};
inline constexpr std::array<const char*, 7> kWeekdays = {"Po", "Út", "St", "Čt", "Pá", "So", "Ne"};

} // namespace chronar::dialog_text
