#include "ledger/ledger_json.h"
#include "ledger/persistence.h"
#include "shell/local_store.h"
#include "support/chronar_process.h"
#include "support/screen_checks.h"
#include "support/virtual_display.h"

#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <optional>

using namespace chronar;
using test::reddish;

namespace {

// The geometry of chronar's top-level window with that title, from the display's window tree.
std::optional<QRect> windowGeometry(const test::VirtualDisplay& display, const QString& title) {
    auto tree = display.run("xwininfo", {"-root", "-tree"});
    if (!tree) {
        return std::nullopt;
    }
    const QRegularExpression line("\"" + QRegularExpression::escape(title) +
                                  R"re(": \("chronar"[^)]*\)\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+))re");
    auto match = line.match(QString::fromUtf8(*tree));
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    return QRect(match.captured(3).toInt(), match.captured(4).toInt(), match.captured(1).toInt(),
                 match.captured(2).toInt());
}

// Points on the left, right and bottom edges of the 1920 x 1080 screen, where the frame runs.
bool frameOnEveryEdge(const QImage& shot) {
    return reddish(shot.pixel(3, 540)) && reddish(shot.pixel(1916, 300)) && reddish(shot.pixel(960, 1076));
}

bool frameOnAnyEdge(const QImage& shot) {
    return reddish(shot.pixel(3, 540)) || reddish(shot.pixel(1916, 300)) || reddish(shot.pixel(960, 1076));
}

// The strip's time group is drawn in the accent colour (yellow): some pixel near its left end.
bool accentInStrip(const QImage& shot, const QRect& strip) {
    for (int x = strip.x(); x < strip.x() + 80; ++x) {
        for (int y = 0; y < strip.height(); ++y) {
            const QRgb p = shot.pixel(x, y);
            if (qRed(p) > 180 && qGreen(p) > 150 && qBlue(p) < 120) {
                return true;
            }
        }
    }
    return false;
}

// What the display showed at one moment.
struct Look {
    QImage shot;
    std::optional<QRect> strip;
};

Look look(const test::VirtualDisplay& display) {
    Look now;
    now.strip = windowGeometry(display, "Chronar");
    now.shot = display.screenshot();
    return now;
}

void seed(const test::ChronarProcess& chronar, const LedgerState& state) {
    std::filesystem::create_directories(chronar.dataDir());
    LocalStore store(chronar.dataDir() / kLocalStoreFileName);
    ASSERT_TRUE(store.set(kStateKey, toJsonText(state)));
}

} // namespace

// Under a real X server: with nothing active the strip sits centred at the top edge and the red
// frame surrounds the display; with an active request the frame stays away.
TEST(OnScreen, StripAtTheTopAndTheFrameWhileNothingIsCollected) {
    test::VirtualDisplay display;
    ASSERT_TRUE(display.ready()) << display.error();

    QRect emptyStrip;
    {
        test::ChronarProcess chronar;
        chronar.useDisplay(display.name());
        ASSERT_TRUE(chronar.start()) << chronar.log();
        // The frame shows a moment after the warning turns on: wait until it is on the screen.
        Look now;
        const bool shown = test::waitUntil(
            [&] {
                now = look(display);
                return now.strip && !now.shot.isNull() && frameOnEveryEdge(now.shot);
            },
            10000);
        ASSERT_TRUE(chronar.stop());
        ASSERT_FALSE(now.shot.isNull());
        ASSERT_TRUE(now.strip.has_value());
        EXPECT_TRUE(shown) << "no frame on every edge within 10 s";
        emptyStrip = *now.strip;
        EXPECT_EQ(now.strip->y(), 0);
        EXPECT_NEAR(now.strip->x(), (1920 - now.strip->width()) / 2.0, 1.0) << "centred";
        EXPECT_TRUE(reddish(now.shot.pixel(3, 540))) << "frame on the left edge";
        EXPECT_TRUE(reddish(now.shot.pixel(1916, 300))) << "frame on the right edge";
        EXPECT_TRUE(reddish(now.shot.pixel(960, 1076))) << "frame on the bottom edge";
    }
    {
        test::ChronarProcess chronar;
        chronar.useDisplay(display.name());
        LedgerState state;
        Request r;
        r.id = "a";
        r.tno = "T124720";
        r.project = "Intranet";
        r.desc = "Opravy formulářů";
        r.status = "active";
        r.held = 3725;
        r.days = {{"2026-12-15", 1}};
        state.requests = {r};
        seed(chronar, state);
        ASSERT_TRUE(chronar.start()) << chronar.log();
        // The strip shows the ticking total in the accent colour once it has the state.
        Look now;
        const bool ticking = test::waitUntil(
            [&] {
                now = look(display);
                return now.strip && !now.shot.isNull() && accentInStrip(now.shot, *now.strip);
            },
            10000);
        ASSERT_TRUE(ticking) << "no strip with the total in the accent colour within 10 s";
        // A frame would follow the start-up state within a fraction of a second. Two more ticks
        // drawn on the strip (its seconds change twice) put a whole second after the first one:
        // by then a frame would be on the screen. A frame seen earlier ends the wait.
        for (int tick = 0; tick < 2 && !frameOnAnyEdge(now.shot); ++tick) {
            const QImage before = now.shot.copy(*now.strip);
            ASSERT_TRUE(test::waitUntil(
                [&] {
                    now = look(display);
                    return now.strip && !now.shot.isNull() &&
                           (frameOnAnyEdge(now.shot) || now.shot.copy(*now.strip) != before);
                },
                10000))
                << "the strip did not tick";
        }
        ASSERT_TRUE(chronar.stop());
        EXPECT_EQ(now.strip->y(), 0);
        EXPECT_NEAR(now.strip->x(), (1920 - now.strip->width()) / 2.0, 1.0);
        EXPECT_NE(now.strip->width(), emptyStrip.width()) << "the strip follows its content";
        EXPECT_FALSE(reddish(now.shot.pixel(3, 540))) << "no frame while time is collected";
        EXPECT_FALSE(reddish(now.shot.pixel(1916, 300)));
        EXPECT_FALSE(reddish(now.shot.pixel(960, 1076)));
        EXPECT_TRUE(accentInStrip(now.shot, *now.strip)) << "the ticking total in the accent colour";
    }
}
