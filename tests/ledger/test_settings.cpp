/*
 * Checks how stored settings text becomes a complete settings document, how single values are read
 * from it, and how an update reaches storage, the event bus and other stores. The first three
 * tests call free functions on JSON values. The last one connects two settings stores to one
 * database file and one bus, loads and starts both before any update, and lets events settle
 * before looking at what arrived.
 */
#include "ledger/settings.h"
#include "shell/event_bus.h"
#include "shell/local_store.h"
#include "support/qt_wait.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace chronar;

namespace {

// Flattens a list to text such as "tno+ project- ", so one string comparison covers both order and
// visibility. get<bool>() throws on anything but a boolean, so show must already have been
// normalised.
std::string fields(const Json& list) {
    std::string out;
    for (const auto& f : list) {
        out += f["field"].get<std::string>() + (f["show"].get<bool>() ? "+ " : "- ");
    }
    return out;
}

} // namespace

TEST(Settings, FieldListNormalisation) {
    struct Case {
        const char* stored;
        const char* expected;
    };
    // Valid entries keep their stored order, the first of two duplicates wins, and missing fields
    // are appended in default order. In the second row bogus is dropped, project stays hidden,
    // task without a show value becomes visible, then requirement and tno follow. A show of 0 is
    // not a boolean and also counts as visible.
    const Case cases[] = {
        {R"([{"field":"tno","show":true},{"field":"project","show":false}])",
         "tno+ project- requirement+ task+ "},
        {R"([{"field":"bogus"},{"field":"project","show":false},{"field":"project","show":true},{"field":"task"}])",
         "project- task+ requirement+ tno- "},
        {R"([{"field":"task","show":0},7,null,{"show":false}])", "task+ project+ requirement+ tno- "},
        {R"("project")", "project+ requirement+ task+ tno- "},
        {R"([])", "project+ requirement+ task+ tno- "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(fields(normaliseFieldList(Json::parse(c.stored))), c.expected);
    }
}

TEST(Settings, LoadingOverlaysTheDefaultsAndKeepsUnknownKeys) {
    const Json loaded = settingsFromStoredText(
        R"({"idleThresholdMin":5,"extra":{"a":1},"anchorByDisplay":null,"stripFields":[{"field":"tno"}]})");
    EXPECT_EQ(loaded["theme"], "dark");
    EXPECT_EQ(loaded["idleThresholdMin"], 5);
    EXPECT_EQ(loaded["extra"], Json({{"a", 1}}));
    EXPECT_EQ(loaded["anchorByDisplay"], Json::object());
    // A stored tno without a show value comes out visible, although tno is hidden when it is
    // merely filled in from the defaults, as appFields shows.
    EXPECT_EQ(fields(loaded["stripFields"]), "tno+ project+ requirement+ task+ ");
    EXPECT_EQ(fields(loaded["appFields"]), "project+ requirement+ task+ tno- ");
    // Unparsable text, JSON that is not an object and absent text all give the plain defaults.
    EXPECT_EQ(settingsFromStoredText("{not json"), defaultSettings());
    EXPECT_EQ(settingsFromStoredText(std::string("[1,2]")), defaultSettings());
    EXPECT_EQ(settingsFromStoredText(std::nullopt), defaultSettings());
}

TEST(Settings, Queries) {
    Json s = defaultSettings();
    s["anchorByDisplay"] = {{"HDMI-1", "bottom"}};
    EXPECT_EQ(displayAnchor(s, std::nullopt), "top");
    EXPECT_EQ(displayAnchor(s, "HDMI-1"), "bottom");
    EXPECT_EQ(displayAnchor(s, "DP-2"), "top");

    // Minutes become seconds: 0.2 gives 12, while 0 and 0.0125 (0.75 seconds) both give 1. A value
    // that is not a number falls back to 1200, the same as 20 minutes.
    const std::pair<Json, double> thresholds[] = {{20, 1200}, {0.2, 12}, {0, 1}, {"x", 1200}, {0.0125, 1}};
    for (const auto& [minutes, seconds] : thresholds) {
        s["idleThresholdMin"] = minutes;
        EXPECT_EQ(idleThresholdSeconds(s), seconds) << minutes.dump();
    }
}

TEST(Settings, UpdateSavesBroadcastsAndAsksForPlacementOnlyWhenNeeded) {
    QTemporaryDir dir;
    // The directory is declared before the store, so it is destroyed after it and the database
    // file outlives its user.
    LocalStore store(std::filesystem::path(dir.path().toStdString()) / "localstore.sqlite3");
    // Seeds an unknown key and an anchor for display A, so the later checks can tell whether
    // updates preserve both.
    ASSERT_TRUE(store.set(kSettingsKey, R"({"anchorByDisplay":{"A":"bottom"},"mine":true})"));
    EventBus bus;
    std::vector<std::string> themes;
    SettingsStore settings(&store, &bus, [&](const std::string& t) { themes.push_back(t); });
    SettingsStore other(&store, &bus);
    settings.load();
    settings.start();
    other.load();
    other.start();
    std::vector<std::string> events;
    auto s1 = bus.listen("cs:settings", [&](const Payload&) { events.push_back("settings"); });
    auto s2 = bus.listen("cs:overlay-reapply", [&](const Payload&) { events.push_back("reapply"); });

    settings.update({{"theme", "light"}, {"idleThresholdMin", 7}});
    test::settle();
    // Neither theme nor idle threshold affects placement, so no reapply event may appear.
    EXPECT_EQ(events, (std::vector<std::string>{"settings"}));
    EXPECT_EQ(themes, (std::vector<std::string>{"dark", "light"}));
    EXPECT_EQ(other.current()["theme"], "light") << "the other window adopts the broadcast";

    events.clear();
    settings.update({{"anchorByDisplay", {{"B", "top"}}}});
    settings.update({{"hotspotFullWidth", true}});
    test::settle();
    // Each of the two updates announces the settings first and asks for placement second.
    EXPECT_EQ(events, (std::vector<std::string>{"settings", "reapply", "settings", "reapply"}));
    // The update named only B, so A surviving shows that anchors are merged per display rather
    // than replaced.
    EXPECT_EQ(settings.current()["anchorByDisplay"], Json({{"A", "bottom"}, {"B", "top"}}));

    // This store has no bus, so whatever it knows beyond the defaults must have come from the
    // database.
    SettingsStore reloaded(&store, nullptr);
    reloaded.load();
    EXPECT_EQ(reloaded.current()["mine"], true) << "unknown keys are written back";
    EXPECT_EQ(reloaded.current()["idleThresholdMin"], 7);
    EXPECT_EQ(reloaded.current(), settings.current());
}
