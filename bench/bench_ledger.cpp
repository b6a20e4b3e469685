// The ledger core under the load of a long-used ledger: 50 open requests of 30 days each and a
// history of up to 20,000 archived tickets.
#include "core/memory.h"
#include "ledger/distribution.h"
#include "ledger/format.h"
#include "ledger/ledger_json.h"
#include "ledger/persistence.h"
#include "shell/local_store.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

namespace {

using namespace chronar;

// Appending (rather than "literal" + std::string) keeps GCC 12's false -Wrestrict alarm away.
std::string numbered(const char* prefix, std::size_t n, const char* suffix = "") {
    std::string out = prefix;
    out += std::to_string(n);
    out += suffix;
    return out;
}

std::vector<DayWeight> thirtyDays() {
    std::vector<DayWeight> days;
    for (int d = 0; d < 30; ++d)
        days.push_back({shiftDateKey("2024-04-01", d), 1 + (d % 4) * 0.25});
    return days;
}

LedgerState bigLedger(std::size_t historySize) {
    LedgerState s;
    const auto days = thirtyDays();
    for (std::size_t i = 0; i < 50; ++i) {
        Request r = requestFromItem({numbered("T", 124000 + i), numbered("Projekt ", i % 7),
                                     numbered("Požadavek číslo ", i, " — údržba")},
                                    newRequestId(), "2024-04-01");
        r.days = days;
        r.held = 1234.5 + static_cast<double>(i) / 3;
        r.logged = 7200.0 * static_cast<double>(i);
        r.status = i % 3 == 0 ? "paused" : "active";
        r.task = "Podúkol";
        s.requests.push_back(std::move(r));
    }
    std::vector<HistoryEntry> history;
    history.reserve(historySize);
    for (std::size_t i = 0; i < historySize; ++i)
        history.push_back({numbered("T", 100000 + i), "Projekt", "Archivovaný požadavek",
                           3600.0 + static_cast<double>(i) / 7, "2024-03-15", std::nullopt});
    s.history = std::move(history);
    return s;
}

void BM_SpreadSeconds(benchmark::State& st) {
    const LedgerState s = bigLedger(0);
    for (auto _ : st) {
        auto next = spreadSeconds(s.requests, 1, "2024-04-30");
        benchmark::DoNotOptimize(next.data());
    }
}
BENCHMARK(BM_SpreadSeconds);

void BM_SpreadSecondsInPlace(benchmark::State& st) {
    std::vector<Request> requests = bigLedger(0).requests;
    for (auto _ : st) {
        requests = spreadSeconds(std::move(requests), 1, "2024-04-30");
        benchmark::DoNotOptimize(requests.data());
    }
}
BENCHMARK(BM_SpreadSecondsInPlace);

void BM_DistributeOverDays(benchmark::State& st) {
    const auto days = thirtyDays();
    // Enough that the heavier days fill and the excess takes further rounds.
    const double amount = st.range(0);
    for (auto _ : st) {
        auto totals = distributeOverDays(amount, days);
        benchmark::DoNotOptimize(totals);
    }
}
BENCHMARK(BM_DistributeOverDays)->Arg(100000)->Arg(800000);

void BM_SubtractSpread(benchmark::State& st) {
    const LedgerState s = bigLedger(0);
    for (auto _ : st) {
        auto next = subtractSpread(s.requests, 45000);
        benchmark::DoNotOptimize(next.data());
    }
}
BENCHMARK(BM_SubtractSpread);

void BM_WriteJson(benchmark::State& st) {
    const LedgerState s = bigLedger(static_cast<std::size_t>(st.range(0)));
    std::size_t bytes = 0;
    for (auto _ : st) {
        const std::string text = toJsonText(s);
        bytes += text.size();
        benchmark::DoNotOptimize(text.data());
    }
    st.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_WriteJson)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_ReadJson(benchmark::State& st) {
    const std::string text = toJsonText(bigLedger(static_cast<std::size_t>(st.range(0))));
    for (auto _ : st) {
        LedgerState s = parseLedgerState(text);
        benchmark::DoNotOptimize(s.requests.data());
    }
    st.SetBytesProcessed(static_cast<std::int64_t>(text.size() * st.iterations()));
}
BENCHMARK(BM_ReadJson)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

// One save of the owner as it runs every ten seconds while collecting: serialising the state,
// keeping the previous main entry as the backup and writing the main entry, into a real store on
// disk (the state file is written by the shell's worker and is not part of it). Argument 1: the
// owner remembers what it wrote last, as the running program does; 0: every save checks the
// previous main entry by parsing it.
void BM_Save(benchmark::State& st) {
    namespace fs = std::filesystem;
    const fs::path dir =
        fs::temp_directory_path() / ("chronar-bench-save-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    {
        LocalStore store(dir / "localstore.sqlite3");
        LedgerState s = bigLedger(static_cast<std::size_t>(st.range(0)));
        SaveMemory memory;
        const bool remember = st.range(1) != 0;
        saveLedger(store, nullptr, toJsonText(s), memory);
        for (auto _ : st) {
            s.requests[1].held += 1; // every save writes a state that differs from the last
            if (remember) {
                saveLedger(store, nullptr, toJsonText(s), memory);
            } else {
                saveLedger(store, nullptr, toJsonText(s));
            }
        }
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_Save)->Args({20000, 1})->Args({20000, 0})->Unit(benchmark::kMillisecond);

} // namespace

// The heap as the program sets it up.
int main(int argc, char** argv) {
    chronar::keepLargeBuffersInHeap();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
