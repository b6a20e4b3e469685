// Persistence of the ledger state (owner page only): the main entry and its backup in the local
// store, and the state file kept by the shell as a second copy. Works on JSON texts and values; the
// caller turns them into a ledger state and back.
//
// A copy is good only when it parses as a ledger state (ledgerStateProblem), not merely as JSON;
// anything else counts as damaged. The store records beside the main entry and the backup when each
// was saved, and the state file has its modification time, so that a copy left behind while the
// other kept being saved (a store whose writes failed) never wins over the newer one.
#pragma once

#include "shell/command_surface.h"
#include "shell/local_store.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <string>

namespace chronar {

inline constexpr const char* kStateKey = "chronar.state.v1";
inline constexpr const char* kStateBackupKey = "chronar.state.v1.bak";
// When the main entry and the backup were saved: epoch milliseconds of the system clock, in decimal.
inline constexpr const char* kStateSavedAtKey = "chronar.state.v1.savedAt";
inline constexpr const char* kStateBackupSavedAtKey = "chronar.state.v1.bak.savedAt";
// Where a main entry that could not be read at start is kept once the store can be read again, so
// that the first saves of that run don't overwrite it (and then the backup) unseen.
inline constexpr const char* kStateUnreadKey = "chronar.state.v1.unread";
// How long the start waits for a store that can't be read (another program holding it locked)
// before it goes on without the main entry.
inline constexpr int kUnreadableStoreWaitMs = 5000;
inline constexpr const char* kRecoveryTitle = "Chronar — obnova dat";

// One local entry: a good ledger state, missing, unusable (invalid JSON, or JSON that is not a
// ledger state; `problem` says which), or not read at all (the store failed: locked, busy, no disk).
struct EntryRead {
    enum class Status { Ok, Absent, Corrupt, Unread };
    Status status = Status::Absent;
    Json value;
    std::string problem;
    std::string text;  // the stored text when Ok
    bool busy = false; // Unread because another connection holds the store: worth another try
};
EntryRead readEntry(LocalStore& store, const std::string& key);

// What the owner's saves remember from one to the next: a digest of the text last written, which
// the owner serialised from its own state and so knows to be a good state. When the main entry
// still holds that text, the next save keeps it as the backup without parsing it again (a ledger
// with a long history takes longer to parse than everything else a save does together).
// The store's version after that save (LocalStore::version) tells the next one whether the main
// entry can still hold it.
struct SaveMemory {
    // The load could not read the main entry: the first save that can read it keeps it aside.
    bool mainUnread = false;
    std::optional<std::size_t> written;
    std::size_t writtenSize = 0;
    std::optional<LocalStore::Version> storeVersion;
};

struct LoadOutcome {
    std::optional<Json> state;
    std::optional<std::string> recovered; // "file" or "backup"
    bool corrupted = false;               // the main entry existed but could not be used

    bool operator==(const LoadOutcome&) const = default;
};

// The problem that keeps a stored text from being loaded as a ledger state, or nullopt when it can be.
std::optional<std::string> storedStateProblem(const std::string& text);

// The main entry, unless the state file holds a different state saved after it; else the state
// file or the backup, whichever was saved later (the file when that is unknown). `shell` is null
// outside the native shell, where there is no file. A store that set its damaged file aside counts
// as a corrupted main entry.
// A store that another program holds locked or busy is tried again for kUnreadableStoreWaitMs; a main
// entry that still can't be read counts as lost for this run, and `memory` remembers it as unread.
// A main entry that loads is a good state: `memory`, when given, remembers it for the first save.
QCoro::Task<LoadOutcome> loadLedger(LocalStore& store, CommandSurface* shell, SaveMemory* memory = nullptr);

// Writes the main entry and its time (moving the previous distinct, good main entry and its time to
// the backup first, in the same transaction) and starts the state file write without waiting for it.
// A main entry the load could not read (SaveMemory::mainUnread) goes to kStateUnreadKey first.
// Failures are silent to the user (the store and the shell log them); the next save retries.
void saveLedger(LocalStore& store, CommandSurface* shell, std::string jsonText);

// saveLedger for a text serialised from a ledger state (toJsonText), remembering it in `memory`.
void saveLedger(LocalStore& store, CommandSurface* shell, std::string jsonText, SaveMemory& memory);

// The recovery message for an outcome, or nullopt when there is nothing to report.
std::optional<std::string> recoveryMessage(const LoadOutcome& outcome);

// Hands the recovery notice (if any) to the shell's "show_error_dialog"; nothing outside the shell.
void recoveryNotice(CommandSurface* shell, const LoadOutcome& outcome);

} // namespace chronar
