// Every text the main window, its cards and its request lists show.
#pragma once

namespace chronar::main_text {

// Header and menu.
inline constexpr const char* kProduct = "Chronar";
inline constexpr const char* kVersionPrefix = "v";
// The count texts carry their own spaces and dot, so a number goes directly before each: 3 active
// and 1 paused read "3 aktivní · 1 pozastavené". A space added at the place of use would be
// doubled.
inline constexpr const char* kActiveCount = " aktivní · ";
inline constexpr const char* kPausedCount = " pozastavené";
inline constexpr const char* kMenu = "⋮";
inline constexpr const char* kMenuTip = "Více";
inline constexpr const char* kHide = "✕";
inline constexpr const char* kHideTip = "Skrýt do lišty (aplikace běží dál)";
// The spaces belong to the dash, so the parts of a title join without further padding.
inline constexpr const char* kTitleDash = " — ";
inline constexpr const char* kRefreshNames = "Aktualizovat názvy z Brixu";
// The five minutes are plain text, tied to no constant here: if the period of the automatic
// refresh changes, this sentence has to be changed by hand.
inline constexpr const char* kRefreshNamesTip =
    "Obnoví informace o požadavcích z Brixu (projekt, požadavek, úkol). Automaticky probíhá každých 5 minut.";
inline constexpr const char* kSettings = "Nastavení";
inline constexpr const char* kSettingsTip = "Otevřít nastavení (displej, motiv, spouštění…)";
inline constexpr const char* kRegisterScheme = "Zaregistrovat chronar://";
inline constexpr const char* kRegisterSchemeTip =
    "Nasměrovat odkazy chronar:// na tuto aplikaci (přepíše stávající registraci — dev i produkční)";
// MainView shows this when the command fails with an exception other than UiError; a UiError
// brings its own message, which is shown instead. kOpenLogFailed is used the same way.
inline constexpr const char* kRegisterFailed = "Registrace se nezdařila.";
inline constexpr const char* kOpenLog = "Otevřít log";
inline constexpr const char* kOpenLogTip = "Otevřít soubor s logem aplikace (Chronar.log)";
inline constexpr const char* kOpenLogFailed = "Log se nepodařilo otevřít.";
inline constexpr const char* kSignOut = "Odhlásit se";
inline constexpr const char* kQuit = "Ukončit aplikaci";

// Summary row.
inline constexpr const char* kUnlogged = "Nezalogovaný čas";
inline constexpr const char* kAdd = "+ Přidat požadavek";
inline constexpr const char* kSend = "Odeslat čas";

// Cards.
inline constexpr const char* kPausedMark = "❚❚";
inline constexpr const char* kSnoozed = "upozornění odloženo · zbývá ";
inline constexpr const char* kSnooze = "odložit upozornění";
inline constexpr const char* kIdle = "Nečinnost ";
inline constexpr const char* kIdleHint = "bez myši a klávesnice";
inline constexpr const char* kIdleSlider = "odečíst";
// The minus sign U+2212, not the ASCII hyphen, so code that compares or parses the shown text must
// not expect '-'.
inline constexpr const char* kIdleSign = "−";
inline constexpr const char* kIdleApply = "Odečíst vše";
inline constexpr const char* kIdleKeep = "Ponechat";
inline constexpr const char* kAway = "Mimo PC ";
// Idle and away time run in opposite directions: idle time can be taken off the total, while away
// time was not counted and can be added. The verbs and signs of the two groups differ for that
// reason.
inline constexpr const char* kAwayHint = "zamčeno / odpojeno · čas se nezapočítal";
inline constexpr const char* kAwaySlider = "přidat";
inline constexpr const char* kAwaySign = "+";
inline constexpr const char* kAwayApply = "Přidat";
inline constexpr const char* kAwayDismiss = "Nezapočítat";
inline constexpr const char* kDaysTip = "Rozdělení po dnech — upravit nebo smazat";

// Day totals editors.
inline constexpr const char* kIdleEditorTitle = "Nečinnost po dnech";
inline constexpr const char* kAwayEditorTitle = "Mimo PC po dnech";

// Request lists.
inline constexpr const char* kActiveSection = "Aktivní · sbírá čas";
inline constexpr const char* kNoActive = "Žádné aktivní požadavky.";
inline constexpr const char* kPausedSection = "Pozastavené · čas se neloguje, lze odeslat";
inline constexpr const char* kArchiveSection = "Archiv požadavků";
inline constexpr const char* kNoHistory = "Zatím žádná historie.";
// The label promises one more month, while MainView's moreArchive action extends the archive by
// kArchiveMoreGroups; the wording and that step have to agree.
inline constexpr const char* kMoreHistory = "Zobrazit více · další měsíc";
inline constexpr const char* kOpenTip = "Otevřít požadavek v Brixu (prostřední tlačítko: zkopírovat odkaz)";
inline constexpr const char* kShareName = "Podíl";
inline constexpr const char* kCalendarTip = "Dny rozložení času (kalendář)";
inline constexpr const char* kEdit = "✎";
inline constexpr const char* kEditTip = "Upravit celkový čas";
inline constexpr const char* kResume = "▶";
inline constexpr const char* kResumeTip = "Spustit — vrátit mezi aktivní";
inline constexpr const char* kSoloTip = "Spustit jen tento — pozastavit všechny ostatní aktivní";
// The same glyphs as kPausedMark, but here they name an action and there a state, so either can
// change alone.
inline constexpr const char* kPause = "❚❚";
inline constexpr const char* kPauseTip = "Pozastavit — přestane sbírat čas";
inline constexpr const char* kDone = "Hotovo";
inline constexpr const char* kDoneTip = "Hotovo — odeslat a uzavřít požadavek";
inline constexpr const char* kTotal = "Celkový čas";
inline constexpr const char* kConfirmMark = "✓";
inline constexpr const char* kConfirmTip = "Potvrdit";
inline constexpr const char* kCancelMark = "✕";
inline constexpr const char* kCancelTip = "Zrušit";
inline constexpr const char* kRemove = "Odstranit z Chronaru";
// The two halves of one sentence, with the unsent time put between them. This half ends with a
// space and the other begins with a comma, so the time goes in without spaces of its own.
inline constexpr const char* kRemoveQuestion = "Zahodí se naložený čas ";
inline constexpr const char* kRemoveQuestionEnd = ", který ještě není odeslán do Brixu. Opravdu odstranit?";
inline constexpr const char* kRemoveCancel = "Zrušit";
inline constexpr const char* kRemoveConfirm = "Odstranit";
inline constexpr const char* kActivate = "Aktivovat";
inline constexpr const char* kActivateTip = "Aktivovat — vrátit mezi aktivní";
inline constexpr const char* kActivateSoloTip = "Aktivovat jen tento — pozastavit všechny ostatní aktivní";

} // namespace chronar::main_text
