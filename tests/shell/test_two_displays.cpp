#include "page/placement.h"
#include "shell/window_commands.h"
#include "shell/window_set.h"
#include "support/fake_window_ops.h" // readable geometry in failures
#include "support/qt_wait.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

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

namespace {

// The two desks the configurations give: a monitor at scale 1 and a laptop-like display at scale 2,
// in either order, "left" the primary. Qt scales each screen about its native origin, as on X11.
struct Desk {
    const char* name;
    std::vector<QRect> logical; // the screens as Qt reports them
    std::vector<DisplayInfo> displays;
};

const Desk kDesks[] = {
    {"1x left of 2x (two_displays.json)",
     {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 720)},
     {{"left", 1.0, QPoint(0, 0), QSize(1920, 1080)}, {"right", 2.0, QPoint(1920, 0), QSize(2560, 1440)}}},
    {"2x left of 1x (two_displays_hidpi_left.json)",
     {QRect(0, 0, 1280, 720), QRect(2560, 0, 1920, 1080)},
     {{"left", 2.0, QPoint(0, 0), QSize(2560, 1440)}, {"right", 1.0, QPoint(2560, 0), QSize(1920, 1080)}}},
};

// The desk this run has, by the screens Qt reports.
const Desk* thisDesk() {
    std::vector<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens()) {
        screens.push_back(screen->geometry());
    }
    for (const Desk& desk : kDesks) {
        if (desk.logical == screens) {
            return &desk;
        }
    }
    return nullptr;
}

QPoint centredOn(const QRect& bounds, QSize size) {
    return {bounds.x() + (bounds.width() - size.width()) / 2,
            bounds.y() + (bounds.height() - size.height()) / 2};
}

// The window's size as Qt lays it out on the display it has taken, in that display's pixels.
QSize sizeOnItsDisplay(const ShellWindow& w) {
    const double s = w.windowHandle()->devicePixelRatio();
    return {qRound(w.width() * s), qRound(w.height() * s)};
}

std::string describe(QPoint p, QSize s) {
    return std::to_string(p.x()) + "," + std::to_string(p.y()) + " " + std::to_string(s.width()) + "x" +
           std::to_string(s.height());
}

} // namespace

// Sized, then moved, as the placements do it, from one display to the other and back: the window
// has the physical size asked for on the display it lands on, where it is centred.
TEST(ShellWindowsTwoDisplays, SizedThenMovedToTheOtherDisplayAndBack) {
    const Desk* desk = thisDesk();
    ASSERT_NE(desk, nullptr) << "runs with one of the two-display configurations";
    SCOPED_TRACE(desk->name);
    ShellWindows windows(windowSet(), nullptr);
    windows.showInitial();
    windows.show("settings");
    windows.show("main");
    test::settle();
    ASSERT_EQ(windows.displays(), desk->displays);

    struct Step {
        const char* label;
        bool hidpi;    // to the 2x display, else to the 1x one
        QSize content; // the size at scale 1
    };
    const Step steps[] = {
        {"strip", true, {760, 24}},
        {"strip", false, {760, 24}},
        {"strip", true, {760, 24}},
        {"strip", false, {760, 24}},
        {"settings", true, {460, 560}},
        {"settings", false, {460, 560}},
        {"settings", true, {460, 560}},
        {"main", true, {900, 640}},
        {"main", false, {900, 640}},
        // Wider than the display: it starts off its left edge and still goes there.
        {"strip", true, {2600, 24}},
        {"strip", false, {2600, 24}},
        // An odd size, asked for on the 2x display where half of it is no whole logical pixel.
        {"settings", true, {460, 560}},
        {"settings", false, {461, 561}},
    };
    for (const Step& step : steps) {
        const DisplayInfo& display =
            desk->displays[0].scaleFactor == (step.hidpi ? 2.0 : 1.0) ? desk->displays[0] : desk->displays[1];
        const QSize size = step.content * display.scaleFactor;
        const QPoint at = centredOn(display.bounds(), size);
        SCOPED_TRACE(std::string(step.label) + " to " + display.name + " " + describe(at, size));
        const ShellWindow& w = *windows.window(step.label);
        windows.setPhysicalSize(step.label, size);
        windows.setPhysicalPosition(step.label, at);
        EXPECT_EQ(windows.outerSize(step.label), size);
        EXPECT_EQ(windows.outerPosition(step.label), at);
        EXPECT_DOUBLE_EQ(windows.scaleFactor(step.label), display.scaleFactor);
        test::settle();
        ASSERT_TRUE(w.windowHandle());
        EXPECT_EQ(w.windowHandle()->screen()->name().toStdString(), display.name);
        EXPECT_EQ(sizeOnItsDisplay(w), size);
        EXPECT_EQ(windows.outerSize(step.label), size);
        EXPECT_EQ(windows.outerPosition(step.label), at);
        EXPECT_EQ(windows.currentDisplay(step.label), display);
    }
}

// The views' placements through the window set, on one display and then the other: the strip at
// the top edge, the hotspot band over it and a dialog centred, each as large as its content at the
// chosen display's scale.
TEST(ShellWindowsTwoDisplays, PlacementsOnTheChosenDisplay) {
    const Desk* desk = thisDesk();
    ASSERT_NE(desk, nullptr) << "runs with one of the two-display configurations";
    SCOPED_TRACE(desk->name);
    ShellWindows windows(windowSet(), nullptr);
    CommandSurface commands;
    registerWindowCommands(commands, [&] { return static_cast<WindowOps*>(&windows); });
    windows.showInitial();
    windows.show("settings");
    test::settle();

    const QSizeF strip(760, 24);
    const QSizeF dialog(460, 560);
    for (const std::size_t chosen : {1u, 0u, 1u, 0u}) {
        const DisplayInfo& display = desk->displays[chosen];
        SCOPED_TRACE("preferred display " + display.name);
        const Json settings = {{"preferredDisplay", display.name}};
        const double s = display.scaleFactor;

        test::await(placeAtEdge({&windows, &commands, settings, "strip"}, strip));
        placeHotspotBand({&windows, &commands, settings, "strip"}, QRectF(300, 2, 100, 20));
        centreOnChosenDisplay({&windows, &commands, settings, "settings"}, dialog);
        test::settle();

        const QSize stripSize(qRound(strip.width() * s), qRound(strip.height() * s));
        EXPECT_EQ(sizeOnItsDisplay(*windows.window("strip")), stripSize);
        EXPECT_EQ(windows.outerSize("strip"), stripSize);
        const QPoint stripAt(display.position.x() + (display.size.width() - stripSize.width()) / 2,
                             display.position.y());
        EXPECT_EQ(windows.outerPosition("strip"), stripAt);

        // The band is 3 page pixels high, at the strip's top, inside it.
        EXPECT_EQ(sizeOnItsDisplay(*windows.window("hotspot")).height(), qRound(3 * s));
        const QRect band(windows.outerPosition("hotspot"), windows.outerSize("hotspot"));
        EXPECT_TRUE(QRect(stripAt, stripSize).contains(band)) << describe(band.topLeft(), band.size());
        EXPECT_EQ(band.top(), stripAt.y());
        EXPECT_EQ(windows.currentDisplay("hotspot"), display);

        const QSize dialogSize(qRound(dialog.width() * s), qRound(dialog.height() * s));
        EXPECT_EQ(sizeOnItsDisplay(*windows.window("settings")), dialogSize);
        EXPECT_EQ(windows.outerSize("settings"), dialogSize);
        EXPECT_EQ(windows.outerPosition("settings"), centredOn(display.bounds(), dialogSize));
        EXPECT_EQ(windows.currentDisplay("settings"), display);
    }
}
