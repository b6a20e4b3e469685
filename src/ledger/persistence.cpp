#include "ledger/persistence.h"

namespace chronar {

namespace {

std::optional<Json> parse(const std::string& text) {
    Json value = Json::parse(text, nullptr, false);
    if (value.is_discarded()) {
        return std::nullopt;
    }
    return value;
}

// The values a stored state is taken to be absent for: null, false, 0 and the empty text.
bool isNothing(const Json& v) {
    return v.is_null() || (v.is_boolean() && !v.get<bool>()) || (v.is_number() && v.get<double>() == 0) ||
           (v.is_string() && v.get_ref<const std::string&>().empty());
}

std::optional<Json> stateOf(const Json& value) {
    return value.is_null() ? std::nullopt : std::optional<Json>(value);
}

} // namespace

EntryRead readEntry(LocalStore& store, const std::string& key) {
    const auto read = store.get(key);
    switch (read.status) {
    case StoreRead::Status::Failed:
        return {EntryRead::Status::Corrupt, nullptr};
    case StoreRead::Status::Absent:
        return {EntryRead::Status::Absent, nullptr};
    case StoreRead::Status::Ok:
        break;
    }
    if (auto value = parse(read.value)) {
        return {EntryRead::Status::Ok, std::move(*value)};
    }
    return {EntryRead::Status::Corrupt, nullptr};
}

QCoro::Task<std::optional<Json>> readStateFileState(CommandSurface* shell) {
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
    auto value = parse(answer.get<std::string>());
    if (!value || isNothing(*value)) {
        co_return std::nullopt;
    }
    co_return value;
}

QCoro::Task<LoadOutcome> loadLedger(LocalStore& store, CommandSurface* shell) {
    const auto main = readEntry(store, kStateKey);
    if (main.status == EntryRead::Status::Ok) {
        co_return LoadOutcome{stateOf(main.value), std::nullopt, false};
    }
    const bool corrupted = main.status == EntryRead::Status::Corrupt;
    if (auto fromFile = co_await readStateFileState(shell)) {
        co_return LoadOutcome{std::move(fromFile), "file", corrupted};
    }
    const auto backup = readEntry(store, kStateBackupKey);
    if (backup.status == EntryRead::Status::Ok) {
        co_return LoadOutcome{stateOf(backup.value), "backup", corrupted};
    }
    co_return LoadOutcome{std::nullopt, std::nullopt, corrupted};
}

void saveLedger(LocalStore& store, CommandSurface* shell, const std::string& jsonText) {
    // A store failure skips the rest of the local writes; the file still gets its copy.
    const auto current = store.get(kStateKey);
    if (current.status != StoreRead::Status::Failed) {
        bool ok = true;
        // The backup only ever receives a valid state that differs from the new one, so a damaged
        // main entry never overwrites it.
        if (current.ok() && current.value != jsonText && Json::accept(current.value)) {
            ok = store.set(kStateBackupKey, current.value);
        }
        if (ok) {
            store.set(kStateKey, jsonText);
        }
    }
    if (shell) {
        invokeIgnoringFailure(shell, "state_file_write", Json{{"json", jsonText}});
    }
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
