#include "shell/window_commands.h"
#include "shell/window_set.h"
#include "support/qt_wait.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

using namespace chronar;

// Two displays, the second right of the primary at scale 2 (tests/shell/two_displays.json): the
// conversions have an origin other than (0, 0) and a scale other than 1.
TEST(ShellWindowsTwoDisplays, PhysicalPixelsOnADisplayRightOfThePrimary) {
    ASSERT_EQ(QGuiApplication::screens().size(), 2u) << "runs with the two-display configuration";
    ShellWindows windows(windowSet(), nullptr);
    CommandSurface commands;
    registerWindowCommands(commands, [&] { return static_cast<WindowOps*>(&windows); });
    windows.showInitial();
    test::settle();
    EXPECT_EQ(windows.displays(),
              (std::vector<DisplayInfo>{{"left", 1.0, QPoint(0, 0), QSize(1920, 1080)},
                                        {"right", 2.0, QPoint(1920, 0), QSize(2560, 1440)}}));

    windows.setPhysicalPosition("strip", QPoint(2080, 20));
    test::settle();
    EXPECT_EQ(windows.window("strip")->pos(), QPoint(2000, 10));
    EXPECT_EQ(windows.outerPosition("strip"), QPoint(2080, 20));
    ASSERT_EQ(windows.currentDisplay("strip")->name, "right");
    EXPECT_DOUBLE_EQ(windows.scaleFactor("strip"), 2.0);
    windows.setPhysicalSize("strip", QSize(1400, 48));
    EXPECT_EQ(windows.window("strip")->size(), QSize(700, 24));
    EXPECT_EQ(windows.outerSize("strip"), QSize(1400, 48));

    windows.setPhysicalPosition("panel", QPoint(100, 30));
    test::settle();
    EXPECT_EQ(windows.window("panel")->pos(), QPoint(100, 30)) << "the primary display at scale 1";

    struct Case {
        QPoint point;
        Json area;
    };
    const Case cases[] = {
        {{2000, 100}, Json::array({1920, 0, 2560, 1440})}, {{4479, 1439}, Json::array({1920, 0, 2560, 1440})},
        {{1919, 0}, Json::array({0, 0, 1920, 1080})},      {{4480, 0}, Json::array({0, 0, 0, 0})},
        {{100, 1200}, Json::array({0, 0, 0, 0})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.point.x()) + "," + std::to_string(c.point.y()));
        EXPECT_EQ(test::await(commands.invoke("monitor_work_area", {{"x", c.point.x()}, {"y", c.point.y()}})),
                  c.area);
    }
}
