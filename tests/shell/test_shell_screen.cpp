/*
 * Runs the shell through one whole life with real windows: start, placement, a command, the
 * activity reports, quit. The start hooks create the windows and run the setup step, and the later
 * checks look at what they left. The order matters, because the windows are gone once the event
 * loop has ended.
 */
#include "shell/app.h"
#include "shell/startup_placement.h"
#include "shell/window_commands.h"
#include "shell/window_set.h"
#include "support/qt_wait.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace chronar;
namespace fs = std::filesystem;

// The program's own hooks on a real window set: windows, setup step, tray, probe, then a quit.
TEST(ShellScreen, StartsWithTheOverlaysPlacedAndTheProbeReporting) {
    QTemporaryDir tmp;
    const fs::path root = tmp.path().toStdString();
    // No variable is set, so the configuration is the built-in one, and the data and log folders
    // lie in the temporary directory.
    Shell shell({Config::fromLookup([](const char*) { return std::nullopt; }),
                 [root] { return root / "data"; }, [root] { return root / "logs"; },
                 [](const std::string&) {}, false});
    std::vector<std::pair<std::string, Json>> reports;
    // Both listeners append to one list, so the order between the two events can be checked. They
    // are declared after the shell and the list, and are therefore destroyed before them.
    EventBus::Subscription idle = shell.bus().listen(
        "idle-secs", [&](const Payload& p) { reports.emplace_back("idle-secs", p->json()); });
    EventBus::Subscription away = shell.bus().listen(
        "away-secs", [&](const Payload& p) { reports.emplace_back("away-secs", p->json()); });

    StartHooks hooks;
    hooks.createWindows = [](Shell& s) { s.createWindowSet(); };
    hooks.setup = [](Shell& s) { s.runSetupStep(ActivitySources{}); };
    shell.start(hooks);

    ShellWindows* windows = shell.shellWindows();
    ASSERT_NE(windows, nullptr);
    EXPECT_EQ(shell.windowOps(), windows);
    ASSERT_NE(shell.autostart(), nullptr);
    for (const auto& config : shell.windows()) {
        EXPECT_EQ(windows->window(config.label)->isVisible(),
                  config.label == "strip" || config.label == "hotspot")
            << config.label;
    }
    ShellWindow* strip = windows->window("strip");
    EXPECT_TRUE(strip->windowFlags().testFlag(Qt::WindowTransparentForInput));
    // The offscreen screen is 800 logical pixels wide: each overlay is centred at its configured
    // width (strip 760, hotspot 120, panel 580).
    ASSERT_EQ(QGuiApplication::primaryScreen()->geometry().width(), 800);
    // The x positions are half of the width left over: (800 - 760) / 2 = 20, (800 - 120) / 2 = 340
    // and (800 - 580) / 2 = 110.
    EXPECT_EQ(strip->pos(), QPoint(20, 0));
    EXPECT_EQ(windows->window("hotspot")->pos(), QPoint(340, 0));
    EXPECT_EQ(windows->window("panel")->pos(), QPoint(110, 0));

    test::await(shell.commands().invoke("show_main"));
    EXPECT_TRUE(windows->window("main")->isVisible());

    // Nothing to read in this session: zeros, idle first, once a second.
    ASSERT_TRUE(test::waitUntil([&] { return reports.size() >= 2; }, 4000));
    EXPECT_EQ(reports[0], (std::pair<std::string, Json>{"idle-secs", 0}));
    EXPECT_EQ(reports[1], (std::pair<std::string, Json>{"away-secs", 0}));

    QObject guard;
    // The quit is queued now and runs once exec() has started the loop, since a quit before that
    // would have no loop to end.
    QTimer::singleShot(0, &guard, [&] { test::await(shell.commands().invoke("quit_app")); });
    // If the quit does not work, this ends the loop with 3, so the test fails on the exit code
    // instead of hanging.
    QTimer::singleShot(3000, &guard, [] { QCoreApplication::exit(3); });
    EXPECT_EQ(shell.exec(), 0);
    EXPECT_EQ(shell.shellWindows(), nullptr) << "the windows go when the event loop ends";
    EXPECT_EQ(test::await(shell.commands().invoke("show_main")), Json(nullptr))
        << "and the commands still answer";
}
