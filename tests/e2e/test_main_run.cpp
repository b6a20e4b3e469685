// Whole program: the panel's "⤢" shows the main window with the idle card and the request lists;
// "Ponechat" resolves the idle time, a share slider dragged with the pointer moves time between
// requests without changing the total, and the window comes back where it was left after a restart.
// Driven through the accessibility tree and the pointer.
#include "desktop_steps.h"
#include "ledger/format.h"
#include "ledger/ledger_json.h"
#include "ledger/persistence.h"
#include "ledger/settings.h"
#include "shell/local_store.h"
#include "support/atspi.h"
#include "support/chronar_process.h"
#include "support/qt_wait.h"
#include "support/requests.h"
#include "support/virtual_display.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using namespace chronar;

namespace {

QString qs(const char* text) {
    return QString::fromUtf8(text);
}

LedgerState savedState(const fs::path& dataDir) {
    return parseLedgerState(test::readFile(dataDir / "state.json"));
}

double openTotal(const LedgerState& state) {
    double total = 0;
    for (const Request& r : state.requests) {
        total += r.held;
    }
    return total;
}

const Request* byTno(const LedgerState& state, const std::string& tno) {
    for (const Request& r : state.requests) {
        if (r.tno == tno) {
            return &r;
        }
    }
    return nullptr;
}

// The main window's title: "Chronar" and the version (the strip is titled "Chronar" alone).
const QString kMainTitle = QStringLiteral("^Chronar [0-9]");

class MainRun : public testing::TestWithParam<const char*> {};

} // namespace

TEST_P(MainRun, TheMainWindowResolvesIdleTimeMovesSharesAndKeepsItsPlace) {
    if (!qEnvironmentVariableIsSet("CHRONAR_KEYRING_SESSION")) {
        GTEST_SKIP()
            << "runs inside tests/support/keyring_session.sh (a session bus for the accessibility tree)";
    }
    const QString theme = GetParam();
    test::VirtualDisplay display;
    ASSERT_TRUE(display.ready()) << display.error();
    ASSERT_TRUE(display.startClient("xcompmgr", {}));
    ASSERT_TRUE(test::Atspi::wake());
    test::Atspi atspi("Chronar");

    test::ChronarProcess chronar;
    chronar.useDisplay(display.name());
    chronar.useSessionBus(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"));
    chronar.env().insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    const fs::path dataDir = chronar.dataDir();
    fs::create_directories(dataDir);
    {
        LocalStore store(dataDir / kLocalStoreFileName);
        LedgerState state;
        const std::string yesterday = shiftDateKey(todayKey(), -1);
        state.requests = {
            test::request("124721", "active", 3600).named("Intranet", "Opravy formulářů").on(yesterday),
            test::request("124722", "active", 1800).named("E-shop", "Košík a platby").on(yesterday),
            test::request("124723", "paused", 900).named("Rezervace", "Storno s voucherem").on(yesterday)};
        HistoryEntry done;
        done.tno = "T124700";
        done.project = "Web";
        done.desc = "Nová patička";
        done.logged = 5400;
        done.completedDate = shiftDateKey(todayKey(), -2);
        state.history = HistoryList({done});
        ASSERT_TRUE(store.set(kStateKey, toJsonText(state)));
        // Idle after 9 s without input, so that the idle card comes up during the test.
        ASSERT_TRUE(
            store.set(kSettingsKey, Json{{"theme", theme.toStdString()}, {"idleThresholdMin", 0.15}}.dump()));
    }
    ASSERT_TRUE(chronar.start()) << chronar.log();

    // "⤢" in the panel shows the main window.
    ASSERT_TRUE(test::openPanel(display)) << "the panel did not open";
    ASSERT_TRUE(atspi.eventually([&] { return atspi.press(qs("Rozbalit aplikaci")); })) << atspi.dump();
    test::pointerAway(display);
    std::optional<QRect> main;
    ASSERT_TRUE(test::waitUntil([&] { return (main = test::visibleWindow(display, kMainTitle)).has_value(); },
                                10000));
    EXPECT_EQ(main->size(), QSize(900, 640)) << "the default size";
    ASSERT_TRUE(atspi.eventually([&] { return atspi.find(qs("2 aktivní · 1 pozastavené")); }))
        << atspi.dump();

    // No input for a while: the idle card comes up.
    ASSERT_TRUE(atspi.eventually([&] { return atspi.find(qs("Ponechat")); }, 30000)) << atspi.dump();
    test::saveShot(display, *main, "main-window-cards-" + theme);
    // Input again ends the idle run, which is booked on today and saved with the next save.
    display.run("xdotool", {"mousemove", "960", "990"});
    ASSERT_TRUE(test::waitUntil([&] { return !savedState(dataDir).idleDays.empty(); }, 15000))
        << "the idle run was never booked";
    // "Ponechat" keeps all the time and drops the bookings; the card goes. (Input first, so that no
    // new idle run is in progress.)
    display.run("xdotool", {"mousemove", "960", "980"});
    test::waitUntil([] { return false; }, 1500);
    ASSERT_TRUE(atspi.press(qs("Ponechat")));
    ASSERT_TRUE(test::waitUntil([&] { return !atspi.find(qs("Ponechat")); }, 3000)) << "the idle card stayed";
    ASSERT_TRUE(test::waitUntil([&] { return savedState(dataDir).idleDays.empty(); }, 15000))
        << "the saved state kept the idle bookings";
    test::saveShot(display, *main, "main-window-" + theme);

    // A share slider dragged with the pointer: T124723 (paused, 900 s) takes a larger share.
    const LedgerState beforeDrag = savedState(dataDir);
    const auto slider = atspi.extents(qs("Podíl: T124723"));
    ASSERT_TRUE(slider.has_value()) << atspi.dump();
    const double share = byTno(beforeDrag, "T124723")->held / openTotal(beforeDrag);
    const int thumbX = slider->left() + 7 + static_cast<int>(share * (slider->width() - 14));
    const int y = slider->center().y();
    display.run("xdotool", {"mousemove", QString::number(thumbX), QString::number(y)});
    display.run("xdotool", {"mousedown", "1"});
    for (int step = 1; step <= 5; ++step) {
        display.run("xdotool", {"mousemove", QString::number(thumbX + step * 8), QString::number(y)});
        test::waitUntil([] { return false; }, 60);
    }
    display.run("xdotool", {"mouseup", "1"});
    ASSERT_TRUE(test::waitUntil(
        [&] {
            const LedgerState state = savedState(dataDir);
            const Request* r = byTno(state, "T124723");
            return r && r->held / openTotal(state) > share + 0.1;
        },
        5000))
        << "the saved shares did not change";
    {
        const LedgerState afterDrag = savedState(dataDir);
        // The two active requests go on collecting; a drag itself neither adds nor takes time.
        EXPECT_GE(openTotal(afterDrag), openTotal(beforeDrag) - 1e-6);
        EXPECT_LE(openTotal(afterDrag), openTotal(beforeDrag) + 15);
    }

    // The wheel turned over another row's share slider (the dragged one has the focus) scrolls the
    // list and moves no time: the paused request keeps what it holds.
    const auto otherSlider = atspi.valueExtents(qs("Podíl: T124721"));
    ASSERT_TRUE(otherSlider.has_value()) << atspi.dump();
    const double pausedHeld = byTno(savedState(dataDir), "T124723")->held;
    display.run("xdotool", {"mousemove", QString::number(otherSlider->center().x()),
                            QString::number(otherSlider->center().y())});
    for (const char* button : {"4", "4", "4", "5", "5", "5", "5", "5", "5"}) {
        display.run("xdotool", {"click", button});
    }
    // A change of the shares is saved 400 ms after it.
    test::waitUntil([] { return false; }, 2000);
    EXPECT_EQ(byTno(savedState(dataDir), "T124723")->held, pausedHeld) << "the wheel moved time";

    // The menu's scheme entry answers that the installation takes care of it.
    ASSERT_TRUE(atspi.press(qs("Více"))) << atspi.dump();
    ASSERT_TRUE(atspi.eventually([&] { return atspi.press(qs("Zaregistrovat chronar://")); }))
        << atspi.dump();
    EXPECT_TRUE(atspi.eventually([&] {
        return atspi.find(qs("Na tomto systému řeší schéma instalace aplikace."));
    })) << atspi.dump();

    // The send dialog inside the window.
    ASSERT_TRUE(atspi.press(qs("Odeslat čas")));
    ASSERT_TRUE(atspi.eventually([&] { return atspi.find(qs("Odeslat zalogovaný čas")); }));
    test::waitUntil([] { return false; }, 300);
    test::saveShot(display, *main, "main-window-send-" + theme);
    ASSERT_TRUE(atspi.press(qs("Zrušit")));

    // Moved and resized, then the program quits and starts again: the window comes back there.
    const QString id = test::windowId(display, kMainTitle);
    ASSERT_FALSE(id.isEmpty());
    display.run("xdotool", {"windowmove", id, "200", "150"});
    display.run("xdotool", {"windowsize", id, "1000", "700"});
    ASSERT_TRUE(test::waitUntil(
        [&] {
            main = test::visibleWindow(display, kMainTitle);
            return main && *main == QRect(200, 150, 1000, 700);
        },
        5000));
    test::waitUntil([] { return false; }, 800);
    ASSERT_TRUE(chronar.stop());

    ASSERT_TRUE(chronar.start()) << chronar.log();
    ASSERT_TRUE(test::openPanel(display)) << chronar.log();
    ASSERT_TRUE(atspi.eventually([&] { return atspi.press(qs("Rozbalit aplikaci")); }));
    test::pointerAway(display);
    ASSERT_TRUE(test::waitUntil(
        [&] {
            main = test::visibleWindow(display, kMainTitle);
            return main && *main == QRect(200, 150, 1000, 700);
        },
        10000))
        << "the main window is at " << (main ? main->x() : -1) << "," << (main ? main->y() : -1) << " "
        << (main ? main->width() : -1) << "x" << (main ? main->height() : -1);
    EXPECT_TRUE(chronar.stop());
}

INSTANTIATE_TEST_SUITE_P(Themes, MainRun, testing::Values("dark", "light"));
