// Every text of the update banner and the update window.
#pragma once

namespace chronar::update_text {

inline constexpr const char* kBannerBefore = "Nová verze ";
inline constexpr const char* kVersionPrefix = "v";
inline constexpr const char* kBannerAfter = " je k dispozici";
inline constexpr const char* kApplyAndRestart = "Aktualizovat a restartovat";
inline constexpr const char* kApplying = "Aktualizuji…";
inline constexpr const char* kLater = "Později";
inline constexpr const char* kFailedPrefix = "Aktualizace selhala: ";

inline constexpr const char* kDialogTitle = "Nová verze k dispozici";
inline constexpr const char* kDialogBefore = "Je dostupná verze";
inline constexpr const char* kDialogAfter = ". Chceš ji nainstalovat a restartovat aplikaci?";
inline constexpr const char* kPostpone = "Odložit";
inline constexpr const char* kApply = "Aktualizovat";

// The log's texts.
inline constexpr const char* kLogCheckFailed = "Kontrola aktualizací selhala:";
inline constexpr const char* kLogApplyFailed = "Aktualizace selhala:";
inline constexpr const char* kLogRecheckFailed = "Opětovná kontrola aktualizace před stažením selhala:";

// Shown when the installed version can't be started in place of this one.
inline constexpr const char* kRestartFailed = "novou verzi se nepodařilo spustit";

} // namespace chronar::update_text
