// The add window of the real program under an X server, with the stub backend: the panel's "+"
// opens it with the eighteen sample items, a search filters both columns, "Aktivovat" puts a helpdesk
// item into the saved ledger, a pasted sentence leaves only its number in the number field, and a
// second start with a chronar:// link hands the link over and ends while the running program
// activates the request. With a server configured and nobody signed in, the window shows the
// sign-in prompt. Screenshots go to CHRONAR_SHOTS when it is set.
#include "ledger/ledger_json.h"
#include "ledger/persistence.h"
#include "ledger/settings.h"
#include "panel_card.h"
#include "shell/local_store.h"
#include "support/chronar_process.h"
#include "support/qt_wait.h"
#include "support/screen_checks.h"
#include "support/virtual_display.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

using namespace chronar;

namespace {

// A viewable top-level window of the program of that size (the add window is the only one of its size).
std::optional<QRect> viewableOfSize(const test::VirtualDisplay& display, QSize size) {
    const auto tree = display.run("xwininfo", {"-root", "-tree"});
    if (!tree) {
        return std::nullopt;
    }
    const QRegularExpression line(
        QStringLiteral(R"re((0x[0-9a-f]+) .*\s%1x%2\+-?\d+\+-?\d+)re").arg(size.width()).arg(size.height()));
    auto it = line.globalMatch(QString::fromUtf8(*tree));
    while (it.hasNext()) {
        if (auto rect = test::viewableWindow(display, {"-id", it.next().captured(1)})) {
            return rect;
        }
    }
    return std::nullopt;
}

bool run(const test::VirtualDisplay& display, const QStringList& xdotool) {
    return display.run("xdotool", xdotool).has_value();
}

bool click(const test::VirtualDisplay& display, QPoint at) {
    return run(display, {"mousemove", QString::number(at.x()), QString::number(at.y())}) &&
           run(display, {"click", "1"});
}

bool near(QRgb pixel, QColor color, int tolerance = 40) {
    return std::abs(qRed(pixel) - color.red()) <= tolerance &&
           std::abs(qGreen(pixel) - color.green()) <= tolerance &&
           std::abs(qBlue(pixel) - color.blue()) <= tolerance;
}

QColor accentOf(const QString& theme) {
    return theme == "light" ? QColor("#e6a700") : QColor("#ffd23c");
}

// The "+" of the panel's button row: between the red "Pokračovat" and the yellow "Odeslat čas".
std::optional<QPoint> plusButton(const QImage& shot, const QRect& card, const QString& theme) {
    const int y = card.bottom() - 13 - 17;
    int redEnd = -1;
    int yellowStart = -1;
    for (int x = card.left(); x < card.right(); ++x) {
        const QRgb pixel = shot.pixel(x, y);
        if (redEnd >= 0 && near(pixel, accentOf(theme), 30)) {
            yellowStart = x;
            break;
        }
        // "Pokračovat" is drawn dimmed while nothing is active: any clear red will do.
        if (qRed(pixel) > qGreen(pixel) + 50 && qRed(pixel) > qBlue(pixel) + 50 &&
            !near(pixel, accentOf(theme), 60)) {
            redEnd = x;
        }
    }
    if (redEnd < 0 || yellowStart < 0) {
        return std::nullopt;
    }
    return QPoint((redEnd + yellowStart) / 2, y);
}

// The main part of the first "Aktivovat" in the helpdesk column (the right half of the window): the
// topmost accent border there, a little inside it.
std::optional<QPoint> firstHelpdeskActivate(const QImage& shot, const QRect& window, const QString& theme) {
    for (int y = window.top() + 110; y < window.bottom(); ++y) {
        for (int x = window.center().x() + 20; x < window.right() - 10; ++x) {
            if (near(shot.pixel(x, y), accentOf(theme), 25)) {
                return QPoint(x + 14, y + 13);
            }
        }
    }
    return std::nullopt;
}

const Request* requestOf(const LedgerState& state, const std::string& tno) {
    for (const auto& r : state.requests) {
        if (r.tno == tno) {
            return &r;
        }
    }
    return nullptr;
}

bool savedActive(const test::ChronarProcess& chronar, const std::string& tno) {
    const LedgerState state = parseLedgerState(test::readFile(chronar.dataDir() / "state.json"));
    const Request* r = requestOf(state, tno);
    return r && r->status == "active";
}

void shoot(const test::VirtualDisplay& display, const QRect& area, const QString& name) {
    if (const QByteArray dir = qgetenv("CHRONAR_SHOTS"); !dir.isEmpty()) {
        display.screenshot().copy(area).save(QString::fromUtf8(dir) + "/" + name + ".png");
    }
}

void seedSettings(test::ChronarProcess& chronar, const char* theme) {
    std::filesystem::create_directories(chronar.dataDir());
    LocalStore store(chronar.dataDir() / kLocalStoreFileName);
    ASSERT_TRUE(store.set(kSettingsKey, Json{{"theme", theme}}.dump()));
}

// Hovers the hotspot and presses the panel's "+": the add window opens.
std::optional<QRect> openAddWindow(const test::VirtualDisplay& display, const QString& theme) {
    std::optional<QRect> hotspot;
    if (!test::waitUntil(
            [&] {
                return (hotspot = test::viewableWindow(display, {"-name", "hotspot"})).has_value();
            },
            10000)) {
        return std::nullopt;
    }
    run(display,
        {"mousemove", QString::number(hotspot->center().x()), QString::number(hotspot->center().y())});
    std::optional<QRect> panel;
    if (!test::waitUntil(
            [&] {
                return (panel = test::viewableWindow(display, {"-name", "panel"})).has_value();
            },
            10000)) {
        return std::nullopt;
    }
    // The card may still grow when the sign-in check ends (by the sign-in prompt): the pointer goes
    // for "+" once the panel has kept its size for 600 ms.
    std::optional<QRect> before;
    test::waitUntil(
        [&] {
            test::waitUntil([] { return false; }, 600);
            panel = test::viewableWindow(display, {"-name", "panel"});
            const bool same = panel && before && *panel == *before;
            before = panel;
            return same;
        },
        15000);
    if (!panel) {
        return std::nullopt;
    }
    const std::optional<QRect> card = test::waitForCard(display, *panel);
    if (!card) {
        return std::nullopt;
    }
    std::optional<QPoint> plus;
    test::waitUntil([&] { return (plus = plusButton(display.screenshot(), *card, theme)).has_value(); },
                    10000);
    if (!plus || !click(display, *plus)) {
        return std::nullopt;
    }
    std::optional<QRect> add;
    test::waitUntil([&] { return (add = viewableOfSize(display, {1320, 720})).has_value(); }, 10000);
    return add;
}

// Waits until two screenshots of the area in a row are the same.
void settleScreen(const test::VirtualDisplay& display, const QRect& area) {
    QImage last;
    test::waitUntil(
        [&] {
            const QImage now = display.screenshot().copy(area);
            const bool same = !now.isNull() && now == last;
            last = now;
            return same;
        },
        5000);
}

} // namespace

class AddRun : public testing::TestWithParam<const char*> {};

TEST_P(AddRun, ListsSearchActivationPasteAndALinkFromASecondStart) {
    const QString theme = QString::fromUtf8(GetParam());
    test::VirtualDisplay display;
    ASSERT_TRUE(display.ready()) << display.error();
    // An ordinary window under the add window's top-left corner; no compositor runs.
    constexpr QRgb kUnderneath = 0xff2f5f8f;
    ASSERT_TRUE(display.startClient("display", {"-geometry", "+250+150", "-size", "200x100", "xc:#2f5f8f"}));
    ASSERT_TRUE(test::waitUntil([&] { return display.screenshot().pixel(300, 180) == kUnderneath; }, 10000));

    test::ChronarProcess chronar;
    chronar.useDisplay(display.name());
    seedSettings(chronar, GetParam());
    ASSERT_TRUE(chronar.start()) << chronar.log();

    const std::optional<QRect> add = openAddWindow(display, theme);
    ASSERT_TRUE(add.has_value()) << "the add window did not open";
    settleScreen(display, *add);
    shoot(display, *add, "add-lists-" + theme);
    // The window is cut to its rounded card: the window below shows in the corner, not black.
    EXPECT_EQ(QColor(display.screenshot().pixel(add->topLeft())).name(), QColor(kUnderneath).name());

    // The search has the keyboard when the window opens: part of a project's name filters both
    // columns ("Rezervační portál": one helpdesk item and its plan items).
    const QImage before = display.screenshot().copy(*add);
    ASSERT_TRUE(run(display, {"type", "--delay", "40", "rezerv"}));
    ASSERT_TRUE(test::waitUntil([&] { return display.screenshot().copy(*add) != before; }, 5000));
    settleScreen(display, *add);
    const QImage searched = display.screenshot();
    shoot(display, *add, "add-search-" + theme);

    // Its "Aktivovat": the item goes into the saved ledger as active, and leaves the list.
    const auto activate = firstHelpdeskActivate(searched, *add, theme);
    ASSERT_TRUE(activate.has_value()) << "no Aktivovat in the helpdesk column";
    ASSERT_TRUE(click(display, *activate));
    ASSERT_TRUE(test::waitUntil([&] { return savedActive(chronar, "T124720"); }, 10000))
        << "the helpdesk item did not reach the saved ledger";
    settleScreen(display, *add);
    shoot(display, *add, "add-activated-" + theme);

    // A sentence copied from the search and pasted into the number field leaves only the number.
    // The search box takes the right part of the tool row, below the header.
    ASSERT_TRUE(click(display, QPoint(add->left() + add->width() * 6 / 10, add->top() + 81)));
    ASSERT_TRUE(run(display, {"key", "ctrl+a", "BackSpace"}));
    ASSERT_TRUE(run(display, {"type", "--delay", "20", "viz T123456 v Brixu"}));
    ASSERT_TRUE(run(display, {"key", "ctrl+a", "ctrl+c", "BackSpace", "shift+Tab", "ctrl+v"}));
    settleScreen(display, *add);
    shoot(display, *add, "add-paste-" + theme);
    // Enter looks it up (the stub knows every number), activates it and closes the window.
    ASSERT_TRUE(run(display, {"key", "Return"}));
    ASSERT_TRUE(test::waitUntil([&] { return savedActive(chronar, "T123456"); }, 10000));
    ASSERT_TRUE(test::waitUntil(
        [&] {
            return !viewableOfSize(display, {1320, 720}).has_value();
        },
        5000))
        << "a successful lookup closes the window";

    // A second start with a link: it ends with 0 at once, the running program activates T1.
    QProcess second;
    second.setProcessEnvironment(chronar.env());
    second.start(CHRONAR_EXECUTABLE, {"chronar://T1"});
    ASSERT_TRUE(second.waitForStarted(5000));
    // Generous: the hand-over takes milliseconds.
    ASSERT_TRUE(test::waitUntil([&] { return second.state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    ASSERT_TRUE(test::waitUntil([&] { return savedActive(chronar, "T1"); }, 10000))
        << "the running program did not activate the link's request";

    // A link without a number only reports on the console of the running program.
    QProcess third;
    third.setProcessEnvironment(chronar.env());
    third.start(CHRONAR_EXECUTABLE, {"chronar://nic"});
    ASSERT_TRUE(third.waitForFinished(10000));
    EXPECT_EQ(third.exitCode(), 0);
    QString console;
    EXPECT_TRUE(test::waitUntil(
        [&] {
            console += QString::fromUtf8(chronar.output().c_str());
            return console.contains(
                QStringLiteral("Deep link – požadavek se nepodařilo aktivovat: chronar://nic"));
        },
        5000))
        << console.toStdString();
    EXPECT_TRUE(chronar.running());
    EXPECT_TRUE(chronar.stop());
}

TEST_P(AddRun, WithAServerAndNoSignInTheWindowShowsTheSignInPrompt) {
    const QString theme = QString::fromUtf8(GetParam());
    test::VirtualDisplay display;
    ASSERT_TRUE(display.ready()) << display.error();

    test::ChronarProcess chronar;
    chronar.useDisplay(display.name());
    seedSettings(chronar, GetParam());
    // A server nobody listens on; the browser the sign-in would open is a script that notes it.
    QDir().mkpath(chronar.path("bin"));
    const QString opener = chronar.path("bin/xdg-open");
    {
        QFile file(opener);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\nexit 0\n");
        file.close();
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    }
    auto& env = chronar.env();
    env.insert("PATH", chronar.path("bin") + ":" + env.value("PATH"));
    env.insert("BROWSER", opener);
    env.insert("CHRONAR_API_BASE_URL", "http://127.0.0.1:9");
    env.insert("CHRONAR_GOOGLE_CLIENT_ID", "client");
    ASSERT_TRUE(chronar.start()) << chronar.log();

    const std::optional<QRect> add = openAddWindow(display, theme);
    ASSERT_TRUE(add.has_value()) << "the add window did not open";
    // The attention card's amber box lies under the header, once the sign-in check has ended (the
    // text "Ověřuji přihlášení…" shows meanwhile).
    const auto amberShown = [&] {
        const QImage shot = display.screenshot();
        for (int y = add->top() + 40; y < add->top() + 140; ++y) {
            for (int x = add->left() + 10; x < add->left() + 200; ++x) {
                const QRgb p = shot.pixel(x, y);
                if (qRed(p) > 120 && qGreen(p) > 70 && qBlue(p) < 90 && qRed(p) > qBlue(p) + 60) {
                    return true;
                }
            }
        }
        return false;
    };
    const bool amber = test::waitUntil(amberShown, 10000);
    settleScreen(display, *add);
    shoot(display, *add, "add-gate-" + theme);
    EXPECT_TRUE(amber) << "no sign-in prompt";
    // Escape closes the window (and stops the waiting sign-in).
    ASSERT_TRUE(run(display, {"key", "Escape"}));
    EXPECT_TRUE(test::waitUntil([&] { return !viewableOfSize(display, {1320, 720}).has_value(); }, 5000));
    EXPECT_TRUE(chronar.stop());
}

INSTANTIATE_TEST_SUITE_P(Themes, AddRun, testing::Values("dark", "light"));
