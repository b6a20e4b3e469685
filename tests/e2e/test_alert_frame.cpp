// The red frame of the real program over an ordinary window, on an X server without a compositor
// and then with one: the window underneath must show through the frame in both cases.
#include "support/chronar_process.h"
#include "support/qt_wait.h"
#include "support/screen_checks.h"
#include "support/virtual_display.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

using namespace chronar;
using test::reddish;

namespace {

// The ordinary window: a flat colour at the left edge of the screen, under the frame band and its
// glow, from x 0 to 599 and y 390 to 689.
constexpr QRgb kWindowColour = 0xff2f5f8f;

std::string describe(QRgb pixel) {
    return QColor(pixel).name().toStdString();
}

} // namespace

TEST(AlertFrame, TheWindowUnderneathShowsThroughWithAndWithoutACompositor) {
    test::VirtualDisplay display;
    ASSERT_TRUE(display.ready()) << display.error();
    ASSERT_TRUE(display.startClient("display", {"-geometry", "+0+390", "-size", "600x300", "xc:#2f5f8f"}));
    ASSERT_TRUE(test::waitUntil([&] { return display.screenshot().pixel(300, 540) == kWindowColour; }, 10000))
        << "the ordinary window is on screen";

    test::ChronarProcess chronar;
    chronar.env().remove("QT_QPA_PLATFORM");
    chronar.env().insert("DISPLAY", display.name());
    ASSERT_TRUE(chronar.start()) << chronar.log();

    // No compositor: the frame band is red, and everywhere inside it the window keeps its exact
    // colour, also where the glow lies with a compositor.
    QImage shot;
    const bool framed = test::waitUntil(
        [&] {
            shot = display.screenshot();
            return !shot.isNull() && reddish(shot.pixel(3, 540));
        },
        10000);
    ASSERT_TRUE(framed) << "no red band on the left edge: " << describe(shot.pixel(3, 540));
    EXPECT_EQ(describe(shot.pixel(10, 540)), describe(kWindowColour)) << "just inside the band";
    EXPECT_EQ(describe(shot.pixel(30, 540)), describe(kWindowColour)) << "where the glow would be";
    EXPECT_EQ(describe(shot.pixel(300, 540)), describe(kWindowColour)) << "inside the frame";
    EXPECT_TRUE(reddish(shot.pixel(1916, 300))) << "the right edge";
    EXPECT_TRUE(reddish(shot.pixel(960, 1076))) << "the bottom edge";

    // A compositor starts while the program runs: the frame becomes translucent with its glow,
    // which tints the window near the edge; farther in, the window is untouched.
    ASSERT_TRUE(display.startClient("xcompmgr", {}));
    const bool glowing = test::waitUntil(
        [&] {
            shot = display.screenshot();
            const QRgb glow = shot.pixel(30, 540);
            return !shot.isNull() && glow != kWindowColour && qRed(glow) > qRed(kWindowColour);
        },
        15000); // the blinking frame asks for a compositor every 5 s
    ASSERT_TRUE(glowing) << "no glow over the window: " << describe(shot.pixel(30, 540));
    const QRgb glow = shot.pixel(30, 540);
    EXPECT_LT(qRed(glow), 200) << "a blend, not the frame's own red: " << describe(glow);
    EXPECT_GT(qBlue(glow), 40) << "the window shows through the glow: " << describe(glow);
    EXPECT_EQ(describe(shot.pixel(300, 540)), describe(kWindowColour));
    // The band blinks by the window's opacity now: at every step of the blink (15 % to 95 %) it tints
    // the window red; the compositor may lag behind the steps, so any step will do.
    const QRgb band = display.screenshot().pixel(3, 540);
    EXPECT_GT(qRed(band), qRed(kWindowColour) + 20) << describe(band);
    EXPECT_LT(qBlue(band), qBlue(kWindowColour)) << describe(band);

    // The compositor goes: the frame is the opaque band again, and the window keeps its colour
    // where the glow was.
    ASSERT_TRUE(display.stopClient("xcompmgr"));
    const bool masked = test::waitUntil(
        [&] {
            shot = display.screenshot();
            return !shot.isNull() && shot.pixel(30, 540) == kWindowColour && reddish(shot.pixel(3, 540));
        },
        15000);
    EXPECT_TRUE(masked) << "near the edge: " << describe(shot.pixel(30, 540))
                        << ", the band: " << describe(shot.pixel(3, 540));
    EXPECT_TRUE(chronar.stop());
}
