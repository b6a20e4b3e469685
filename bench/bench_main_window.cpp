// Opening the main window: from making its view over a ledger of 50 requests to its first frame
// drawn, with no history and with 20,000 archived entries. The history must not make the window
// slow to open.
#include "page/page.h"
#include "ui/main/main_view.h"
#include "ui/view_context.h"
#include "ui/widgets/theme_apply.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

using namespace chronar;

namespace {

LedgerState ledger(int history) {
    LedgerState s;
    for (int i = 0; i < 50; ++i) {
        Request r;
        r.id = "req-" + std::to_string(i);
        r.tno = "T" + std::to_string(200000 + i);
        r.project = "Projekt " + std::to_string(i % 12);
        r.desc = "Požadavek číslo " + std::to_string(i);
        r.held = 600 + 37.0 * i;
        r.status = i % 5 == 0 ? "active" : "paused";
        r.days = {{"2026-12-15", 1}};
        s.requests.push_back(std::move(r));
    }
    std::vector<HistoryEntry> entries;
    for (int i = 0; i < history; ++i) {
        char date[11];
        std::snprintf(date, sizeof date, "2026-%02d-%02d", 1 + (i / 28) % 12, 1 + i % 28);
        entries.push_back({"T" + std::to_string(100000 + i), "Projekt " + std::to_string(i % 40),
                           "Hotový požadavek " + std::to_string(i), 900.0 + i % 3600, date, std::nullopt});
    }
    s.history = HistoryList(std::move(entries));
    return s;
}

void settle() {
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

void BM_OpenMainWindow(benchmark::State& state) {
    // A page outside the shell, holding the ledger as the main window's mirror would.
    Page page("main", PageEnv{});
    page.start();
    settle();
    page.ledger().publish(ledger(static_cast<int>(state.range(0))));
    settle();
    QImage frame(900, 640, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        ViewContext context = makeViewContext(page);
        auto view = std::make_unique<MainView>(context);
        applyTheme(view.get(), "dark");
        view->resize(900, 640);
        // The first frame: layout, then every widget drawn.
        view->render(&frame);
        benchmark::DoNotOptimize(frame.bits());
        state.PauseTiming();
        view.reset();
        settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenMainWindow)->Arg(0)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
