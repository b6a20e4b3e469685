// Whole program on two displays of different scale side by side, in either order: a 2x display
// beside a 1x one, the left one the primary. One Xvfb screen split into RandR monitors; the program
// scales each by its name (QT_SCREEN_SCALE_FACTORS), as a desktop does with a laptop and a monitor.
// Started with either display chosen, the strip and the settings window come up there; choosing the
// other display in the settings window moves the strip over. On each display both are as large as
// their content at that display's scale: twice as large on the 2x one as on the 1x one.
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

using namespace chronar;

namespace {

struct Screen {
    std::string name;
    QRect bounds; // physical pixels
    int scale;
};

struct Desk {
    const char* name;
    Screen left; // the primary
    Screen right;
};

const Desk kDesks[] = {
    {"hidpi_left", {"laptop", QRect(0, 0, 2560, 1600), 2}, {"monitor", QRect(2560, 0, 1920, 1080), 1}},
    {"hidpi_right", {"monitor", QRect(0, 0, 1920, 1080), 1}, {"laptop", QRect(1920, 0, 2560, 1600), 2}},
};

const QString kStrip = QStringLiteral("^Chronar$");
const QString kSettings = QStringLiteral("^Nastavení$");

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

std::string describe(const std::optional<QRect>& r) {
    return r ? std::to_string(r->x()) + "," + std::to_string(r->y()) + " " + std::to_string(r->width()) +
                   "x" + std::to_string(r->height())
             : "nowhere";
}

// The settings window's button for a display: "Displej 1 · 2560×1600 · hlavní".
QString displayButton(int number, const Screen& screen, bool primary) {
    return qs("Displej " + std::to_string(number) + " · " + std::to_string(screen.bounds.width()) + "×" +
              std::to_string(screen.bounds.height()) + (primary ? " · hlavní" : ""));
}

bool atTopCentre(const QRect& r, const Screen& screen) {
    return r.top() == screen.bounds.top() && std::abs(r.center().x() - screen.bounds.center().x()) <= 1;
}

bool centred(const QRect& r, const Screen& screen) {
    return std::abs(r.center().x() - screen.bounds.center().x()) <= 1 &&
           std::abs(r.center().y() - screen.bounds.center().y()) <= 1;
}

// A window's size on the 2x display is twice its size on the 1x one.
void expectTwiceAsLarge(const QRect& onHidpi, const QRect& onPlain) {
    EXPECT_EQ(onHidpi.size(), onPlain.size() * 2)
        << describe(onHidpi) << " at 2x, " << describe(onPlain) << " at 1x";
}

// What one run of the program showed: the strip and the settings window on the display chosen at
// the start, then the strip on the display chosen in the settings window.
struct Seen {
    QRect strip;
    QRect settings;
    QRect stripAfterChoice;
};

const char* theme(const Screen& screen) {
    return screen.scale == 2 ? "light" : "dark";
}

// Starts the program with `chosen` as the chosen display, opens the settings window from the main
// window's menu and there chooses the display `then` (numbered as the settings window lists them).
void runOnce(const test::VirtualDisplay& display, const Desk& desk, const Screen& chosen, const Screen& then,
             int thenNumber, Seen& seen) {
    test::Atspi atspi("Chronar");
    test::ChronarProcess chronar;
    chronar.useDisplay(display.name());
    chronar.useSessionBus(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"));
    chronar.env().insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    chronar.env().insert("QT_SCREEN_SCALE_FACTORS",
                         qs(desk.left.name + "=" + std::to_string(desk.left.scale) + ";" + desk.right.name +
                            "=" + std::to_string(desk.right.scale)));
    {
        std::filesystem::create_directories(chronar.dataDir());
        LocalStore store(chronar.dataDir() / kLocalStoreFileName);
        // Both themes on each desk: the light one on the 2x display, the dark one on the 1x one.
        ASSERT_TRUE(store.set(kSettingsKey,
                              Json{{"preferredDisplay", chosen.name}, {"theme", theme(chosen)}}.dump()));
    }
    ASSERT_TRUE(chronar.start()) << chronar.log();

    // The strip starts on the primary display and goes to the chosen one at once.
    std::optional<QRect> strip;
    EXPECT_TRUE(test::windowWhere(display, kStrip, strip, [&](const QRect& r) {
        return atTopCentre(r, chosen);
    })) << describe(strip);
    ASSERT_TRUE(strip);
    seen.strip = *strip;
    std::optional<QRect> hotspot;
    EXPECT_TRUE(test::windowWhere(display, QStringLiteral("^hotspot$"), hotspot, [&](const QRect& r) {
        return r.top() == chosen.bounds.top() && r.height() == 3 * chosen.scale && seen.strip.contains(r);
    })) << describe(hotspot);

    // The settings window, from the main window's menu, centred on the chosen display.
    ASSERT_TRUE(test::openPanel(display)) << "the panel did not open";
    ASSERT_TRUE(atspi.eventually([&] { return atspi.press(qs("Rozbalit aplikaci")); })) << atspi.dump();
    test::pointerAway(display);
    ASSERT_TRUE(atspi.eventually([&] { return atspi.press(qs("Více")); })) << atspi.dump();
    ASSERT_TRUE(atspi.eventually([&] { return atspi.press(qs("Nastavení")); })) << atspi.dump();
    std::optional<QRect> settings;
    EXPECT_TRUE(test::windowWhere(display, kSettings, settings, [&](const QRect& r) {
        return centred(r, chosen);
    })) << describe(settings);
    ASSERT_TRUE(settings);
    seen.settings = *settings;
    test::saveShot(display, desk.left.bounds.united(desk.right.bounds),
                   qs(std::string("two-displays-") + desk.name + "-" + chosen.name + "-" + theme(chosen)));

    // The other display chosen there: the strip goes over to it.
    ASSERT_TRUE(atspi.eventually([&] {
        return atspi.press(displayButton(thenNumber, then, thenNumber == 1));
    })) << atspi.dump();
    EXPECT_TRUE(test::windowWhere(display, kStrip, strip, [&](const QRect& r) {
        return atTopCentre(r, then);
    })) << describe(strip);
    ASSERT_TRUE(strip);
    seen.stripAfterChoice = *strip;
    EXPECT_TRUE(test::windowWhere(display, QStringLiteral("^hotspot$"), hotspot, [&](const QRect& r) {
        return r.top() == then.bounds.top() && r.height() == 3 * then.scale &&
               seen.stripAfterChoice.contains(r);
    })) << describe(hotspot);
    EXPECT_TRUE(chronar.stop());
}

} // namespace

class TwoDisplaysRun : public testing::TestWithParam<Desk> {};

// Each display chosen at the start once, the other chosen afterwards: the strip and the settings
// window on each display, the strip going over both ways while the program runs.
TEST_P(TwoDisplaysRun, StripAndSettingsTakeTheChosenDisplaysScale) {
    if (!qEnvironmentVariableIsSet("CHRONAR_KEYRING_SESSION")) {
        GTEST_SKIP()
            << "runs inside tests/support/keyring_session.sh (a session bus for the accessibility tree)";
    }
    const Desk& desk = GetParam();
    const Screen& primary = desk.left;
    const Screen& other = desk.right;
    test::VirtualDisplay display(desk.left.bounds.united(desk.right.bounds).size(), 24, {"-noreset"});
    ASSERT_TRUE(display.ready()) << display.error();
    ASSERT_EQ(test::setMonitors(display.name(), {{desk.left.name, desk.left.bounds, true},
                                                 {desk.right.name, desk.right.bounds, false}}),
              "");
    ASSERT_TRUE(test::Atspi::wake());

    Seen startedOnOther;
    {
        SCOPED_TRACE("started with " + other.name + " chosen");
        runOnce(display, desk, other, primary, 1, startedOnOther);
    }
    if (HasFatalFailure()) {
        return;
    }
    Seen startedOnPrimary;
    {
        SCOPED_TRACE("started with " + primary.name + " chosen");
        runOnce(display, desk, primary, other, 2, startedOnPrimary);
    }
    if (HasFatalFailure()) {
        return;
    }

    // Twice as large on the 2x display as on the 1x one.
    const bool hidpiPrimary = primary.scale == 2;
    const Seen& hidpi = hidpiPrimary ? startedOnPrimary : startedOnOther;
    const Seen& plain = hidpiPrimary ? startedOnOther : startedOnPrimary;
    expectTwiceAsLarge(hidpi.strip, plain.strip);
    expectTwiceAsLarge(hidpi.settings, plain.settings);
    // Each run ends on the display it did not start on.
    expectTwiceAsLarge(plain.stripAfterChoice, hidpi.stripAfterChoice);
    EXPECT_EQ(startedOnOther.strip.size(), startedOnPrimary.stripAfterChoice.size());
    EXPECT_EQ(startedOnPrimary.strip.size(), startedOnOther.stripAfterChoice.size());
}

INSTANTIATE_TEST_SUITE_P(BothOrders, TwoDisplaysRun, testing::ValuesIn(kDesks),
                         [](const testing::TestParamInfo<Desk>& info) {
                             return std::string(info.param.name);
                         });
