/*
 * Checks the arithmetic between logical and physical pixels, and the startup position of a window,
 * with tables of hand-computed values. Single screens are converted about their own origin.
 * Several screens first go through physicalLayout, which places them next to each other in
 * physical pixels, and the conversions then use the screens it returns. No real display is needed,
 * as the geometry is plain data.
 */
#include "shell/pixels.h"
#include "shell/startup_placement.h"
#include "support/fake_window_ops.h" // readable geometry in failures

#include <gtest/gtest.h>

using namespace chronar;

// Conversions about a screen's origin, which Qt keeps the same in both kinds of pixels; the
// screens here do not start at (0, 0), and one has a scale of 2.
TEST(Pixels, LogicalAndPhysicalAboutTheScreensOrigin) {
    struct Case {
        const char* name;
        ScreenGeometry screen;
        QPoint logical;
        QPoint physical;
    };
    // Only the distance from the screen's origin is scaled. At scale 2 with origin 1920, x = 2000
    // is 80 away, so it becomes 1920 + 160 = 2080. With origin -1280, x = -1000 is 280 away and
    // becomes -1280 + 560 = -720.
    const Case cases[] = {
        {"scale 1 right of the primary",
         {QRect(1920, 0, 1280, 1024), 1.0},
         QPoint(2000, 10),
         QPoint(2000, 10)},
        {"scale 2 right of the primary",
         {QRect(1920, 0, 1280, 720), 2.0},
         QPoint(2000, 10),
         QPoint(2080, 20)},
        {"scale 2 above and left",
         {QRect(-1280, -720, 1280, 720), 2.0},
         QPoint(-1000, -700),
         QPoint(-720, -680)},
        {"scale 1.5", {QRect(100, 50, 1000, 800), 1.5}, QPoint(300, 150), QPoint(400, 200)},
        {"the origin itself", {QRect(1920, 300, 1280, 720), 2.0}, QPoint(1920, 300), QPoint(1920, 300)},
    };
    // Each row is checked in both directions, so an error in one conversion can't be hidden by a
    // matching error in the other.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(toPhysical(c.logical, c.screen), c.physical);
        EXPECT_EQ(toLogical(c.physical, c.screen), c.logical);
    }
}

// The size is multiplied by the scale while the top left corner stays. For the work area the 30 px
// above it become 60 and its height of 690 becomes 1380; 60 + 1380 = 1440, so its lower edge still
// meets that of the screen.
TEST(Pixels, BoundsAndWorkAreaInPhysicalPixels) {
    const ScreenGeometry screen{QRect(1920, 0, 1280, 720), 2.0};
    EXPECT_EQ(physicalBounds(screen), QRect(1920, 0, 2560, 1440));
    // A work area with a 30 px panel at the top of that screen.
    EXPECT_EQ(toPhysical(QRect(1920, 30, 1280, 690), screen), QRect(1920, 60, 2560, 1380));
    const ScreenGeometry plain{QRect(0, 0, 1920, 1080), 1.0};
    EXPECT_EQ(physicalBounds(plain), QRect(0, 0, 1920, 1080));
}

TEST(StartupPlacement, CentredNeverLeftOfTheDisplay) {
    struct Case {
        double displayWidth;
        int width;
        double x;
    };
    // The position is half of the space left over: (1920 - 760) / 2 = 580. An odd remainder keeps
    // its half, as 1245 / 2 = 622.5, and a window wider than the display gives 0 instead of (700 -
    // 760) / 2 = -30.
    const Case cases[] = {
        {1920, 760, 580}, {800, 760, 20}, {1366, 120, 623}, {1365, 120, 622.5}, {700, 760, 0}, {760, 760, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.displayWidth) + " / " + std::to_string(c.width));
        EXPECT_EQ(startupX(c.displayWidth, c.width), c.x);
    }
}

// A laptop at 2x beside a monitor at 1x, in either order, as each platform reports them: X11 gives
// each screen its native origin, macOS gives point origins that the laptop's pixels outgrow. The
// displays' physical bounds lie side by side, touching, and every pixel converts there and back.
TEST(Pixels, TwoDisplaysOfDifferentScaleSideBySide) {
    struct Case {
        const char* name;
        ScreenOrigins origins;
        ScreenGeometry first; // the primary
        ScreenGeometry second;
        QRect firstBounds;
        QRect secondBounds;
    };
    // With physical origins only the sizes grow. With point origins the neighbour moves too: right
    // of a 1280 point screen at 2x it goes from x = 1280 to 2560, and a 2x screen on the left goes
    // from -1280 to -2560. In the row with a screen above, the sideways offset of -200 takes the
    // primary's scale and becomes -400, while the height of 1080 keeps its own scale of 1.
    const Case cases[] = {
        {"X11, 2x left of 1x",
         ScreenOrigins::Physical,
         {QRect(0, 0, 1280, 800), 2.0, {}},
         {QRect(2560, 0, 1920, 1080), 1.0, {}},
         QRect(0, 0, 2560, 1600),
         QRect(2560, 0, 1920, 1080)},
        {"X11, 1x left of 2x",
         ScreenOrigins::Physical,
         {QRect(0, 0, 1920, 1080), 1.0, {}},
         {QRect(1920, 0, 1280, 800), 2.0, {}},
         QRect(0, 0, 1920, 1080),
         QRect(1920, 0, 2560, 1600)},
        {"points, 2x left of 1x",
         ScreenOrigins::Points,
         {QRect(0, 0, 1280, 800), 2.0, {}},
         {QRect(1280, 0, 1920, 1080), 1.0, {}},
         QRect(0, 0, 2560, 1600),
         QRect(2560, 0, 1920, 1080)},
        {"points, 1x left of 2x",
         ScreenOrigins::Points,
         {QRect(0, 0, 1920, 1080), 1.0, {}},
         {QRect(1920, 0, 1280, 800), 2.0, {}},
         QRect(0, 0, 1920, 1080),
         QRect(1920, 0, 2560, 1600)},
        {"points, 2x left of the primary 1x",
         ScreenOrigins::Points,
         {QRect(0, 0, 1920, 1080), 1.0, {}},
         {QRect(-1280, 0, 1280, 800), 2.0, {}},
         QRect(0, 0, 1920, 1080),
         QRect(-2560, 0, 2560, 1600)},
        {"points, 1x above the primary 2x, lower edges offset",
         ScreenOrigins::Points,
         {QRect(0, 0, 1280, 800), 2.0, {}},
         {QRect(-200, -1080, 1920, 1080), 1.0, {}},
         QRect(0, 0, 2560, 1600),
         QRect(-400, -1080, 1920, 1080)},
        {"points, 1.5x right of 1x",
         ScreenOrigins::Points,
         {QRect(0, 0, 1920, 1080), 1.0, {}},
         {QRect(1920, 0, 1280, 720), 1.5, {}},
         QRect(0, 0, 1920, 1080),
         QRect(1920, 0, 1920, 1080)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The checks below use the returned screens, not the inputs: scaled about its own point
        // origin, a second screen at 1280 would start inside the first one, which is 2560 pixels
        // wide.
        const auto laid = physicalLayout({c.first, c.second}, c.origins);
        ASSERT_EQ(laid.size(), 2u);
        EXPECT_EQ(physicalBounds(laid[0]), c.firstBounds);
        EXPECT_EQ(physicalBounds(laid[1]), c.secondBounds);
        // QRect treats its right and bottom edges as inclusive, so a screen 2560 wide from 0 ends
        // at 2559 and one starting at 2560 touches it without intersecting.
        EXPECT_FALSE(physicalBounds(laid[0]).intersects(physicalBounds(laid[1])));
        for (const ScreenGeometry& screen : laid) {
            const QRect g = screen.logical;
            const QRect bounds = physicalBounds(screen);
            EXPECT_EQ(toPhysical(g, screen), bounds);
            // The corners test the limits of the bounds; bottomRight() is the last point inside,
            // not one past it. The offset of 7 makes scale 1.5 round: 10.5 becomes a whole pixel,
            // which must still convert back to 7.
            for (const QPoint p :
                 {g.topLeft(), g.center(), g.bottomRight(), QPoint(g.x() + 7, g.bottom() - 3)}) {
                SCOPED_TRACE(std::to_string(p.x()) + "," + std::to_string(p.y()));
                const QPoint physical = toPhysical(p, screen);
                EXPECT_TRUE(bounds.contains(physical));
                EXPECT_EQ(toLogical(physical, screen), p);
            }
        }
    }
}
