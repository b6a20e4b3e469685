/*
 * Checks the tray's menu, its icon and what its items do, with a fake in place of the real
 * windows. An item takes effect in one of three ways: calls on windows, which the fake records; an
 * event on the bus, which the fixture collects; or the end of the event loop. Most tests hand an
 * item's name straight to the handler, while others trigger the menu action to show that the two
 * are connected. Events are looked at after the bus has been drained.
 */
#include "shell/tray.h"
#include "support/fake_window_ops.h"
#include "support/qt_wait.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QSystemTrayIcon>

#include <gtest/gtest.h>

using namespace chronar;
using test::FakeWindowOps;

namespace {

struct Heard {
    std::string name;
    Json payload;
};

class TrayTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"cs:action", "cs:reset-positions"}) {
            // The name is captured as a pointer, which stays valid after the loop because it
            // points to a string literal.
            subscriptions.push_back(bus.listen(name, [this, name](const Payload& p) {
                heard.push_back({name, p->json()});
            }));
        }
        for (const char* label : {"strip", "hotspot", "panel", "alert", "main", "settings"}) {
            // Naming a label is enough to add a window in its default state; a test changes it
            // from there.
            ops.windows[label];
        }
    }

    EventBus bus;
    FakeWindowOps ops;
    std::vector<EventBus::Subscription> subscriptions;
    std::vector<Heard> heard;
};

} // namespace

TEST_F(TrayTest, MenuIconAndTooltip) {
    Tray tray(&ops, bus);
    std::vector<std::pair<std::string, std::string>> items;
    for (QAction* action : tray.menu().actions()) {
        EXPECT_TRUE(action->isEnabled());
        EXPECT_TRUE(action->shortcut().isEmpty());
        // A separator is listed as "-", so its place in the menu is compared along with the items.
        items.emplace_back(action->isSeparator() ? "-" : action->objectName().toStdString(),
                           action->text().toStdString());
    }
    EXPECT_EQ(items, (std::vector<std::pair<std::string, std::string>>{
                         {"open", "Otevřít aplikaci"},
                         {"toggle_pause", "Pauza / Pokračovat"},
                         {"reset_positions", "Reset pozic oken"},
                         {"reassert_topmost", "Vrátit lišty navrch (always-on-top)"},
                         {"settings", "Nastavení"},
                         {"-", ""},
                         {"quit", "Konec"},
                     }));
    EXPECT_EQ(tray.icon().toolTip(), "Chronar");
    // The addresses are compared: the icon must open this very menu and not one with equal items.
    EXPECT_EQ(tray.icon().contextMenu(), &tray.menu());

    const QIcon icon = trayIcon();
    const QList<QSize> sizes = icon.availableSizes();
    EXPECT_TRUE(sizes.contains(QSize(64, 64)));
    EXPECT_TRUE(sizes.contains(QSize(128, 128)));
    const QImage image = icon.pixmap(QSize(64, 64)).toImage();
    // The size is checked first because the pixel positions below count on an image of exactly 64
    // by 64.
    EXPECT_EQ(image.size(), QSize(64, 64));
    EXPECT_TRUE(image.hasAlphaChannel());
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << "transparent background";
    // Amber: the drawn pixels are strongly red and green, little blue.
    const QRgb ring = image.pixel(32, 59); // the bottom of the face
    // The colour is held to bounds rather than exact values, which leaves room for small
    // differences in how the edge is drawn.
    EXPECT_GT(qAlpha(ring), 200);
    EXPECT_GT(qRed(ring), 200);
    EXPECT_GT(qGreen(ring), 120);
    EXPECT_LT(qBlue(ring), 100);
}

TEST_F(TrayTest, ItemsActOnWindowsAndEvents) {
    ops.windows["main"].minimized = true;
    handleTrayItem("open", &ops, bus);
    // callsOn lists the calls on one window without its label, while the complete list in
    // ops.calls puts the label in front.
    EXPECT_EQ(ops.callsOn("main"), (std::vector<std::string>{"show", "unminimize", "focus"}));
    EXPECT_FALSE(ops.at("main").minimized);
    EXPECT_TRUE(ops.at("main").focused);

    // The record is emptied before the next item, so a comparison covers that item's calls alone.
    ops.calls.clear();
    handleTrayItem("settings", &ops, bus);
    EXPECT_EQ(ops.calls,
              (std::vector<std::string>{"settings show", "settings unminimize", "settings focus"}));

    ops.calls.clear();
    handleTrayItem("reassert_topmost", &ops, bus);
    // Topmost is switched off before it is switched on, so the second call is a change even for a
    // window that was already on top. The main and settings windows exist here too but are left
    // alone.
    EXPECT_EQ(ops.calls,
              (std::vector<std::string>{"strip top off", "strip top on", "hotspot top off", "hotspot top on",
                                        "panel top off", "panel top on", "alert top off", "alert top on"}));

    ops.calls.clear();
    handleTrayItem("toggle_pause", &ops, bus);
    handleTrayItem("toggle_pause", &ops, bus);
    handleTrayItem("reset_positions", &ops, bus);
    handleTrayItem("no_such_item", &ops, bus);
    bus.drain();
    // Four items were handled but three events are expected, because the unknown name is ignored
    // without an event or an error.
    ASSERT_EQ(heard.size(), 3u) << "each pause item is one toggle";
    const Json toggle = {{"name", "togglePause"}, {"args", Json::object()}};
    EXPECT_EQ(heard[0].name, "cs:action");
    EXPECT_EQ(heard[0].payload, toggle);
    // Comparing the text as well pins down the order of the keys, name before args.
    EXPECT_EQ(heard[0].payload.dump(), R"({"name":"togglePause","args":{}})");
    EXPECT_EQ(heard[1].payload, toggle);
    EXPECT_EQ(heard[2].name, "cs:reset-positions");
    EXPECT_TRUE(heard[2].payload.is_null());
    // Pausing and resetting go out as events alone; the handler itself moves no window for them.
    EXPECT_TRUE(ops.calls.empty());
}

TEST_F(TrayTest, ItemsWithoutTheirWindowDoNothing) {
    ops.windows.clear();
    EXPECT_NO_THROW(handleTrayItem("open", &ops, bus));
    EXPECT_NO_THROW(handleTrayItem("settings", &ops, bus));
    EXPECT_NO_THROW(handleTrayItem("reassert_topmost", &ops, bus));
    // The handler must also cope with having no window operations at all, not just with an empty
    // set of windows.
    EXPECT_NO_THROW(handleTrayItem("open", nullptr, bus));
    EXPECT_TRUE(ops.calls.empty());
}

TEST_F(TrayTest, ChosenMenuItemsReachTheHandler) {
    Tray tray(&ops, bus);
    for (QAction* action : tray.menu().actions()) {
        if (action->objectName() == "toggle_pause" || action->objectName() == "open") {
            action->trigger();
        }
    }
    bus.drain();
    // Two items were triggered, but opening sends no event; its effect is the visible main window
    // checked below.
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].payload["name"], "togglePause");
    EXPECT_TRUE(ops.at("main").visible);
}

TEST_F(TrayTest, QuitEndsTheEventLoopWithZero) {
    Tray tray(&ops, bus);
    QAction* quit = nullptr;
    for (QAction* action : tray.menu().actions()) {
        if (action->objectName() == "quit") {
            quit = action;
        }
    }
    // The loop above leaves the pointer null if the menu has no such item, so the test must stop
    // here before using it.
    ASSERT_NE(quit, nullptr);
    // The item is triggered from inside a running event loop, because a quit has no effect before
    // the loop has started.
    EXPECT_EQ(test::runUntilQuit([quit] { quit->trigger(); }), 0);
}
