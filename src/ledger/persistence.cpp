#include "ledger/persistence.h"

#include "core/json.h"
#include "core/log.h"
#include "ledger/ledger_json.h"

#include <QCoro/QCoroTimer>

#include <charconv>
#include <chrono>

namespace chronar {

namespace {

// Epoch milliseconds of the system clock: what a file's modification time is compared with, so not
// the ledger's (fakeable) clock.
std::int64_t systemNowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// A saved-at entry: decimal epoch milliseconds; anything else is unknown.
std::optional<std::int64_t> savedAtOf(LocalStore& store, const std::string& key) {
    const auto read = store.get(key);
    if (!read.ok()) {
        return std::nullopt;
    }
    std::int64_t ms = 0;
    const char* end = read.value.data() + read.value.size();
    const auto [ptr, ec] = std::from_chars(read.value.data(), end, ms);
    if (ec != std::errc() || ptr != end) {
        return std::nullopt;
    }
    return ms;
}

QCoro::Task<std::optional<std::int64_t>> fileSavedAt(CommandSurface* shell) {
    try {
        const Json answer = co_await shell->invoke("state_file_saved_at", Json::object());
        co_return jsonInteger(answer);
    } catch (...) {
        co_return std::nullopt;
    }
}

// Whether the copy saved at `candidate` is known to be newer than the one saved at `current`.
bool newer(const std::optional<std::int64_t>& candidate, const std::optional<std::int64_t>& current) {
    return candidate && current && *candidate > *current;
}

std::optional<Json> stateOf(const std::string& text, std::string* problem) {
    Json value = Json::parse(text, nullptr, false);
    if (value.is_discarded()) {
        *problem = "not JSON";
        return std::nullopt;
    }
    if (auto shape = ledgerStateProblem(value)) {
        *problem = std::move(*shape);
        return std::nullopt;
    }
    return value;
}

} // namespace

std::optional<std::string> storedStateProblem(const std::string& text) {
    std::string problem;
    if (stateOf(text, &problem)) {
        return std::nullopt;
    }
    return problem;
}

EntryRead readEntry(LocalStore& store, const std::string& key) {
    const auto read = store.get(key);
    switch (read.status) {
    case StoreRead::Status::Failed:
        return {EntryRead::Status::Unread, nullptr, "the local store can't be read", {}, read.busy};
    case StoreRead::Status::Absent:
        return {EntryRead::Status::Absent, nullptr, {}, {}};
    case StoreRead::Status::Ok:
        break;
    }
    std::string problem;
    if (auto value = stateOf(read.value, &problem)) {
        return {EntryRead::Status::Ok, std::move(*value), {}, read.value};
    }
    log::ui.warn("the stored ledger state {} is damaged: {}", key, problem);
    return {EntryRead::Status::Corrupt, nullptr, std::move(problem), {}};
}

namespace {

// The state file's text; nullopt outside the shell, for a failed read, no file or an empty file.
QCoro::Task<std::optional<std::string>> readStateFileText(CommandSurface* shell) {
    if (!shell) {
        co_return std::nullopt;
    }
    Json answer;
    try {
        answer = co_await shell->invoke("state_file_read", Json::object());
    } catch (...) {
        co_return std::nullopt;
    }
    if (!answer.is_string() || answer.get_ref<const std::string&>().empty()) {
        co_return std::nullopt;
    }
    co_return std::move(answer.get_ref<std::string&>());
}

// The state in the file's text, or nullopt for no text, invalid JSON or JSON that is not a ledger
// state (logged).
std::optional<Json> fileState(const std::optional<std::string>& text) {
    if (!text) {
        return std::nullopt;
    }
    std::string problem;
    auto value = stateOf(*text, &problem);
    if (!value) {
        log::ui.warn("the state file is damaged: {}", problem);
    }
    return value;
}

std::size_t digestOf(const std::string& text) {
    return std::hash<std::string_view>{}(text);
}

} // namespace

QCoro::Task<LoadOutcome> loadLedger(LocalStore& store, CommandSurface* shell, SaveMemory* memory) {
    auto main = readEntry(store, kStateKey);
    // Locked or busy (another program holds the file) is not damaged: wait for it a while.
    constexpr int kRetryMs = 250;
    for (int waited = 0;
         main.status == EntryRead::Status::Unread && main.busy && waited < kUnreadableStoreWaitMs;
         waited += kRetryMs) {
        co_await QCoro::sleepFor(std::chrono::milliseconds(kRetryMs));
        main = readEntry(store, kStateKey);
    }
    if (main.status == EntryRead::Status::Unread) {
        log::ui.warn("the local store can't be read: going on without its main entry, which is kept");
        if (memory) {
            memory->mainUnread = true;
        }
    }
    auto fileText = co_await readStateFileText(shell);
    if (main.status == EntryRead::Status::Ok) {
        if (memory) {
            memory->written = digestOf(main.text);
            memory->writtenSize = main.text.size();
        }
        // The file differs from the main entry when one of the two writes of the last saves failed;
        // the one saved later holds the time collected meanwhile. The same text (as nearly always)
        // is not parsed a second time.
        const bool sameText = fileText && *fileText == main.text;
        main.text = {};
        std::optional<Json> fromFile;
        if (!sameText) {
            fromFile = fileState(fileText);
        }
        fileText.reset();
        if (fromFile && *fromFile != main.value) {
            const auto mainAt = savedAtOf(store, kStateSavedAtKey);
            const auto fileAt = co_await fileSavedAt(shell);
            if (newer(fileAt, mainAt)) {
                log::ui.warn("the state file (saved at {}) is newer than the local store's copy (saved at "
                             "{}): loading the file",
                             *fileAt, *mainAt);
                co_return LoadOutcome{std::move(fromFile), "file", false};
            }
        }
        co_return LoadOutcome{std::move(main.value), std::nullopt, false};
    }
    auto fromFile = fileState(fileText);
    fileText.reset();
    // A store that was damaged and set aside lost its main entry: the copy existed but is gone.
    const bool corrupted = main.status == EntryRead::Status::Corrupt ||
                           main.status == EntryRead::Status::Unread || store.setAside().has_value();
    const auto backup = readEntry(store, kStateBackupKey);
    if (fromFile && backup.status == EntryRead::Status::Ok && *fromFile != backup.value) {
        const auto backupAt = savedAtOf(store, kStateBackupSavedAtKey);
        const auto fileAt = co_await fileSavedAt(shell);
        if (newer(backupAt, fileAt)) {
            co_return LoadOutcome{backup.value, "backup", corrupted};
        }
    }
    if (fromFile) {
        co_return LoadOutcome{std::move(fromFile), "file", corrupted};
    }
    if (backup.status == EntryRead::Status::Ok) {
        co_return LoadOutcome{backup.value, "backup", corrupted};
    }
    co_return LoadOutcome{std::nullopt, std::nullopt, corrupted};
}

namespace {

void save(LocalStore& store, CommandSurface* shell, std::string jsonText, SaveMemory* memory) {
    const std::size_t digest = digestOf(jsonText);
    // The main entry still holds the text this owner wrote last when nothing has written to it
    // since: then it is known to be a good state without being checked again.
    const bool mainIsOurs =
        memory && memory->written && memory->storeVersion && store.version(kStateKey) == memory->storeVersion;
    bool written = false;
    if (mainIsOurs && *memory->written == digest && memory->writtenSize == jsonText.size()) {
        // Nothing changed since the last save (a ledger at rest is still saved every 10 s).
        written = true;
    } else if (mainIsOurs) {
        // The main entry is the good state this owner wrote last, and differs from the new one: it
        // becomes the backup inside the store, in the save's transaction, and its megabytes never come
        // back into the process.
        std::vector<LocalStore::Change> changes;
        changes.emplace_back(kStateKey, std::move(jsonText));
        changes.emplace_back(kStateSavedAtKey, std::to_string(systemNowMs()));
        written =
            store.write({{kStateBackupKey, kStateKey}, {kStateBackupSavedAtKey, kStateSavedAtKey}}, changes);
        jsonText = std::move(*changes[0].second);
    } else if (auto current = store.get(kStateKey); current.ok() && current.value == jsonText) {
        // The store holds this text already, with the time it was written.
        written = true;
    } else if (current.status != StoreRead::Status::Failed) {
        // A store that can't be read skips the local writes (the backup can't be kept right); the
        // file still gets its copy.
        std::vector<LocalStore::Change> changes;
        if (memory && memory->mainUnread && current.ok()) {
            // The main entry this run could not read at its start: kept whole, never overwritten unseen.
            log::ui.warn("the main entry that could not be read at start is kept as {}", kStateUnreadKey);
            changes.emplace_back(kStateUnreadKey, current.value);
        }
        // The backup only ever receives a good state that differs from the new one, so a damaged
        // main entry never overwrites it. Its time goes with it.
        const auto good = [&] {
            return mainIsOurs || (memory && memory->written && *memory->written == digestOf(current.value)) ||
                   !storedStateProblem(current.value);
        };
        if (current.ok() && good()) {
            const auto at = savedAtOf(store, kStateSavedAtKey);
            changes.emplace_back(kStateBackupKey, std::move(current.value));
            changes.emplace_back(kStateBackupSavedAtKey,
                                 at ? std::optional<std::string>(std::to_string(*at)) : std::nullopt);
        }
        const std::size_t mainAt = changes.size();
        changes.emplace_back(kStateKey, std::move(jsonText));
        changes.emplace_back(kStateSavedAtKey, std::to_string(systemNowMs()));
        written = store.write(changes);
        jsonText = std::move(*changes[mainAt].second);
    }
    if (memory) {
        if (written) {
            memory->mainUnread = false;
        }
        memory->written = written ? std::optional<std::size_t>(digest) : std::nullopt;
        memory->writtenSize = jsonText.size();
        memory->storeVersion = written ? store.version(kStateKey) : std::nullopt;
    }
    if (shell) {
        invokeIgnoringFailure(shell, "state_file_write", Json{{"json", std::move(jsonText)}});
    }
}

} // namespace

void saveLedger(LocalStore& store, CommandSurface* shell, std::string jsonText) {
    save(store, shell, std::move(jsonText), nullptr);
}

void saveLedger(LocalStore& store, CommandSurface* shell, std::string jsonText, SaveMemory& memory) {
    save(store, shell, std::move(jsonText), &memory);
}

std::optional<std::string> recoveryMessage(const LoadOutcome& outcome) {
    if (outcome.recovered) {
        const char* source = *outcome.recovered == "file" ? "souboru state.json" : "záložní kopie";
        return std::string("Uložená data se nepodařilo načíst z hlavního úložiště, ale Chronar je obnovil ze "
                           "zálohy (") +
               source + ").\n\nZkontroluj prosím, že seznam požadavků a naběhané časy sedí.";
    }
    if (outcome.corrupted) {
        return std::string(
            "Uložená data byla poškozena a nepodařilo se je obnovit ze žádné zálohy.\n\n"
            "Chronar začíná s prázdným seznamem. Rozdělaný čas z minulé relace už bohužel není "
            "k dispozici.");
    }
    return std::nullopt;
}

void recoveryNotice(CommandSurface* shell, const LoadOutcome& outcome) {
    if (!shell) {
        return;
    }
    if (auto message = recoveryMessage(outcome)) {
        invokeIgnoringFailure(shell, "show_error_dialog",
                              Json{{"title", kRecoveryTitle}, {"message", *message}});
    }
}

} // namespace chronar
