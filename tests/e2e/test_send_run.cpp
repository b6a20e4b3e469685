// Whole program, signed in against the fake company server: the panel's "Odeslat čas" opens the
// send window, one row's amount is set and the other row left out, and "Odeslat & Archivovat" sends
// exactly one work-log call and archives the request; a failing server leaves the ledger as it was
// and the dialog shows the server's message. The finish dialog and the day calendar open from the
// panel. Everything is pressed through the accessibility tree, as a screen reader would.
#include "desktop_steps.h"
#include "ledger/format.h"
#include "ledger/ledger_json.h"
#include "ledger/persistence.h"
#include "ledger/settings.h"
#include "shell/local_store.h"
#include "shell/secret_store.h"
#include "support/atspi.h"
#include "support/chronar_process.h"
#include "support/fake_servers.h"
#include "support/qt_wait.h"
#include "support/requests.h"
#include "support/virtual_display.h"

#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

namespace fs = std::filesystem;
using namespace chronar;

namespace {

// Czech labels are written as UTF-8 bytes in the source, so they are decoded as UTF-8 before being
// compared with accessible names.
QString qs(const char* text) {
    return QString::fromUtf8(text);
}

// Reads and parses state.json afresh on each call, so a polling condition sees the program's
// newest save. The starting data goes in through the LocalStore instead, which is a different
// file.
LedgerState savedState(const fs::path& dataDir) {
    return parseLedgerState(test::readFile(dataDir / "state.json"));
}

// Adds up the seconds over all days of an entry, so the check on the total holds however the
// amount is divided among the days. An empty object gives 0.
double sum(const test::FakeJson& perDay) {
    double total = 0;
    for (const auto& [day, seconds] : perDay.items()) {
        total += seconds.get<double>();
    }
    return total;
}

// The parameter is the theme name. It is stored as the program's setting and also ends the
// screenshot names, so the two runs do not overwrite each other's pictures.
class SendRun : public testing::TestWithParam<const char*> {};

} // namespace

TEST_P(SendRun, SendFromThePanelReachesTheServerOnceAndArchivesOnlyAfterItSaidYes) {
    if (!qEnvironmentVariableIsSet("CHRONAR_KEYRING_SESSION")) {
        GTEST_SKIP() << "runs inside tests/support/keyring_session.sh";
    }
    const QString theme = GetParam();
    test::VirtualDisplay display;
    ASSERT_TRUE(display.ready()) << display.error();
    ASSERT_TRUE(display.startClient("xcompmgr", {}));
    ASSERT_TRUE(test::Atspi::wake());
    test::Atspi atspi("Chronar");

    test::ChronarProcess chronar;
    chronar.useDisplay(display.name());
    chronar.useSessionBus(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"));
    test::FakeIdentityProvider idp;
    test::FakeCompanyServer company;
    // The fake identity provider must accept the very token that is put into the secret store
    // below; with two different strings the program would not come up signed in.
    idp.acceptRefreshToken("1//send-refresh");
    SecretStore secrets(test::ChronarProcess::kAppId);
    test::await(secrets.write("google_refresh_token", "1//send-refresh"));

    const fs::path dataDir = chronar.dataDir();
    fs::create_directories(dataDir);
    {
        // The store lives only in this block, so it is closed before the program starts and opens
        // its own.
        LocalStore store(dataDir / kLocalStoreFileName);
        LedgerState state;
        const std::string yesterday = shiftDateKey(todayKey(), -1);
        // Two requests with different times: the first is sent, the second is the control that
        // must stay. Both lie on yesterday, which the per-day check on the sent entry relies on.
        state.requests = {
            test::request("124721", "active", 3600).named("Intranet", "Opravy formulářů").on(yesterday),
            test::request("124722", "active", 1800).named("E-shop", "Košík a platby").on(yesterday)};
        ASSERT_TRUE(store.set(kStateKey, toJsonText(state)));
        ASSERT_TRUE(store.set(kSettingsKey, Json{{"theme", theme.toStdString()}}.dump()));
    }
    auto& env = chronar.env();
    // Qt otherwise turns its accessibility bridge on only when the desktop reports assistive
    // technology, and the window contents would be missing from the tree. A process gets its
    // environment at launch, so this has to come before start().
    env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    test::pointAtFakes(env, company, idp);
    ASSERT_TRUE(chronar.start(20000)) << chronar.log() << chronar.output();

    // The panel comes up over the hotspot; its "Odeslat čas" opens the send window.
    ASSERT_TRUE(test::openPanel(display)) << "the panel did not open";
    ASSERT_TRUE(atspi.eventually([&] { return atspi.press(qs("Odeslat čas")); })) << atspi.dump();
    std::optional<QRect> send;
    ASSERT_TRUE(
        test::waitUntil([&] { return (send = test::visibleWindow(display, "Odeslat")).has_value(); }, 10000));
    EXPECT_EQ(send->width(), 800);
    // The pointer leaves the strip, as it would on its way to the dialog.
    test::pointerAway(display);

    // One row's amount, the other row left out.
    ASSERT_TRUE(atspi.eventually([&] { return atspi.setValue(qs("Částka k odeslání: T124721"), 1200); }))
        << atspi.dump();
    ASSERT_TRUE(atspi.press(qs("Zahrnout: T124722")));
    // The text looked for is " · 1 požadavků". Waiting for it makes sure the left-out row has
    // reached the summary before the send button is pressed.
    ASSERT_TRUE(atspi.eventually([&] { return atspi.find(qs("1 požadavků").prepend(" · ")); }, 5000))
        << atspi.dump();
    // The condition is never true, so this is a plain 300 ms pause that lets the window finish
    // painting before the picture. Its result is always false and is therefore not asserted.
    test::waitUntil([] { return false; }, 300);
    test::saveShot(display, *send, "send-window-" + theme);

    ASSERT_TRUE(atspi.press(qs("Odeslat & Archivovat")));
    ASSERT_TRUE(test::waitUntil([&] { return !company.worklogBodies.empty(); }, 10000)) << chronar.log();
    // The save follows the server's answer, so it is polled for. Both halves are needed: a history
    // entry has appeared and just one of the two requests is left.
    ASSERT_TRUE(test::waitUntil(
        [&] {
            const LedgerState state = savedState(dataDir);
            return !state.history.empty() && state.requests.size() == 1;
        },
        10000))
        << "the archived request never reached the saved state";
    ASSERT_TRUE(test::waitUntil([&] { return !test::visibleWindow(display, "Odeslat").has_value(); }, 5000))
        << "the send window stayed";
    // Counted only after the save and the closing of the window, so a second call made in the
    // meantime would show up here. It also guards the index on the next line.
    ASSERT_EQ(company.worklogBodies.size(), 1u);
    const test::FakeJson& body = company.worklogBodies[0];
    ASSERT_EQ(body["entries"].size(), 1u) << body.dump();
    const test::FakeJson& entry = body["entries"][0];
    EXPECT_EQ(entry["tno"], "T124721");
    EXPECT_NEAR(sum(entry["perDay"]), 1200, 1e-6) << entry.dump();
    EXPECT_TRUE(entry["perDay"].contains(shiftDateKey(todayKey(), -1))) << entry.dump();
    {
        const LedgerState state = savedState(dataDir);
        ASSERT_EQ(state.history.size(), 1u);
        EXPECT_EQ(state.history[0].tno, "T124721");
        EXPECT_EQ(state.history[0].logged, 1200);
        ASSERT_EQ(state.requests.size(), 1u);
        EXPECT_EQ(state.requests[0].tno, "T124722");
        // At least 1800 rather than exactly, because the remaining request may go on collecting
        // time while the program runs.
        EXPECT_GE(state.requests[0].held, 1800) << "the other request's time is untouched";
        EXPECT_EQ(state.requests[0].logged, 0);
    }

    // The server fails: its message shows and nothing changes.
    company.script("POST", "/api/v1/worklogs",
                   test::HttpResponse::json(500, R"({"detail":"Brix je nedostupný"})"));
    ASSERT_TRUE(test::openPanel(display));
    ASSERT_TRUE(atspi.eventually([&] { return atspi.press(qs("Odeslat čas")); }));
    test::pointerAway(display);
    ASSERT_TRUE(
        test::waitUntil([&] { return (send = test::visibleWindow(display, "Odeslat")).has_value(); }, 10000));
    ASSERT_TRUE(atspi.eventually([&] { return atspi.press(qs("Odeslat & Pokračovat")); }));
    ASSERT_TRUE(atspi.eventually([&] { return atspi.find(qs("Brix je nedostupný")); })) << atspi.dump();
    // Nothing is supposed to happen now, so there is no event to wait for; the one-second pause
    // gives a wrongly closing dialog time to show itself before the checks.
    test::waitUntil([] { return false; }, 1000);
    EXPECT_EQ(company.worklogBodies.size(), 1u);
    EXPECT_TRUE(test::visibleWindow(display, "Odeslat").has_value()) << "the dialog stays open";
    // The window is looked up again because its place or size may have changed since it opened.
    // The expectation above does not end the test, so the result can still be empty and is tested
    // before use.
    send = test::visibleWindow(display, "Odeslat");
    if (send) {
        test::saveShot(display, *send, "send-failed-" + theme);
    }
    {
        // Still collecting: a save (at most 10.4 s away) shows more than the request held.
        LedgerState state;
        // The last state read is kept outside the condition, so after a timeout the checks below
        // still report which part was wrong. The 12 s limit leaves room over the longest save
        // interval.
        EXPECT_TRUE(test::waitUntil(
            [&] {
                state = savedState(dataDir);
                return state.requests.size() == 1 && state.requests[0].held > 1800;
            },
            12000));
        ASSERT_EQ(state.requests.size(), 1u);
        EXPECT_EQ(state.requests[0].logged, 0);
        EXPECT_GT(state.requests[0].held, 1800);
    }
    ASSERT_TRUE(atspi.press(qs("Zrušit")));
    ASSERT_TRUE(test::waitUntil([&] { return !test::visibleWindow(display, "Odeslat").has_value(); }, 5000));

    // The finish dialog from the panel's "Hotovo", then its day calendar in its place.
    ASSERT_TRUE(test::openPanel(display));
    ASSERT_TRUE(atspi.eventually([&] { return atspi.press(qs("Hotovo")); })) << atspi.dump();
    test::pointerAway(display);
    std::optional<QRect> finish;
    ASSERT_TRUE(
        test::waitUntil([&] { return (finish = test::visibleWindow(display, "Dokon")).has_value(); }, 10000));
    EXPECT_EQ(finish->width(), 460);
    // "E-shop" belongs to T124722, the only request left after the first part, so finding it shows
    // the dialog was opened for that one.
    ASSERT_TRUE(atspi.eventually([&] { return atspi.find(qs("E-shop")); }));
    test::waitUntil([] { return false; }, 300);
    test::saveShot(display, *finish, "finish-window-" + theme);
    ASSERT_TRUE(atspi.press(qs("Rozložení do dní")));
    ASSERT_TRUE(atspi.eventually([&] { return atspi.find(qs("Rovnoměrně")); }));
    // Dialog and calendar match the same title, so the width tells them apart: 460 is still the
    // dialog, 470 the calendar. Each poll refreshes the rectangle, and the picture below uses the
    // last one.
    ASSERT_TRUE(test::waitUntil(
        [&] {
            finish = test::visibleWindow(display, "Dokon");
            return finish && finish->width() == 470;
        },
        5000))
        << "the calendar takes the dialog's place and the window its size";
    test::waitUntil([] { return false; }, 300);
    test::saveShot(display, *finish, "calendar-window-" + theme);
    // This "Hotovo" closes the calendar, not the request. Either of the two buttons looked for
    // next proves that the finish dialog is back.
    ASSERT_TRUE(atspi.press(qs("Hotovo")));
    ASSERT_TRUE(atspi.eventually(
        [&] { return atspi.find(qs("Archivovat bez času")) || atspi.find(qs("Odeslat & Archivovat")); }));

    EXPECT_TRUE(chronar.stop());
    // The token sits in the session's keyring rather than in the program's data folder, so it
    // would outlast the process and is removed by hand.
    test::await(secrets.remove("google_refresh_token"));
}

// Each theme goes through the whole scenario with its own display, servers and program process.
INSTANTIATE_TEST_SUITE_P(Themes, SendRun, testing::Values("dark", "light"));
