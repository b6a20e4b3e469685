// The panel of the real program under an X server with a compositor: hovering the hotspot opens it
// over the strip, its total ticks, "Pauza" pauses the ledger, and leaving hides it again.
#include "desktop_steps.h"
#include "ledger/ledger_json.h"
#include "ledger/persistence.h"
#include "ledger/settings.h"
#include "panel_card.h"
#include "shell/local_store.h"
#include "support/chronar_process.h"
#include "support/qt_wait.h"
#include "support/requests.h"
#include "support/screen_checks.h"
#include "support/virtual_display.h"

#include <QColor>
#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include <optional>
#include <tuple>

using namespace chronar;
using test::cardOf;
using test::reddish;
using test::waitForCard;

namespace {

// A top-level window of the program by its title, when the X server shows it.
// The strip's geometry from the window tree: the first window titled "Chronar" (the main window,
// created later and hidden, has the same title).
std::optional<QRect> stripWindow(const test::VirtualDisplay& display) {
    const auto tree = display.run("xwininfo", {"-root", "-tree"});
    if (!tree) {
        return std::nullopt;
    }
    const QRegularExpression line(R"re("Chronar": \("chronar"[^)]*\)\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+))re");
    const auto match = line.match(QString::fromUtf8(*tree));
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    return QRect(match.captured(3).toInt(), match.captured(4).toInt(), match.captured(1).toInt(),
                 match.captured(2).toInt());
}

bool move(const test::VirtualDisplay& display, QPoint to) {
    return display.run("xdotool", {"mousemove", QString::number(to.x()), QString::number(to.y())})
        .has_value();
}

// Starts the program on the display with these requests in its ledger, in the theme when one is
// given.
bool startWith(test::ChronarProcess& chronar, const test::VirtualDisplay& display,
               const std::vector<Request>& requests, const char* theme = nullptr) {
    chronar.useDisplay(display.name());
    std::filesystem::create_directories(chronar.dataDir());
    {
        LocalStore store(chronar.dataDir() / kLocalStoreFileName);
        LedgerState state;
        state.requests = requests;
        if (!store.set(kStateKey, toJsonText(state)) ||
            (theme && !store.set(kSettingsKey, Json{{"theme", theme}}.dump()))) {
            return false;
        }
    }
    return chronar.start();
}

// The pointer goes to the hotspot over the strip's time group; where the panel opens.
std::optional<QRect> hoverOpensPanel(const test::VirtualDisplay& display) {
    std::optional<QRect> hotspot;
    if (!test::waitUntil(
            [&] {
                return (hotspot = test::viewableWindow(display, {"-name", "hotspot"})).has_value();
            },
            10000) ||
        !move(display, hotspot->center())) {
        return std::nullopt;
    }
    std::optional<QRect> panel;
    test::waitUntil(
        [&] {
            return (panel = test::viewableWindow(display, {"-name", "panel"})).has_value();
        },
        10000);
    return panel;
}

} // namespace

class PanelRun : public testing::TestWithParam<const char*> {};

TEST_P(PanelRun, HoverOpensThePanelWhosePauseButtonPausesTheLedger) {
    test::VirtualDisplay display;
    ASSERT_TRUE(display.ready()) << display.error();
    ASSERT_TRUE(display.startClient("xcompmgr", {}));

    test::ChronarProcess chronar;
    ASSERT_TRUE(startWith(chronar, display,
                          {test::request("124721", "active", 3600).named("Intranet", "Opravy formulářů"),
                           test::request("124722", "active", 1800).named("E-shop", "Košík a platby"),
                           test::request("124723", "paused", 600).named("Rezervace", "Storno s voucherem")},
                          GetParam()))
        << chronar.log();

    // The strip places the hotspot over its time group; the pointer goes there.
    const std::optional<QRect> panel = hoverOpensPanel(display);
    ASSERT_TRUE(panel.has_value()) << "the panel did not open";
    const std::optional<QRect> cardSeen = waitForCard(display, *panel);
    ASSERT_TRUE(cardSeen.has_value()) << "the panel window has no card shape";
    const QRect card = *cardSeen;
    EXPECT_EQ(card.top(), 0) << "it drops from the top edge, over the strip";
    EXPECT_EQ(card.width(), 560);
    EXPECT_NEAR(card.center().x(), 960, 1) << "centred like the strip";

    // The total, at the right end of the status row, ticks: once the card has come in (two equal
    // pictures in a row), it changes again.
    const QRect totalBox(card.right() - 160, card.top() + 8, 110, 36);
    QImage settled;
    ASSERT_TRUE(test::waitUntil([&] {
        const QImage now = display.screenshot().copy(totalBox);
        const bool same = !now.isNull() && now == settled;
        settled = now;
        return same;
    }));
    ASSERT_TRUE(test::waitUntil([&] { return display.screenshot().copy(totalBox) != settled; }, 5000))
        << "the total did not tick";
    const QImage open = display.screenshot();
    if (const QByteArray dir = qgetenv("CHRONAR_SHOTS"); !dir.isEmpty()) {
        open.copy(panel->adjusted(-20, 0, 20, 0))
            .save(QString::fromUtf8(dir) + "/panel-" + GetParam() + ".png");
    }

    // "Pauza" is the first button of the bottom row; the point lies in its left padding, off the text.
    const QPoint pause(card.left() + 14 + 6, card.bottom() - 13 - 17);
    EXPECT_FALSE(reddish(open.pixel(pause))) << "not yet in the paused look";
    ASSERT_TRUE(move(display, pause));
    ASSERT_TRUE(display.run("xdotool", {"click", "1"}).has_value());
    // Paused, the card grows by the snooze row and the button, now lower, turns red ("Pokračovat").
    std::optional<QRect> grown;
    std::optional<QRect> pausedSeen;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            grown = test::viewableWindow(display, {"-name", "panel"});
            return grown && grown->height() > panel->height() &&
                   (pausedSeen = cardOf(display, *grown)).has_value() && pausedSeen->height() > card.height();
        },
        5000))
        << "no snooze row";
    const QRect pausedCard = *pausedSeen;
    const QPoint resume(pausedCard.left() + 14 + 6, pausedCard.bottom() - 13 - 17);
    ASSERT_TRUE(test::waitUntil([&] { return reddish(display.screenshot().pixel(resume)); }, 5000))
        << "the button did not turn into the red \"Pokračovat\"";

    // Away from the panel it hides after its delay, and the strip shows the pause markers.
    ASSERT_TRUE(move(display, {960, 700}));
    ASSERT_TRUE(test::waitUntil(
        [&] {
            return !test::viewableWindow(display, {"-name", "panel"}).has_value();
        },
        5000))
        << "the panel stayed open";
    const auto strip = stripWindow(display);
    ASSERT_TRUE(strip.has_value());
    bool markers = false;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            const QImage shot = display.screenshot();
            for (int x = strip->left(); x < strip->left() + 24 && !markers; ++x) {
                for (int y = strip->top(); y <= strip->bottom() && !markers; ++y) {
                    markers = reddish(shot.pixel(x, y));
                }
            }
            return markers;
        },
        5000))
        << "no pause markers on the strip";
    EXPECT_TRUE(chronar.stop());
}

INSTANTIATE_TEST_SUITE_P(Themes, PanelRun, testing::Values("dark", "light"));

namespace {

// The top-level window under the pointer, as the X server finds it (the input shapes included): a
// click there goes to that window.
QString windowUnderPointer(const test::VirtualDisplay& display) {
    int screenNumber = 0;
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(
        xcb_connect(display.name().toLocal8Bit().constData(), &screenNumber), &xcb_disconnect);
    if (xcb_connection_has_error(connection.get())) {
        return QString();
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection.get())).data->root;
    const std::unique_ptr<xcb_query_pointer_reply_t, decltype(&std::free)> reply(
        xcb_query_pointer_reply(connection.get(), xcb_query_pointer(connection.get(), root), nullptr),
        &std::free);
    return reply ? QString::number(reply->child) : QString();
}

QString colourName(QRgb pixel) {
    return QColor(pixel).name();
}

} // namespace

// The room the panel window keeps around the card for its shadow: the window below shows through it
// (not black without a compositor), and the pointer there is over that window, so the panel hides.
class PanelRoom : public testing::TestWithParam<std::tuple<std::string, std::string>> {};

TEST_P(PanelRoom, TheWindowBelowHasTheShadowsRoom) {
    const auto [compositor, theme] = GetParam();
    const bool composited = compositor == "composited";
    test::VirtualDisplay display;
    ASSERT_TRUE(display.ready()) << display.error();
    constexpr QRgb kBelow = 0xff2f5f8f;
    ASSERT_TRUE(display.startClient("display", {"-geometry", "+560+0", "-size", "800x500", "xc:#2f5f8f"}));
    ASSERT_TRUE(test::waitUntil([&] { return display.screenshot().pixel(960, 450) == kBelow; }, 10000));
    const QString below =
        QString::fromUtf8(display.run("xdotool", {"search", "--onlyvisible", "--name", "ImageMagick"})
                              .value_or(QByteArray())
                              .trimmed())
            .split('\n')
            .first();
    if (composited) {
        ASSERT_TRUE(display.startClient("xcompmgr", {}));
    }

    test::ChronarProcess chronar;
    ASSERT_TRUE(startWith(chronar, display,
                          {test::request("124721", "active", 3600).named("Intranet", "Opravy formulářů"),
                           test::request("124722", "paused", 600).named("Rezervace", "Storno s voucherem")},
                          theme.c_str()))
        << chronar.log();
    const std::optional<QRect> panel = hoverOpensPanel(display);
    ASSERT_TRUE(panel.has_value()) << "the panel did not open";
    const std::optional<QRect> cardSeen = waitForCard(display, *panel);
    ASSERT_TRUE(cardSeen.has_value()) << "the panel window has no card shape";
    const QRect card = *cardSeen;
    // Once the card has come in (it slides in for 0.14 s), everything outside it is the window below's.
    ASSERT_TRUE(test::waitUntil(
        [&] { return display.screenshot().pixel(card.left() + 20, card.top() + 20) != kBelow; }, 5000));
    test::waitUntil([] { return false; }, 500);
    const QImage shot = display.screenshot();
    if (const QByteArray dir = qgetenv("CHRONAR_SHOTS"); !dir.isEmpty()) {
        shot.copy(panel->adjusted(-20, 0, 20, 20))
            .save(QString::fromUtf8(dir) + "/panel-room-" + QString::fromStdString(compositor + "-" + theme) +
                  ".png");
    }
    const QPoint room(card.left() - 20, card.top() + 60);
    const QPoint under(card.center().x(), card.bottom() + 30);
    if (composited) {
        // The shadow darkens the window below, which shows through it.
        EXPECT_GT(qBlue(shot.pixel(room)), 60) << colourName(shot.pixel(room)).toStdString();
        EXPECT_GT(qBlue(shot.pixel(under)), 60) << colourName(shot.pixel(under)).toStdString();
    } else {
        EXPECT_EQ(colourName(shot.pixel(room)), colourName(kBelow)) << "beside the card";
        EXPECT_EQ(colourName(shot.pixel(under)), colourName(kBelow)) << "below the card";
        EXPECT_EQ(colourName(shot.pixel(card.bottomLeft())), colourName(kBelow)) << "the rounded corner";
        EXPECT_NE(colourName(shot.pixel(card.left() + 1, card.top() + 1)), colourName(kBelow))
            << "square on top";
    }

    // Over the card's left padding the pointer is the panel's and the panel stays.
    const QString panelId =
        QString::fromUtf8(display.run("xdotool", {"search", "--onlyvisible", "--name", "^panel$"})
                              .value_or(QByteArray())
                              .trimmed());
    ASSERT_FALSE(panelId.isEmpty());
    ASSERT_TRUE(move(display, {card.left() + 5, card.top() + 60}));
    test::waitUntil([] { return false; }, 400);
    ASSERT_TRUE(test::viewableWindow(display, {"-name", "panel"}).has_value());
    EXPECT_EQ(windowUnderPointer(display), panelId);
    // On into the shadow's room: the window below has the pointer (a click there is its), and the
    // panel hides after its delay.
    ASSERT_TRUE(move(display, room));
    EXPECT_EQ(windowUnderPointer(display), below);
    EXPECT_TRUE(test::waitUntil(
        [&] {
            return !test::viewableWindow(display, {"-name", "panel"}).has_value();
        },
        5000))
        << "the panel stayed open";
    EXPECT_TRUE(chronar.stop());
}

INSTANTIATE_TEST_SUITE_P(CompositorsAndThemes, PanelRoom,
                         testing::Combine(testing::Values("plain", "composited"),
                                          testing::Values("dark", "light")),
                         [](const testing::TestParamInfo<PanelRoom::ParamType>& info) {
                             return std::get<0>(info.param) + "_" + std::get<1>(info.param);
                         });
