// One second of the running program: the owner's tick (spread, publish, broadcast) and the
// adoption of the broadcast by the nine mirror windows. Its cost must not grow with the history.
#include "ledger/ledger_store.h"
#include "ledger/scheduler.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace chronar;

namespace {

// Timers never fire here: the benchmark drives the tick itself.
class IdleScheduler final : public Scheduler {
public:
    // Ids count up from 1 and the callback is dropped, so a store gets a distinct id for each
    // timer it asks for and nothing ever runs from it.
    Id after(int, std::function<void()>) override { return ++next_; }
    Id every(int, std::function<void()>) override { return ++next_; }
    void cancel(Id) override {}

private:
    Id next_ = 0;
};

// Even-numbered requests are active, so 50 requests give 25 for a tick to spread time over.
LedgerState ledger(int requests, int days, int history) {
    LedgerState s;
    for (int i = 0; i < requests; ++i) {
        Request r;
        r.id = "req-" + std::to_string(i);
        r.tno = "T" + std::to_string(100000 + i);
        r.project = "Projekt";
        r.desc = "Požadavek";
        r.held = 100.0 * i;
        r.status = i % 2 == 0 ? "active" : "paused";
        for (int d = 0; d < days; ++d) {
            char date[11];
            // Days wrap after 28, so the date exists in every month: d = 29 gives 2026-02-02. This
            // holds up to 336 days; the buffer fits ten characters and the terminator.
            std::snprintf(date, sizeof date, "2026-%02d-%02d", 1 + d / 28, 1 + d % 28);
            r.days.push_back({date, 1});
        }
        s.requests.push_back(std::move(r));
    }
    std::vector<HistoryEntry> entries;
    for (int i = 0; i < history; ++i) {
        entries.push_back(
            {"T" + std::to_string(i), "Projekt", "Požadavek", 3600, "2026-01-01", std::nullopt});
    }
    s.history = HistoryList(std::move(entries));
    return s;
}

// Delivering one posted event may post another, so a single pass might leave work queued.
void settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
    }
}

void BM_TickToNineMirrors(benchmark::State& st) {
    EventBus bus;
    IdleScheduler scheduler;
    // The loaders capture this by reference, and the stores hold pointers to the bus and
    // scheduler; all three are declared before the stores and so outlive them.
    const LedgerState seeded = ledger(50, 30, static_cast<int>(st.range(0)));
    auto makeEnv = [&] {
        LedgerStoreEnv env;
        env.bus = &bus;
        env.scheduler = &scheduler;
        env.load = [&seeded]() -> QCoro::Task<LoadedLedger> {
            LoadedLedger l;
            l.state = seeded;
            co_return l;
        };
        return env;
    };
    LedgerStore owner(makeEnv());
    owner.start(Role::Owner);
    std::vector<std::unique_ptr<LedgerStore>> mirrors;
    for (int i = 0; i < 9; ++i) {
        mirrors.push_back(std::make_unique<LedgerStore>(makeEnv()));
        mirrors.back()->start(Role::Mirror);
    }
    // Start-up work queued by the ten stores is delivered here, outside the timed loop.
    settle();
    for (auto _ : st) {
        // The dispatch alone would time the owner's part; settling inside the loop adds delivery
        // to the mirrors.
        owner.dispatch("tick");
        settle();
    }
    // Pointers are compared, not contents: a mirror holding an equal copy would fail.
    if (mirrors.back()->statePtr() != owner.statePtr()) {
        st.SkipWithError("mirrors did not adopt the owner's state");
    }
}
BENCHMARK(BM_TickToNineMirrors)->Arg(0)->Arg(20000);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
