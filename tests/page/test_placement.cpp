/*
 * Checks the size and position that windows get on a display. The arithmetic tests feed plain
 * numbers to the calculating functions. The PlacementOps tests run whole operations on a fake
 * window shell that records its calls: the settings choose the display and its anchor, and for
 * edge placement and the alert a command is asked for the work area. Content sizes are in page
 * pixels and are multiplied by the scale, while positions, display bounds and work areas are
 * already physical pixels. The last two tests check the target that is built from a page.
 */
#include "ledger/settings.h"
#include "page/page.h"
#include "page/placement.h"
#include "support/fake_window_ops.h"
#include "support/qt_wait.h"

#include <gtest/gtest.h>

using namespace chronar;
using test::FakeWindowOps;

namespace chronar {
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// printed type. It makes a failed comparison show readable coordinates.
inline void PrintTo(const PhysicalPlacement& p, std::ostream* os) {
    *os << "at (" << p.position.x() << ", " << p.position.y() << ") size " << p.size.width() << "x"
        << p.size.height();
}
} // namespace chronar

namespace {

// The bounds are physical pixels and are not divided by the scale: a 3840x2160 display at scale 2
// is passed as 3840x2160.
DisplayInfo display(std::string name, double scale, QRect bounds) {
    return {std::move(name), scale, bounds.topLeft(), bounds.size()};
}

} // namespace

// --- arithmetic ----------------------------------------------------------------------------------

TEST(PlacementArithmetic, RoundsHalvesUpwards) {
    // Halves go towards plus infinity, also below zero: -0.5 gives 0 and -100.5 gives -100, where
    // std::round would give -1 and -101.
    const std::vector<std::pair<double, std::int64_t>> cases = {
        {0.5, 1}, {-0.5, 0}, {-100.5, -100}, {2.4, 2}, {-2.6, -3}, {609.5, 610}, {7.0, 7}};
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(roundHalfUp(in), out) << in;
    }
}

TEST(PlacementArithmetic, EdgePlacement) {
    struct Case {
        const char* what;
        QSizeF content;
        double scale;
        QRect workArea;
        bool top;
        PhysicalPlacement expected;
    };
    // The physical size is content times scale, rounded up, and the leftover width is then halved.
    // In the first case 700.2 becomes 701, and (1920 - 701) / 2 = 609.5 rounds to 610. At the
    // bottom the height is taken off the lower edge: 2160 - 48 = 2112.
    const std::vector<Case> cases = {
        {"scale 1, top, fractions rounded up",
         {700.2, 23.5},
         1.0,
         {0, 0, 1920, 1080},
         true,
         {{610, 0}, {701, 24}}},
        {"scale 2, bottom", {700, 24}, 2.0, {0, 0, 3840, 2160}, false, {{1220, 2112}, {1400, 48}}},
        {"scale 1.5 rounds the physical size up",
         {101, 21},
         1.5,
         {0, 0, 2880, 1620},
         true,
         {{1364, 0}, {152, 32}}},
        {"work area below a top panel on a second display",
         {760, 24},
         1.0,
         {1920, 40, 2560, 1400},
         true,
         {{2820, 40}, {760, 24}}},
        {"bottom edge of a work area above a dock",
         {760, 24},
         1.0,
         {0, 0, 1920, 1040},
         false,
         {{580, 1016}, {760, 24}}},
        {"wider than the work area: centred, past both sides",
         {1201, 24},
         1.0,
         {0, 0, 1000, 800},
         true,
         {{-100, 0}, {1201, 24}}},
        {"wider at scale 2, bottom", {1001, 24}, 2.0, {0, 0, 1600, 1200}, false, {{-201, 1152}, {2002, 48}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(edgePlacement(c.content, c.scale, c.workArea, c.top), c.expected) << c.what;
    }
}

TEST(PlacementArithmetic, StripWiderThanItsWorkAreaReachesPastBothSides) {
    const QRect area(100, 0, 1000, 800);
    const auto placed = edgePlacement({1300, 24}, 1.0, area, true);
    EXPECT_LT(placed.position.x(), area.left());
    // The edge is written as left plus width because QRect::right() is one pixel less. Here the
    // strip runs from -50 to 1250 over an area from 100 to 1100, so 150 sticks out on each side.
    EXPECT_GT(placed.position.x() + placed.size.width(), area.left() + area.width());
    EXPECT_EQ(placed.position.x() - area.left(),
              area.left() + area.width() - (placed.position.x() + placed.size.width()))
        << "equally far past both sides";
}

TEST(PlacementArithmetic, HotspotBand) {
    struct Case {
        const char* what;
        HotspotInput in;
        PhysicalPlacement expected;
    };
    // The inputs are scale, strip position, strip size, time group in page pixels, full width and
    // top anchor. The band reaches 4 page pixels past the group on both sides, so a group at 12
    // that is 60 wide gives x 580 + 8 = 588 and width 68. It is 3 page pixels high, so at the
    // bottom its y is 1056 + 24 - 3 = 1077.
    const std::vector<Case> cases = {
        {"scale 1 over the time group",
         {1.0, {580, 0}, {760, 24}, {12, 0, 60, 20}, false, true},
         {{588, 0}, {68, 3}}},
        {"scale 2: twice as wide, 6 high",
         {2.0, {1220, 0}, {1520, 48}, {12, 0, 60, 20}, false, true},
         {{1236, 0}, {136, 6}}},
        {"a short time group still gets 40 page pixels",
         {1.0, {580, 0}, {760, 24}, {12, 0, 20, 20}, false, true},
         {{588, 0}, {40, 3}}},
        {"at scale 2 the floor is 80",
         {2.0, {0, 0}, {1520, 48}, {12, 0, 20, 20}, false, true},
         {{16, 0}, {80, 6}}},
        {"fractional time group rounds the width up",
         {1.0, {0, 0}, {760, 24}, {12.5, 0, 60.2, 20}, false, true},
         {{9, 0}, {69, 3}}},
        {"full width: exactly the strip",
         {1.0, {580, 0}, {760, 24}, {12, 0, 60, 20}, true, true},
         {{580, 0}, {760, 3}}},
        {"full width at scale 2",
         {2.0, {1220, 0}, {1520, 48}, {12, 0, 60, 20}, true, true},
         {{1220, 0}, {1520, 6}}},
        {"bottom anchor: the band at the strip's lower edge",
         {1.0, {580, 1056}, {760, 24}, {12, 0, 60, 20}, false, false},
         {{588, 1077}, {68, 3}}},
        {"bottom anchor at scale 2",
         {2.0, {1220, 2112}, {1520, 48}, {12, 0, 60, 20}, false, false},
         {{1236, 2154}, {136, 6}}},
        {"scale 1.25: band height rounded",
         {1.25, {0, 0}, {950, 30}, {12, 0, 60, 20}, false, true},
         {{10, 0}, {85, 4}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hotspotBand(c.in), c.expected) << c.what;
    }
}

TEST(PlacementArithmetic, CentringUsesTheWholeDisplay) {
    struct Case {
        const char* what;
        QSizeF content;
        DisplayInfo d;
        PhysicalPlacement expected;
    };
    // The leftover is halved on both axes and added to the display's origin: 1920 + (2560 - 480) /
    // 2 = 2960. With odd leftovers, (1366 - 481) / 2 = 442.5 becomes 443. An origin left of the
    // primary stays negative: -1920 + 550 = -1370.
    const std::vector<Case> cases = {
        {"second display", {480, 420}, display("B", 1.0, {1920, 0, 2560, 1440}), {{2960, 510}, {480, 420}}},
        {"scale 2", {480, 420}, display("A", 2.0, {0, 0, 3840, 2160}), {{1440, 660}, {960, 840}}},
        {"odd leftovers round halves up",
         {481, 421},
         display("A", 1.0, {0, 0, 1366, 768}),
         {{443, 174}, {481, 421}}},
        {"display left of the primary",
         {820, 560},
         display("L", 1.0, {-1920, 0, 1920, 1080}),
         {{-1370, 260}, {820, 560}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(centredOn(c.content, c.d), c.expected) << c.what;
    }
}

TEST(PlacementArithmetic, ChosenDisplay) {
    const auto a = display("eDP-1", 2.0, {0, 0, 2880, 1800});
    const auto b = display("HDMI-1", 1.0, {2880, 0, 1920, 1080});
    const std::vector<DisplayInfo> all = {a, b};
    struct Case {
        const char* what;
        std::optional<std::string> preferred;
        std::optional<DisplayInfo> primary;
        std::optional<std::string> expected;
    };
    // The primary is the only fallback. In the last case two displays are connected, yet nothing
    // is chosen, because the first of the list is not taken instead.
    const std::vector<Case> cases = {
        {"the preferred one", "HDMI-1", a, "HDMI-1"},
        {"not connected: the primary", "DP-2", a, "eDP-1"},
        {"empty: the primary", "", a, "eDP-1"},
        {"none: the primary", std::nullopt, b, "HDMI-1"},
        {"names match exactly", "hdmi-1", a, "eDP-1"},
        {"not connected and no primary: none", "DP-2", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto chosen = chooseDisplay(c.preferred, all, c.primary);
        EXPECT_EQ(chosen ? std::optional(chosen->name) : std::nullopt, c.expected) << c.what;
    }
}

TEST(PlacementArithmetic, WorkAreaAnswers) {
    // The display does not start at 0, so falling back to its bounds can't be mistaken for passing
    // on an answer of zeros.
    const auto d = display("A", 1.0, {1920, 0, 2560, 1440});
    struct Case {
        const char* what;
        Json answer;
        QRect expected;
    };
    // An answer is used whole or not at all: a bad width or height also discards a usable
    // position. The nullptr becomes a JSON null.
    const std::vector<Case> cases = {
        {"a real work area", Json::array({1920, 32, 2560, 1408}), {1920, 32, 2560, 1408}},
        {"unknown (zeros): the whole display", Json::array({0, 0, 0, 0}), d.bounds()},
        {"no height: the whole display", Json::array({1920, 0, 2560, 0}), d.bounds()},
        {"negative width: the whole display", Json::array({1920, 0, -5, 100}), d.bounds()},
        {"no answer", nullptr, d.bounds()},
        {"not four numbers", Json::array({1, 2, 3}), d.bounds()},
        {"a text inside", Json::array({1, 2, "3", 4}), d.bounds()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(workAreaFromAnswer(c.answer, d), c.expected) << c.what;
    }
    // Odd sizes round down here, unlike in roundHalfUp: 1920 + 2561 / 2 is 3200.5 and gives 3200.
    EXPECT_EQ(displayCentre(display("A", 1.0, {1920, 0, 2561, 1441})), QPoint(3200, 720));
    EXPECT_EQ(displayCentre(display("L", 1.0, {-1920, -200, 1920, 1080})), QPoint(-960, 340));
}

// --- the operations over a window shell ----------------------------------------------------------

class PlacementOps : public ::testing::Test {
protected:
    void SetUp() override {
        // The band takes its scale from the strip's window, not from the display, so this 2.0 sets
        // the hotspot numbers even when no display can be read.
        ops.windows["strip"].scale = 2.0;
        // Indexing creates the entry, and that is what makes a window exist in the fake. A label
        // without an entry, such as "gone", counts as a missing window.
        ops.windows["hotspot"];
        ops.windows["panel"];
        ops.windows["alert"];
        ops.windows["send"];
        ops.primary = laptop;
        ops.displayList = {laptop, monitor};
        // The handler reads the members when it is called, so a test can change workArea or
        // workAreaFails after SetUp. The point is noted before the failure is thrown, so failed
        // questions are recorded too.
        commands.setSyncHandler("monitor_work_area", [this](const Json& args) -> Json {
            asked.push_back(QPoint(args.at("x").get<int>(), args.at("y").get<int>()));
            if (workAreaFails) {
                throw CommandFailure("no work area");
            }
            return workArea;
        });
        settings = defaultSettings();
    }

    PlacementTarget target(const std::string& label) { return {&ops, &commands, settings, label}; }

    const DisplayInfo laptop = display("eDP-1", 2.0, {0, 0, 3840, 2160});
    const DisplayInfo monitor = display("HDMI-1", 1.0, {3840, 0, 1920, 1080});
    FakeWindowOps ops;
    CommandSurface commands;
    Json settings;
    // Zeros mean an unknown work area, so a test that sets nothing places windows against the
    // display's whole bounds.
    Json workArea = Json::array({0, 0, 0, 0});
    bool workAreaFails = false;
    std::vector<QPoint> asked;
};

TEST_F(PlacementOps, EdgePlacementOnThePrimaryWhenThePreferredDisplayIsMissing) {
    settings["preferredDisplay"] = "DP-2";
    test::await(placeAtEdge(target("strip"), {700, 24}));
    // The full list is compared, so the order counts too: size first, then move. At scale 2 the
    // strip is 1400 wide, and (3840 - 1400) / 2 = 1220.
    EXPECT_EQ(ops.callsOn("strip"), (std::vector<std::string>{"size 1400x48", "move 1220,0"}));
    EXPECT_EQ(asked, (std::vector<QPoint>{{1920, 1080}}))
        << "the work area is asked for the display's centre";
}

TEST_F(PlacementOps, EdgePlacementOnThePreferredDisplayAtItsAnchor) {
    settings["preferredDisplay"] = "HDMI-1";
    // The anchor is looked up by the name of the display that was chosen. With the work area
    // ending at 1040, the panel's top is 1040 - 340 = 700, and its x is 3840 + (1920 - 580) / 2 =
    // 4510.
    settings["anchorByDisplay"] = Json{{"HDMI-1", "bottom"}};
    workArea = Json::array({3840, 0, 1920, 1040});
    test::await(placeAtEdge(target("panel"), {580, 340}));
    EXPECT_EQ(ops.callsOn("panel"), (std::vector<std::string>{"size 580x340", "move 4510,700"}));
    EXPECT_EQ(asked, (std::vector<QPoint>{{4800, 540}}));
}

TEST_F(PlacementOps, FailedWorkAreaFallsBackToTheWholeDisplay) {
    workAreaFails = true;
    settings["anchorByDisplay"] = Json{{"eDP-1", "bottom"}};
    test::await(placeAtEdge(target("strip"), {700, 24}));
    // The bottom is that of the display, 2160 - 48 = 2112; the failure of the command does not
    // reach the caller.
    EXPECT_EQ(ops.at("strip").position, QPoint(1220, 2112));
}

TEST_F(PlacementOps, WithoutAnyDisplayOnlyTheLogicalSizeIsSet) {
    // Having no displays and failing to read them must end the same way. The recorded calls are
    // cleared in each pass, or the second would also see those of the first.
    for (const bool fail : {false, true}) {
        SCOPED_TRACE(fail ? "displays can't be read" : "no displays");
        ops.calls.clear();
        ops.primary.reset();
        ops.displayList.clear();
        ops.displaysFail = fail;
        test::await(placeAtEdge(target("strip"), {700.4, 23.2}));
        // Without a display there is no scale to multiply by, so the page size itself is rounded
        // up and the window is not moved.
        EXPECT_EQ(ops.callsOn("strip"), (std::vector<std::string>{"logical size 701x24"}));
        centreOnChosenDisplay(target("send"), {820, 560});
        EXPECT_EQ(ops.callsOn("send"), (std::vector<std::string>{"logical size 820x560"}));
        test::await(coverWorkArea(target("alert")));
        // The mouse is ignored before a display is looked for, so this call remains even though
        // the alert is neither moved nor sized.
        EXPECT_EQ(ops.callsOn("alert"), (std::vector<std::string>{"ignore mouse"}));
        EXPECT_TRUE(asked.empty());
    }
}

TEST_F(PlacementOps, HotspotFollowsTheStrip) {
    ops.at("strip").position = {1220, 0};
    ops.at("strip").size = {1520, 48};
    // The target names the strip, whose position and size are read, but the window that moves is
    // the hotspot. Its x is 1220 + (12 - 4) * 2 = 1236.
    placeHotspotBand(target("strip"), QRectF(12, 0, 60, 20));
    EXPECT_EQ(ops.callsOn("hotspot"), (std::vector<std::string>{"size 136x6", "move 1236,0"}));

    ops.calls.clear();
    settings["hotspotFullWidth"] = true;
    settings["anchorByDisplay"] = Json{{"eDP-1", "bottom"}};
    ops.at("strip").position = {1220, 2112};
    placeHotspotBand(target("strip"), QRectF(12, 0, 60, 20));
    // The strip's lower edge is 2112 + 48 = 2160, and the band of 6 sits just inside it at 2154.
    EXPECT_EQ(ops.callsOn("hotspot"), (std::vector<std::string>{"size 1520x6", "move 1220,2154"}));
}

TEST_F(PlacementOps, HotspotAtTheStripsTopWhenNoDisplayCanBeChosen) {
    ops.displaysFail = true;
    // The anchor is stored per display, so without a chosen display this entry can't apply and the
    // top is used. A bottom anchor would give y 500 + 48 - 6 = 542.
    settings["anchorByDisplay"] = Json{{"eDP-1", "bottom"}};
    ops.at("strip").position = {100, 500};
    ops.at("strip").size = {1520, 48};
    placeHotspotBand(target("strip"), QRectF(12, 0, 60, 20));
    EXPECT_EQ(ops.at("hotspot").position, QPoint(116, 500));
}

TEST_F(PlacementOps, MissingWindowsEndPlacementQuietly) {
    // The strip is still there, so this covers the case where only the window to be moved is gone.
    ops.windows.erase("hotspot");
    EXPECT_NO_THROW(placeHotspotBand(target("strip"), QRectF(12, 0, 60, 20)));
    EXPECT_TRUE(ops.calls.empty());
    EXPECT_NO_THROW(test::await(placeAtEdge(target("gone"), {10, 10})));
    EXPECT_NO_THROW(centreOnChosenDisplay(target("gone"), {10, 10}));
    EXPECT_NO_THROW(test::await(coverWorkArea(target("gone"))));
    EXPECT_TRUE(ops.calls.empty());
}

TEST_F(PlacementOps, CentringOnTheChosenDisplay) {
    settings["preferredDisplay"] = "HDMI-1";
    centreOnChosenDisplay(target("send"), {820, 560});
    // The monitor has scale 1, so the size is unchanged, and x is 3840 + (1920 - 820) / 2 = 4390.
    EXPECT_EQ(ops.callsOn("send"), (std::vector<std::string>{"size 820x560", "move 4390,260"}));
    EXPECT_TRUE(asked.empty()) << "centring ignores the work area";
}

TEST_F(PlacementOps, AlertCoversTheWorkArea) {
    workArea = Json::array({0, 64, 3840, 2096});
    test::await(coverWorkArea(target("alert")));
    // The work area is already physical, so it is not multiplied by the laptop's scale of 2. Here
    // the move comes before the size, the other way round from edge placement.
    EXPECT_EQ(ops.callsOn("alert"),
              (std::vector<std::string>{"ignore mouse", "move 0,64", "size 3840x2096"}));

    ops.calls.clear();
    workArea = Json::array({0, 0, 0, 0});
    settings["preferredDisplay"] = "HDMI-1";
    test::await(coverWorkArea(target("alert")));
    EXPECT_EQ(ops.callsOn("alert"),
              (std::vector<std::string>{"ignore mouse", "move 3840,0", "size 1920x1080"}))
        << "an unknown work area is the whole display";
}

TEST_F(PlacementOps, CurrentOrPrimaryDisplay) {
    // Only the panel gets a display of its own. The hotspot exists without one and "gone" does not
    // exist, and both end at the primary.
    ops.at("panel").display = monitor;
    EXPECT_EQ(currentOrPrimaryDisplay(target("panel"))->name, "HDMI-1");
    EXPECT_EQ(currentOrPrimaryDisplay(target("hotspot"))->name, "eDP-1");
    EXPECT_EQ(currentOrPrimaryDisplay(target("gone"))->name, "eDP-1");
}

TEST(PlacementOutsideTheShell, DoesNothing) {
    // An empty PageEnv holds no window shell, so the target still has its label but nothing to act
    // on.
    Page page(std::string("strip"), PageEnv{});
    const PlacementTarget target = placementTarget(page);
    EXPECT_EQ(target.windows, nullptr);
    EXPECT_EQ(target.label, "strip");
    EXPECT_FALSE(chosenDisplay(target));
    EXPECT_NO_THROW(test::await(placeAtEdge(target, {700, 24})));
}

TEST(PlacementInsideTheShell, TargetsThePagesOwnWindow) {
    EventBus bus;
    CommandSurface commands;
    FakeWindowOps ops;
    PageEnv env;
    env.bus = &bus;
    env.commands = &commands;
    env.windows = &ops;
    // The page is never started: the target is complete as soon as the page is built, with the
    // settings the page holds at that moment.
    Page page(std::string("panel"), env);
    const PlacementTarget target = placementTarget(page);
    EXPECT_EQ(target.windows, &ops);
    EXPECT_EQ(target.commands, &commands);
    EXPECT_EQ(target.label, "panel");
    EXPECT_EQ(target.settings, page.settings().current());
}
