// Whole program on two displays (one Xvfb screen split into the RandR monitors "left", the primary,
// and "right"): the main window's menu shows the settings window centred on the chosen display;
// choosing the other display and its bottom edge moves the strip and its hotspot there, the light
// theme repaints the strip, start at login writes the autostart entry, and the choices are there
// again after a restart. Driven through the accessibility tree.
#include "desktop_steps.h"
#include "ledger/settings.h"
#include "shell/local_store.h"
#include "support/atspi.h"
#include "support/chronar_process.h"
#include "support/qt_wait.h"
#include "support/randr_monitors.h"
#include "support/virtual_display.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using namespace chronar;

namespace {

QString qs(const char* text) {
    return QString::fromUtf8(text);
}

const QRect kLeft(0, 0, 1920, 1080);
const QRect kRight(1920, 0, 1280, 1024);

// The strip is titled "Chronar" alone (the main window adds its version).
const QString kStrip = QStringLiteral("^Chronar$");

// The mean brightness (0..255) of an area of the screen.
double brightness(const test::VirtualDisplay& display, const QRect& area) {
    const QImage image = display.screenshot().copy(area).convertToFormat(QImage::Format_RGB32);
    if (image.isNull() || image.width() == 0 || image.height() == 0) {
        return -1;
    }
    double sum = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            sum += qGray(image.pixel(x, y));
        }
    }
    return sum / (image.width() * image.height());
}

Json savedSettings(const fs::path& dataDir) {
    LocalStore store(dataDir / kLocalStoreFileName);
    const StoreRead read = store.get(kSettingsKey);
    return settingsFromStoredText(read.ok() ? std::optional<std::string>(read.value) : std::nullopt);
}

// Waits for the strip to stand where `where` says; the last place seen goes to `strip`.
bool stripWhere(const test::VirtualDisplay& display, std::optional<QRect>& strip,
                const std::function<bool(const QRect&)>& where) {
    return test::windowWhere(display, kStrip, strip, where);
}

std::string describe(const std::optional<QRect>& r) {
    return r ? std::to_string(r->x()) + "," + std::to_string(r->y()) + " " + std::to_string(r->width()) +
                   "x" + std::to_string(r->height())
             : "nowhere";
}

} // namespace

TEST(SettingsRun, TheOverlayMovesToTheChosenDisplayAndEdgeAndTheChoicesStay) {
    if (!qEnvironmentVariableIsSet("CHRONAR_KEYRING_SESSION")) {
        GTEST_SKIP()
            << "runs inside tests/support/keyring_session.sh (a session bus for the accessibility tree)";
    }
    test::VirtualDisplay display({kLeft.width() + kRight.width(), kLeft.height()}, 24, {"-noreset"});
    ASSERT_TRUE(display.ready()) << display.error();
    ASSERT_EQ(test::setMonitors(display.name(), {{"left", kLeft, true}, {"right", kRight, false}}), "");
    ASSERT_TRUE(display.startClient("xcompmgr", {}));
    ASSERT_TRUE(test::Atspi::wake());
    test::Atspi atspi("Chronar");

    test::ChronarProcess chronar;
    chronar.useDisplay(display.name());
    chronar.useSessionBus(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"));
    chronar.env().insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    const fs::path dataDir = chronar.dataDir();
    ASSERT_TRUE(chronar.start()) << chronar.log();

    // At the start the strip sits at the top of the primary display.
    std::optional<QRect> strip;
    ASSERT_TRUE(stripWhere(display, strip, [](const QRect& r) {
        return r.top() == 0 && std::abs(r.center().x() - kLeft.center().x()) <= 1;
    })) << describe(strip);
    const double darkStrip = brightness(display, *strip);

    // The main window's menu: "Nastavení".
    ASSERT_TRUE(test::openPanel(display)) << "the panel did not open";
    ASSERT_TRUE(atspi.eventually([&] { return atspi.press(qs("Rozbalit aplikaci")); })) << atspi.dump();
    test::pointerAway(display);
    ASSERT_TRUE(atspi.eventually([&] { return atspi.press(qs("Více")); })) << atspi.dump();
    ASSERT_TRUE(atspi.eventually([&] { return atspi.press(qs("Nastavení")); })) << atspi.dump();
    ASSERT_TRUE(atspi.press(qs("Skrýt do lišty (aplikace běží dál)")));

    // Centred on the chosen display: the primary one, as nothing is chosen yet.
    std::optional<QRect> settings;
    ASSERT_TRUE(test::waitUntil(
        [&] { return (settings = test::visibleWindow(display, QStringLiteral("^Nastavení$"))).has_value(); },
        10000));
    EXPECT_EQ(settings->width(), 460);
    EXPECT_LE(std::abs(settings->center().x() - kLeft.center().x()), 1) << describe(settings);
    EXPECT_LE(std::abs(settings->center().y() - kLeft.center().y()), 1) << describe(settings);
    ASSERT_TRUE(atspi.eventually([&] { return atspi.find(qs("Displej 1 · 1920×1080 · hlavní")); }))
        << atspi.dump();
    test::waitUntil([] { return false; }, 400);
    test::saveShot(display, *settings, "settings-dark");

    // The other display: the strip goes to the top of "right", the hotspot with it.
    ASSERT_TRUE(atspi.press(qs("Displej 2 · 1280×1024")));
    ASSERT_TRUE(stripWhere(display, strip, [](const QRect& r) {
        return r.top() == kRight.top() && std::abs(r.center().x() - kRight.center().x()) <= 1;
    })) << describe(strip);
    std::optional<QRect> hotspot;
    EXPECT_TRUE(test::waitUntil(
        [&] {
            hotspot = test::visibleWindow(display, QStringLiteral("^hotspot$"));
            return hotspot && kRight.contains(*hotspot) && hotspot->top() == kRight.top();
        },
        5000))
        << describe(hotspot);

    // Its bottom edge.
    ASSERT_TRUE(atspi.press(qs("Dole: Displej 2 · 1280×1024")));
    ASSERT_TRUE(stripWhere(display, strip, [](const QRect& r) {
        return r.bottom() == kRight.bottom() && std::abs(r.center().x() - kRight.center().x()) <= 1;
    })) << describe(strip);
    EXPECT_TRUE(test::waitUntil(
        [&] {
            hotspot = test::visibleWindow(display, QStringLiteral("^hotspot$"));
            return hotspot && kRight.contains(*hotspot) && hotspot->bottom() == kRight.bottom();
        },
        5000))
        << describe(hotspot);

    // The light theme: the strip repaints at once, and so does this window.
    ASSERT_TRUE(atspi.press(qs("Světlý")));
    ASSERT_TRUE(test::waitUntil([&] { return brightness(display, *strip) > darkStrip + 60; }, 5000))
        << "dark " << darkStrip << ", now " << brightness(display, *strip);
    test::waitUntil([] { return false; }, 400);
    test::saveShot(display, *settings, "settings-light");
    test::saveShot(display, strip->adjusted(-20, -20, 20, 0), "settings-strip-light");

    // A number typed key by key into the emptied field is stored as typed, rounded.
    const auto idleField = atspi.valueExtents(qs("Práh nečinnosti"));
    ASSERT_TRUE(idleField.has_value()) << atspi.dump();
    display.run("xdotool", {"mousemove", QString::number(idleField->center().x()),
                            QString::number(idleField->center().y()), "click", "1"});
    display.run("xdotool", {"key", "--delay", "50", "ctrl+a", "BackSpace"});
    display.run("xdotool", {"type", "--delay", "80", "7.6"});
    EXPECT_TRUE(test::waitUntil([&] { return savedSettings(dataDir)["idleThresholdMin"] == 8; }, 5000))
        << savedSettings(dataDir).dump();
    // A number set through the accessibility tree is corrected as a typed one would be.
    ASSERT_TRUE(atspi.setValue(qs("Práh nečinnosti"), 500));
    // Start at login: the XDG autostart entry starts this very program.
    ASSERT_TRUE(atspi.press(qs("Spouštět po startu Windows")));
    const fs::path entry =
        fs::path(chronar.path("config").toStdString()) / "autostart" / "cz.chronar.app.desktop";
    ASSERT_TRUE(test::waitUntil([&] { return fs::exists(entry); }, 5000));
    EXPECT_NE(test::readFile(entry).find(std::string(CHRONAR_EXECUTABLE)), std::string::npos)
        << test::readFile(entry);

    ASSERT_TRUE(test::waitUntil([&] { return savedSettings(dataDir)["idleThresholdMin"] == 240; }, 5000));
    // Escape hides the window.
    display.run("xdotool", {"key", "Escape"});
    EXPECT_TRUE(test::waitUntil(
        [&] { return !test::visibleWindow(display, QStringLiteral("^Nastavení$")).has_value(); }, 5000));
    const Json saved = savedSettings(dataDir);
    EXPECT_EQ(saved["preferredDisplay"], "right");
    EXPECT_EQ(saved["anchorByDisplay"], (Json{{"right", "bottom"}}));
    EXPECT_EQ(saved["theme"], "light");
    ASSERT_TRUE(chronar.stop());

    // Started again: the strip comes back to the bottom of "right", in the light theme.
    ASSERT_TRUE(chronar.start()) << chronar.log();
    ASSERT_TRUE(stripWhere(display, strip, [](const QRect& r) {
        return r.bottom() == kRight.bottom() && std::abs(r.center().x() - kRight.center().x()) <= 1;
    })) << describe(strip);
    EXPECT_TRUE(test::waitUntil([&] { return brightness(display, *strip) > darkStrip + 60; }, 5000));
    EXPECT_TRUE(fs::exists(entry));
    EXPECT_TRUE(chronar.stop());
}
