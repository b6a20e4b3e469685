// Persistence of the ledger state (owner page only): the main entry and its backup in the local
// store, and the state file kept by the shell as a second copy. Works on JSON texts and values; the
// caller turns them into a ledger state and back.
#pragma once

#include "shell/command_surface.h"
#include "shell/local_store.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <string>

namespace chronar {

inline constexpr const char* kStateKey = "chronar.state.v1";
inline constexpr const char* kStateBackupKey = "chronar.state.v1.bak";
inline constexpr const char* kRecoveryTitle = "Chronar — obnova dat";

// One local entry: readable JSON, missing, or unusable (store failure or invalid JSON).
struct EntryRead {
    enum class Status { Ok, Absent, Corrupt };
    Status status = Status::Absent;
    Json value;
};
EntryRead readEntry(LocalStore& store, const std::string& key);

struct LoadOutcome {
    std::optional<Json> state;
    std::optional<std::string> recovered; // "file" or "backup"
    bool corrupted = false;               // the main entry existed but could not be used

    bool operator==(const LoadOutcome&) const = default;
};

// The state from the state file, or nullopt for anything else (no shell, a failed read, no file,
// an empty text, invalid JSON, or a value that is null, false, 0 or an empty text).
QCoro::Task<std::optional<Json>> readStateFileState(CommandSurface* shell);

// Main entry, else the state file, else the backup. `shell` is null outside the native shell.
QCoro::Task<LoadOutcome> loadLedger(LocalStore& store, CommandSurface* shell);

// Writes the main entry (moving the previous distinct, valid main entry to the backup first) and
// starts the state file write without waiting for it. Failures are silent; the next save retries.
void saveLedger(LocalStore& store, CommandSurface* shell, const std::string& jsonText);

// The recovery message for an outcome, or nullopt when there is nothing to report.
std::optional<std::string> recoveryMessage(const LoadOutcome& outcome);

// Hands the recovery notice (if any) to the shell's "show_error_dialog"; nothing outside the shell.
void recoveryNotice(CommandSurface* shell, const LoadOutcome& outcome);

} // namespace chronar
