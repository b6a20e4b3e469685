// The settings window: what it derives from the settings and the displays (pure), what its number
// entries and field list actions store, and the view on a page beside the strip's page, driven
// through its controls.
#include "ledger/settings.h"
#include "page/page.h"
#include "page/placement.h"
#include "shell/autostart.h"
#include "shell/events.h"
#include "shell/local_store.h"
#include "support/fake_scheduler.h"
#include "support/fake_window_ops.h"
#include "support/qt_find.h"
#include "support/qt_wait.h"
#include "ui/settings/settings_content.h"
#include "ui/settings/settings_controls.h"
#include "ui/settings/settings_view.h"
#include "ui/widgets/segmented_choice.h"
#include "ui/widgets/switch.h"
#include "ui/widgets/theme_apply.h"
#include "ui/widgets/themed_label.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace chronar;
using test::named;
using test::showsText;

namespace {

// Decodes UTF-8, which matters because the window's labels are Czech: names such as "Požadavek"
// have to arrive as the same characters that the controls carry, or the lookup by name finds
// nothing.
QString qs(const char* text) {
    return QString::fromUtf8(text);
}

// Keeps the given order, which is the order of the rows, and adds no missing fields. A test can
// therefore hand over an incomplete list on purpose and watch how the code under test fills it up.
Json fieldList(std::initializer_list<std::pair<const char*, bool>> fields) {
    Json list = Json::array();
    for (const auto& [field, show] : fields) {
        // The two inner pairs are led by strings, so together they become one object such as
        // {"field": "tno", "show": true}, appended as a single element.
        list.push_back({{"field", field}, {"show", show}});
    }
    return list;
}

// Folds position and visibility into one comparable list: a hidden field gets a trailing "-", so
// {"field": "tno", "show": false} reads "tno-". One comparison then catches a wrong order as well
// as a wrong switch. Elements need a text "field" and a boolean "show".
std::vector<std::string> order(const Json& list) {
    std::vector<std::string> fields;
    for (const auto& element : list) {
        fields.push_back(element["field"].get<std::string>() + (element["show"].get<bool>() ? "" : "-"));
    }
    return fields;
}

} // namespace

// --- pure ----------------------------------------------------------------------------------------

TEST(SettingsEntries, TypedNumbersAreStoredWholeAndWithinTheirLimits) {
    struct Case {
        const NumberLimits* limits;
        const char* entry;
        std::int64_t stored;
    };
    // The order of the work shows in the results: the text is read as a number, rounded, then held
    // within the limits. "7.49" gives 7 and "7,5" gives 8, while "0.4" rounds to 0 and is raised
    // to 1. Text that isn't a whole number expression takes the minimum, so "5e" gives 1 and not
    // 5. An overflowing "1e400" still counts as a large number and gives 240, unlike "inf", which
    // gives 1.
    const Case cases[] = {
        {&kIdleLimits, "20", 20},
        {&kIdleLimits, "0", 1},
        {&kIdleLimits, "500", 240},
        {&kIdleLimits, "7.6", 8},
        {&kIdleLimits, "7,5", 8},
        {&kIdleLimits, "7.49", 7},
        {&kIdleLimits, "0.4", 1},
        {&kIdleLimits, "-3", 1},
        {&kIdleLimits, " 12 ", 12},
        {&kIdleLimits, "+5", 5},
        {&kIdleLimits, ".5", 1},
        {&kIdleLimits, "1e2", 100},
        {&kIdleLimits, "1e400", 240},
        {&kIdleLimits, "1e-400", 1},
        {&kIdleLimits, "99999999999999999999999", 240},
        {&kIdleLimits, "", 1},
        {&kIdleLimits, "  ", 1},
        {&kIdleLimits, "-", 1},
        {&kIdleLimits, "5e", 1},
        {&kIdleLimits, "1.2.3", 1},
        {&kIdleLimits, "abc", 1},
        {&kIdleLimits, "inf", 1},
        {&kShowDelayLimits, "3001", 3000},
        {&kShowDelayLimits, "", 0},
        {&kShowDelayLimits, "x", 0},
        {&kShowDelayLimits, "49.5", 50},
        {&kShowDelayLimits, "-10", 0},
        {&kShowDelayLimits, "130", 130},
        {&kHideDelayLimits, "10001", 10000},
        {&kHideDelayLimits, "", 0},
        {&kHideDelayLimits, "250", 250},
    };
    for (const auto& c : cases) {
        // The entry and its limits go into the message because the same text has different results
        // per field: an empty entry is 1 for the idle limits and 0 for the delays.
        EXPECT_EQ(entryValue(c.entry, *c.limits), c.stored)
            << "\"" << c.entry << "\" within " << c.limits->min << ".." << c.limits->max;
    }
}

// A step goes to the next multiple of the step size instead of adding the step to the current
// value. With steps of 50, 120 goes up to 150, not 170, and down to 100. From a value already on
// the grid the full step is taken: 50 by 10 steps is 550. The limits apply last, so 3000 stays
// 3000.
TEST(SettingsEntries, ArrowKeysStepOntoTheStepGrid) {
    struct Case {
        const NumberLimits* limits;
        // A double, because a stored threshold may be a fraction. From 0.15 a step up gives 1; a
        // step down would reach 0 and is raised to the minimum, again 1.
        double current;
        int steps;
        std::int64_t stored;
    };
    const Case cases[] = {
        {&kShowDelayLimits, 0, 1, 50},      {&kShowDelayLimits, 120, 1, 150},
        {&kShowDelayLimits, 120, -1, 100},  {&kShowDelayLimits, 150, -1, 100},
        {&kShowDelayLimits, 2990, 1, 3000}, {&kShowDelayLimits, 3000, 1, 3000},
        {&kShowDelayLimits, 0, -1, 0},      {&kShowDelayLimits, 50, 10, 550},
        {&kHideDelayLimits, 50, 1, 100},    {&kHideDelayLimits, 50, -1, 0},
        {&kIdleLimits, 20, 1, 21},          {&kIdleLimits, 240, 1, 240},
        {&kIdleLimits, 1, -1, 1},           {&kIdleLimits, 0.15, 1, 1},
        {&kIdleLimits, 0.15, -1, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(steppedValue(c.current, c.steps, *c.limits), c.stored) << c.current << " by " << c.steps;
    }
}

// Showing a number does not correct it: 0.15 stays "0.15" although an entry of that text would be
// stored as 1. Whole numbers carry no decimal part.
TEST(SettingsEntries, StoredNumbersAreShownAsTheyAre) {
    EXPECT_EQ(numberText(20), "20");
    EXPECT_EQ(numberText(0.15), "0.15");
    EXPECT_EQ(numberText(1500), "1500");
    EXPECT_EQ(numberText(0), "0");
}

TEST(FieldListEditing, MovesSwapNeighboursAndSwitchesFlipOneField) {
    // Shared by the cases and const, so each one that uses it starts from project, requirement,
    // task and a hidden tno, whatever the cases before it returned.
    const Json defaults = defaultFieldList();
    struct Case {
        const char* what;
        Json result;
        std::vector<std::string> order;
    };
    // Moves past either end and an index outside the list change nothing. In the partial case
    // {tno} is first completed to tno, project, requirement, task; moving index 0 down then gives
    // project, tno, requirement, task. A value that is no list is replaced by the defaults before
    // index 1 is switched off.
    const Case cases[] = {
        {"first down", movedField(defaults, 0, +1), {"requirement", "project", "task", "tno-"}},
        {"last up", movedField(defaults, 3, -1), {"project", "requirement", "tno-", "task"}},
        {"first up", movedField(defaults, 0, -1), {"project", "requirement", "task", "tno-"}},
        {"last down", movedField(defaults, 3, +1), {"project", "requirement", "task", "tno-"}},
        {"out of range", movedField(defaults, 7, -1), {"project", "requirement", "task", "tno-"}},
        {"show tno", toggledField(defaults, 3), {"project", "requirement", "task", "tno"}},
        {"hide project", toggledField(defaults, 0), {"project-", "requirement", "task", "tno-"}},
        // A stored list is made whole first, as the settings load it.
        {"partial list",
         movedField(fieldList({{"tno", true}}), 0, +1),
         {"project", "tno", "requirement", "task"}},
        {"not a list", toggledField(Json("x"), 1), {"project", "requirement-", "task", "tno-"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(order(c.result), c.order) << c.what;
    }
}

// After the field and its label, a row holds four flags: shown, main badge, can move up, can move
// down. Hence the first row can't go up, the last can't go down, and the second argument of
// fieldRows decides whether a badge is given at all.
TEST(FieldListEditing, RowsCarryLabelsMovesAndTheMainBadge) {
    const std::vector<FieldRow> app = fieldRows(defaultFieldList(), true);
    ASSERT_EQ(app.size(), 4u);
    EXPECT_EQ(app[0], (FieldRow{"project", "Projekt", true, true, false, true}));
    EXPECT_EQ(app[1], (FieldRow{"requirement", "Požadavek", true, false, true, true}));
    EXPECT_EQ(app[2].label, "Úkol");
    EXPECT_EQ(app[3], (FieldRow{"tno", "ID úkolu (T)", false, false, true, false}));
    EXPECT_FALSE(fieldRows(defaultFieldList(), false)[0].mainBadge) << "the strip list has no badge";

    struct Case {
        Json list;
        int badgeAt; // -1: none
    };
    // The badge belongs to the first shown field, not to the first row. With project hidden it
    // moves to index 1, with just tno shown to index 3, and with nothing shown there is none. The
    // two-field list is completed behind its own entries, so tno keeps index 0.
    const Case cases[] = {
        {fieldList({{"project", false}, {"requirement", true}, {"task", true}, {"tno", false}}), 1},
        {fieldList({{"project", false}, {"requirement", false}, {"task", false}, {"tno", false}}), -1},
        {fieldList({{"tno", true}, {"project", true}}), 0},
        {fieldList({{"project", false}, {"requirement", false}, {"task", false}, {"tno", true}}), 3},
    };
    for (const auto& c : cases) {
        const std::vector<FieldRow> rows = fieldRows(c.list, true);
        int badgeAt = -1;
        int badges = 0;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].mainBadge) {
                // Keeps the index of the first badge while the counter goes on, so a second badge
                // further down fails the test even when the first one is in the right place.
                badgeAt = badgeAt < 0 ? static_cast<int>(i) : badgeAt;
                ++badges;
            }
        }
        EXPECT_EQ(badgeAt, c.badgeAt) << c.list.dump();
        EXPECT_LE(badges, 1) << c.list.dump();
    }
}

TEST(DisplayOptions, FromTheShellsDisplayList) {
    // The values are name, scale, position and size. The displays lie side by side: "right" starts
    // at 1920, and "twin" at 4480, which is 1920 + 2560. The unnamed one lies to the left of the
    // origin, hence its negative x.
    const DisplayInfo left{"left", 1.0, {0, 0}, {1920, 1080}};
    const DisplayInfo right{"right", 2.0, {1920, 0}, {2560, 1440}};
    const DisplayInfo unnamed{"", 1.0, {-1920, 0}, {1920, 1080}};
    const DisplayInfo twin{"twin", 1.0, {4480, 0}, {1920, 1080}};
    // The records below are built by merging a few changes into these defaults, so a test states
    // just what differs from them.
    const Json none = defaultSettings();
    const Json onRight =
        mergeSettings(none, Json{{"preferredDisplay", "right"}, {"anchorByDisplay", {{"right", "bottom"}}}});

    auto options = displayOptions({left, right}, left, onRight);
    ASSERT_EQ(options.size(), 2u);
    // An option holds the stored name, the title, the name as displayed, whether it is selected,
    // and the edge. The number in the title is the place in the list counted from 1, and the size
    // is shown unscaled even at scale 2. "left" has no stored edge and gets "top".
    EXPECT_EQ(options[0], (DisplayOption{"left", "Displej 1 · 1920×1080 · hlavní", "left", false, "top"}));
    EXPECT_EQ(options[1], (DisplayOption{"right", "Displej 2 · 2560×1440", "right", true, "bottom"}));

    // Names missing: listed with "neznámý název", never selected; two displays of one size are told
    // apart by their number, and only the primary is marked.
    options = displayOptions({unnamed, left, twin}, left, none);
    EXPECT_EQ(options[0], (DisplayOption{"", "Displej 1 · 1920×1080", "neznámý název", false, "top"}));
    EXPECT_EQ(options[1].title, "Displej 2 · 1920×1080 · hlavní");
    EXPECT_EQ(options[2].title, "Displej 3 · 1920×1080");

    // A primary without a name is marked by being that display.
    options = displayOptions({unnamed, DisplayInfo{"", 1.0, {0, 0}, {1280, 1024}}}, unnamed, none);
    // Both displays here have an empty name, so comparing names would mark the two of them. The
    // position and size tell them apart.
    EXPECT_EQ(options[0].title, "Displej 1 · 1920×1080 · hlavní");
    EXPECT_EQ(options[1].title, "Displej 2 · 1280×1024");
    EXPECT_FALSE(options[0].selected || options[1].selected);

    // An edge the placement does not know puts the overlay at the bottom, and the choice says so.
    const Json odd = mergeSettings(none, Json{{"anchorByDisplay", {{"left", "middle"}, {"right", 7}}}});
    options = displayOptions({left, right}, left, odd);
    EXPECT_EQ(options[0].anchor, "bottom");
    EXPECT_EQ(options[1].anchor, "top") << "not a text: no entry";

    // No primary known: nothing is marked.
    EXPECT_EQ(displayOptions({left}, std::nullopt, none)[0].title, "Displej 1 · 1920×1080");

    // A preferred display that is not connected selects nothing.
    const Json gone = mergeSettings(none, Json{{"preferredDisplay", "gone"}});
    for (const auto& option : displayOptions({left, right}, left, gone)) {
        EXPECT_FALSE(option.selected) << option.name;
    }
    // Two displays of one name: the overlay goes to the first, and only the first is selected.
    const Json onScreen = mergeSettings(none, Json{{"preferredDisplay", "screen"}});
    options = displayOptions(
        {DisplayInfo{"screen", 1, {0, 0}, {800, 600}}, DisplayInfo{"screen", 1, {800, 0}, {800, 600}}},
        std::nullopt, onScreen);
    EXPECT_TRUE(options[0].selected);
    EXPECT_FALSE(options[1].selected);
}

TEST(SettingsContent, AutomaticOptionAndLenientReading) {
    // The arguments are the settings, the displays, the primary display, whether start at login is
    // on, and its error. The last two come from the shell and not from the settings record.
    SettingsContent content = settingsContent(defaultSettings(), {}, std::nullopt, false, std::nullopt);
    EXPECT_TRUE(content.automaticSelected);
    EXPECT_TRUE(content.displays.empty());
    EXPECT_EQ(content.idleThresholdMin, 20);
    EXPECT_EQ(content.hotspotShowDelayMs, 0);
    EXPECT_EQ(content.panelHideDelayMs, 50);
    EXPECT_EQ(content.theme, "dark");
    EXPECT_EQ(content.appFields, fieldRows(defaultFieldList(), true));

    // A record broadcast by an older or broken window: every value reads as its default.
    const Json odd = Json{{"preferredDisplay", ""},
                          {"idleThresholdMin", "abc"},
                          {"theme", "blue"},
                          {"stripFields", "x"},
                          {"hotspotFullWidth", 1}};
    // The record is passed in raw, without the merge that the other tests use, so the wrong types
    // reach the reading code itself. The number 1 for hotspotFullWidth is not taken as true. The
    // autostart flag and its error are passed through side by side; an error does not turn the
    // flag off.
    content = settingsContent(odd, {}, std::nullopt, true, std::string("no"));
    EXPECT_TRUE(content.automaticSelected) << "an empty name is the primary display";
    EXPECT_EQ(content.idleThresholdMin, 20);
    EXPECT_EQ(content.theme, "dark");
    EXPECT_EQ(content.stripFields, fieldRows(defaultFieldList(), false));
    EXPECT_FALSE(content.hotspotFullWidth);
    EXPECT_TRUE(content.autostart);
    EXPECT_EQ(content.autostartError, "no");
}

// --- the view ------------------------------------------------------------------------------------

namespace {

const std::int64_t kNow = 1'800'000'000'000;

// Start at login as the shell offers it, with failures on demand.
class FakeAutostart : public Autostart {
public:
    // What the shell would answer to a query. Tests may set it directly, which leaves no trace in
    // the call log.
    bool enabled = false;
    std::string failEnable;
    std::string failQuery;
    // Whether the shell reports what it was asked for (a desktop may veto the entry).
    bool honours = true;
    // Calls in the order they came. An entry is made before a possible throw, so failed requests
    // are in the log too.
    std::vector<std::string> calls;

    bool isEnabled() override {
        calls.push_back("query");
        if (!failQuery.empty()) {
            throw std::runtime_error(failQuery);
        }
        return enabled;
    }
    // Has three outcomes: it throws and leaves the state as it was, it succeeds, or, with honours
    // off, it returns normally although start at login stays off. The last one can be noticed only
    // by querying afterwards.
    void enable() override {
        calls.push_back("enable");
        if (!failEnable.empty()) {
            throw std::runtime_error(failEnable);
        }
        enabled = honours;
    }
    void disable() override {
        calls.push_back("disable");
        enabled = false;
    }
};

// The strip's page (which places the overlays) and the settings window's page on one bus.
struct SettingsHarness {
    // The order of the members matters, since they are destroyed in reverse. The pages go first,
    // while the bus, the commands, the store and the fakes they point to are still alive; the
    // store goes before the directory that holds its file.
    QTemporaryDir tmp;
    test::FakeScheduler scheduler{kNow};
    test::FakeWindowOps windows;
    FakeAutostart autostart;
    EventBus bus;
    CommandSurface commands;
    std::unique_ptr<LocalStore> store;
    std::vector<std::string> calls;
    std::vector<std::string> events;
    std::vector<EventBus::Subscription> spies;
    std::unique_ptr<Page> strip;
    std::unique_ptr<Page> settings;

    explicit SettingsHarness(const Json& stored = Json::object()) {
        store =
            std::make_unique<LocalStore>(std::filesystem::path(tmp.path().toStdString()) / "store.sqlite3");
        // Written before the pages are built, so they start from this record. The default empty
        // object makes them start from the default settings.
        store->set(kSettingsKey, stored.dump());
        windows.windows["strip"] = {};
        windows.windows["settings"] = {};
        // "left" becomes the primary display, and "right" has scale 2, which lets tests tell
        // logical sizes from physical ones.
        windows.displayList = {DisplayInfo{"left", 1.0, {0, 0}, {1920, 1080}},
                               DisplayInfo{"right", 2.0, {1920, 0}, {2560, 1440}}};
        windows.primary = windows.displayList[0];
        for (const char* name : {"hide_settings", "show_settings"}) {
            // The handlers record the call and do nothing else, so no window is really hidden and
            // a test can go on using the view afterwards. They hold a pointer to the harness,
            // which therefore has to stay where it was built.
            commands.setSyncHandler(name, [this, name](const Json&) {
                calls.push_back(name);
                return Json();
            });
        }
        for (const char* name : {events::kOverlayReapply, events::kSettings}) {
            // Listens before the pages exist, so events sent while they start would be counted as
            // well. Tests that expect exactly one reapply after one change rely on the start
            // sending none.
            spies.push_back(bus.listen(name, [this, name](const Payload&) { events.push_back(name); }));
        }
        PageEnv env{&bus, &commands, store.get(), &scheduler, &windows};
        // Set before the first page is built from the environment, so both pages work with the
        // fake.
        env.autostart = &autostart;
        strip = std::make_unique<Page>("strip", env);
        strip->start();
        settings = std::make_unique<Page>("settings", env);
        settings->start();
        test::settle();
    }

    // Reads the store anew on each call instead of asking a page, so an expectation on it proves
    // that the change was written and not merely shown.
    Json stored() const { return settingsFromStoredText(store->get(kSettingsKey).value); }
    // Counts since the harness was built, not since the last look. A test with earlier events has
    // to compare with a count it took before.
    int count(const std::string& event) const {
        return static_cast<int>(std::count(events.begin(), events.end(), event));
    }
};

// Types into a number field as a user would: the field's text is selected first when asked.
void typeInto(NumberField* field, const QString& keys, bool replace = true) {
    field->setFocus();
    if (replace) {
        // With the text selected, the first typed key replaces it. Without that, the keys would be
        // mixed with the old number.
        field->editor()->selectAll();
    }
    // The keys go in one at a time, so the field handles the texts in between too: "500" passes
    // through "5" and "50". The expectations after settling see the result of the last one.
    QTest::keyClicks(field->editor(), keys);
    test::settle();
}

// The context is declared before the view because the view is built from it and has to be gone
// before it. For the same reason a test makes this after the harness, whose page both of them use.
struct ShownView {
    ViewContext context;
    SettingsView view;
    explicit ShownView(Page& page) : context(makeViewContext(page)), view(context) {
        // The theme goes on before the size is taken, so the size hint is that of the view as it
        // will be shown.
        wearPageTheme(page, &view);
        view.resize(view.sizeHint());
        view.show();
        test::settle();
    }
};

} // namespace

// Follows an entry from the keys through the corrected value into the store, and from there to the
// strip's page. The fields have two texts to tell apart: the one being typed and the stored one,
// which replaces it when editing ends.
TEST(SettingsView, NumberFieldsStoreCorrectedEntriesAndShowTheStoredValue) {
    SettingsHarness h;
    ShownView shown(*h.settings);
    SettingsView& view = shown.view;
    auto* idle = named<NumberField>(view, qs(settings_text::kIdleTitle));
    auto* showDelay = named<NumberField>(view, qs(settings_text::kShowDelayTitle));
    auto* hideDelay = named<NumberField>(view, qs(settings_text::kHideDelayTitle));
    ASSERT_TRUE(idle && showDelay && hideDelay);
    EXPECT_EQ(idle->editor()->text(), "20");
    EXPECT_EQ(hideDelay->editor()->text(), "50");

    // Typed key by key: every key stores the corrected value of the text so far, and the field keeps
    // what was typed until it is left (Tab), Enter is pressed or the field is stepped.
    struct Typed {
        const char* keys;
        int stored;
        const char* shown;
    };
    const Typed typed[] = {
        {"0", 1, "1"},       {"5", 5, "5"}, {"7.6", 8, "8"},  {"7,6", 8, "8"},
        {"500", 240, "240"}, {"", 1, "1"},  {"12", 12, "12"},
    };
    for (const Typed& t : typed) {
        SCOPED_TRACE(t.keys);
        idle->setFocus(Qt::MouseFocusReason);
        idle->editor()->selectAll();
        // Empties the field as a step of its own, so the state between two numbers is checked as
        // well. In the "" case no key follows: the stored 1 comes from this key alone, and leaving
        // the field shows it.
        QTest::keyClick(idle->editor(), Qt::Key_Backspace);
        test::settle();
        EXPECT_EQ(h.stored()["idleThresholdMin"], 1) << "an emptied field stores 1";
        EXPECT_EQ(idle->editor()->text(), "") << "and stays empty for the number to come";
        QTest::keyClicks(idle->editor(), QString::fromUtf8(t.keys));
        test::settle();
        EXPECT_EQ(h.stored()["idleThresholdMin"], t.stored);
        EXPECT_EQ(idle->editor()->text(), QString::fromUtf8(t.keys)) << "what was typed, while typing";
        QTest::keyClick(idle->editor(), Qt::Key_Tab);
        test::settle();
        EXPECT_FALSE(idle->hasFocus());
        EXPECT_EQ(idle->editor()->text(), QString::fromUtf8(t.shown)) << "the stored value, once left";
    }
    typeInto(idle, "7.6");
    QTest::keyClick(idle->editor(), Qt::Key_Return);
    test::settle();
    EXPECT_EQ(idle->editor()->text(), "8") << "Enter shows the stored value";
    // Needs the cursor behind the "8" with nothing selected. If Enter left the text selected, the
    // "0" would replace it and be stored as 1 instead of giving 80.
    QTest::keyClicks(idle->editor(), "0");
    test::settle();
    EXPECT_EQ(h.stored()["idleThresholdMin"], 80) << "typing on after Enter appends to the stored value";
    typeInto(idle, "500");
    EXPECT_EQ(h.stored()["idleThresholdMin"], 240);
    QTest::keyClick(idle->editor(), Qt::Key_Return);
    test::settle();
    // The text is selected at this point, so a refused letter must not delete the selection
    // either; otherwise the field would be empty instead of showing 240.
    typeInto(idle, "ab");
    EXPECT_EQ(idle->editor()->text(), "240") << "letters are refused as they are typed";
    EXPECT_EQ(h.count(events::kOverlayReapply), 0) << "the threshold does not move the overlays";
    // The settings hold minutes and the strip's page works in seconds: 240 minutes are 14400
    // seconds. Reading it from the other page shows that the change has travelled there.
    EXPECT_EQ(idleThresholdSeconds(h.strip->settings().current()), 240 * 60) << "the strip's page has it";

    typeInto(showDelay, "3001");
    EXPECT_EQ(h.stored()["hotspotShowDelayMs"], 3000);
    showDelay->editor()->selectAll();
    QTest::keyClick(showDelay->editor(), Qt::Key_Delete);
    test::settle();
    EXPECT_EQ(h.stored()["hotspotShowDelayMs"], 0);
    // Both steps are sent before anything settles, so the second has to build on the first: from
    // the stored 0 to 50, then to 100. The field is empty here, and the steps start from its value
    // of 0.
    QTest::keyClick(showDelay, Qt::Key_Up);
    QTest::keyClick(showDelay, Qt::Key_Up);
    test::settle();
    EXPECT_EQ(h.stored()["hotspotShowDelayMs"], 100) << "steps of 50";
    QTest::keyClick(hideDelay, Qt::Key_Down);
    test::settle();
    EXPECT_EQ(h.stored()["panelHideDelayMs"], 0) << "50 steps down to 0 (steps of 100)";

    // A screen reader reads and sets the value with its limits.
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(hideDelay);
    ASSERT_NE(iface, nullptr);
    ASSERT_NE(iface->valueInterface(), nullptr);
    EXPECT_EQ(iface->text(QAccessible::Name), qs(settings_text::kHideDelayTitle));
    EXPECT_EQ(iface->valueInterface()->maximumValue().toDouble(), 10000);
    EXPECT_EQ(iface->valueInterface()->minimumStepSize().toDouble(), 100);
    // A value set this way is corrected like a typed one: 12345.6 is above the limit and is stored
    // as 10000, which is also what the interface reports back.
    iface->valueInterface()->setCurrentValue(12345.6);
    test::settle();
    EXPECT_EQ(h.stored()["panelHideDelayMs"], 10000);
    EXPECT_EQ(iface->valueInterface()->currentValue().toDouble(), 10000);
}

// Each control is clicked and the result looked up in the store, then in the controls, which have
// to show the new record without being rebuilt by the test.
TEST(SettingsView, SwitchesChoicesAndFieldListsWriteTheSettings) {
    SettingsHarness h;
    ShownView shown(*h.settings);
    SettingsView& view = shown.view;

    named<QAbstractButton>(view, qs(settings_text::kFullWidthTitle))->click();
    test::settle();
    EXPECT_EQ(h.stored()["hotspotFullWidth"], true);
    EXPECT_EQ(h.count(events::kOverlayReapply), 1) << "the hotspot is laid again";
    EXPECT_TRUE(named<Switch>(view, qs(settings_text::kFullWidthTitle))->isOn());

    // The theme goes to every window at once.
    named<QAbstractButton>(view, qs(settings_text::kLight))->click();
    test::settle();
    EXPECT_EQ(h.stored()["theme"], "light");
    EXPECT_EQ(h.settings->themeName(), "light");
    // The strip's page got no click. Its theme changes because it follows the same settings
    // record.
    EXPECT_EQ(h.strip->themeName(), "light");
    EXPECT_EQ(themeOf(&view).name, "light");
    EXPECT_TRUE(named<QAbstractButton>(view, qs(settings_text::kLight))->isChecked());

    // App list: "Projekt" down, then "ID úkolu (T)" switched on; each writes the whole list.
    const auto editors = view.findChildren<FieldListEditor*>();
    ASSERT_EQ(editors.size(), 2u);
    // The two editors are told apart by their accessible name, so the test does not depend on the
    // order in which the search finds them.
    FieldListEditor* app =
        editors[0]->accessibleName() == qs(settings_text::kAppSection) ? editors[0] : editors[1];
    FieldListEditor* strip = app == editors[0] ? editors[1] : editors[0];
    EXPECT_FALSE(app->moveUpButton(0)->isEnabled());
    EXPECT_FALSE(app->moveDownButton(3)->isEnabled());
    app->moveDownButton(0)->click();
    test::settle();
    EXPECT_EQ(order(h.stored()["appFields"]),
              (std::vector<std::string>{"requirement", "project", "task", "tno-"}));
    // The controls are addressed by row, not by field. After the move, row 0 stands for the
    // requirement, and the badge stays in that row because the requirement is shown.
    EXPECT_EQ(app->fieldLabel(0)->text(), "Požadavek");
    EXPECT_TRUE(app->badge(0)->isVisibleTo(&view));
    app->showSwitch(3)->click();
    test::settle();
    EXPECT_EQ(order(h.stored()["appFields"]),
              (std::vector<std::string>{"requirement", "project", "task", "tno"}));
    // The name tells what a click would do, not the present state: the field is shown now, so the
    // switch offers to hide it.
    EXPECT_EQ(app->showSwitch(3)->accessibleName(), "Skrýt: ID úkolu (T)");
    EXPECT_EQ(order(h.stored()["stripFields"]), order(defaultFieldList())) << "the strip list is apart";

    // Every app field hidden: no badge; the first one shown again gets it.
    for (int i = 0; i < 4; ++i) {
        // One click per switch hides the whole list only because tno was switched on above. Were
        // it still hidden, its click would show it again.
        app->showSwitch(i)->click();
        test::settle();
    }
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(app->badge(i)->isVisibleTo(&view)) << i;
        EXPECT_EQ(app->fieldLabel(i)->colorRole(), ColorRole::Text3) << i;
    }
    app->showSwitch(2)->click();
    test::settle();
    EXPECT_TRUE(app->badge(2)->isVisibleTo(&view));
    EXPECT_EQ(app->showSwitch(2)->toolTip(), "Skrýt");
    EXPECT_EQ(app->showSwitch(1)->toolTip(), "Zobrazit");

    // Moving a hidden field carries its state along: tno passes task and is still hidden.
    strip->moveUpButton(3)->click();
    test::settle();
    EXPECT_EQ(order(h.stored()["stripFields"]),
              (std::vector<std::string>{"project", "requirement", "tno-", "task"}));
    EXPECT_FALSE(strip->badge(0)->isVisibleTo(&view)) << "the strip list has no badge";

    // A change made elsewhere shows at once.
    h.strip->settings().update(Json{{"theme", "dark"}, {"panelHideDelayMs", 700}});
    test::settle();
    EXPECT_TRUE(named<QAbstractButton>(view, qs(settings_text::kDark))->isChecked());
    EXPECT_EQ(named<NumberField>(view, qs(settings_text::kHideDelayTitle))->editor()->text(), "700");
}

TEST(SettingsView, DisplayOptionsChooseTheDisplayAndItsEdge) {
    // One edge is stored from the start, so the test can show that setting the second display's
    // edge leaves this entry alone.
    SettingsHarness h(Json{{"anchorByDisplay", {{"left", "bottom"}}}});
    ShownView shown(*h.settings);
    SettingsView& view = shown.view;
    auto* automatic = named<DisplayOptionRow>(view, qs(settings_text::kAutomatic));
    auto* left = named<DisplayOptionRow>(view, qs("Displej 1 · 1920×1080 · hlavní"));
    auto* right = named<DisplayOptionRow>(view, qs("Displej 2 · 2560×1440"));
    ASSERT_TRUE(automatic && left && right) << view.findChildren<DisplayOptionRow*>().size();
    EXPECT_TRUE(automatic->selected());
    EXPECT_EQ(left->anchorChoice()->value(), "bottom");
    EXPECT_TRUE(showsText(view, "right"));

    // Pressed as a screen reader does.
    QAccessibleActionInterface* press = QAccessible::queryAccessibleInterface(right)->actionInterface();
    ASSERT_NE(press, nullptr);
    press->doAction(QAccessibleActionInterface::pressAction());
    test::settle();
    EXPECT_EQ(h.stored()["preferredDisplay"], "right");
    EXPECT_EQ(h.count(events::kOverlayReapply), 1);
    EXPECT_TRUE(right->selected());
    EXPECT_FALSE(automatic->selected());

    // "Dole" of the second display: its entry is added, the first display keeps its own.
    named<QAbstractButton>(view, qs("Dole: Displej 2 · 2560×1440"))->click();
    test::settle();
    EXPECT_EQ(h.stored()["anchorByDisplay"], (Json{{"left", "bottom"}, {"right", "bottom"}}));
    EXPECT_EQ(right->anchorChoice()->value(), "bottom");
    EXPECT_EQ(h.count(events::kOverlayReapply), 2);

    // The strip's page places with the new record: the strip goes to the bottom of "right".
    const PlacementTarget target = placementTarget(*h.strip);
    ASSERT_TRUE(chosenDisplay(target).has_value());
    EXPECT_EQ(chosenDisplay(target)->name, "right");
    EXPECT_EQ(displayAnchor(h.strip->settings().current(), "right"), "bottom");

    automatic->click();
    test::settle();
    EXPECT_TRUE(h.stored()["preferredDisplay"].is_null());
    EXPECT_TRUE(automatic->selected());
    EXPECT_FALSE(right->selected());
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(automatic);
    EXPECT_EQ(iface->role(), QAccessible::RadioButton);
    EXPECT_TRUE(iface->state().checked);
}

TEST(SettingsView, TheDisplayListFollowsTheShell) {
    SettingsHarness h(Json{{"preferredDisplay", "right"}});
    ShownView shown(*h.settings);
    SettingsView& view = shown.view;
    ASSERT_EQ(view.content().displays.size(), 2u);

    // "right" goes away and a display without a name comes: the preferred one stays stored,
    // nothing is selected, and the nameless display can't be chosen.
    h.windows.displayList = {h.windows.displayList[0], DisplayInfo{"", 1.0, {-1280, 0}, {1280, 1024}}};
    h.bus.emit(events::kDisplaysChanged);
    test::settle();
    ASSERT_EQ(view.content().displays.size(), 2u);
    // The number follows the place in the list, not the place on the desktop: this display lies
    // left of the first one and is still number 2.
    auto* nameless = named<DisplayOptionRow>(view, qs("Displej 2 · 1280×1024"));
    ASSERT_NE(nameless, nullptr);
    EXPECT_FALSE(nameless->isEnabled());
    // Edges are stored under the display's name, so without a name there is nothing to store one
    // under, and the row offers no choice.
    EXPECT_EQ(nameless->anchorChoice(), nullptr);
    EXPECT_TRUE(showsText(view, qs("neznámý název")));
    nameless->click();
    test::settle();
    EXPECT_EQ(h.stored()["preferredDisplay"], "right");
    // The rows include the automatic one. A preferred display that is away must not look as if the
    // automatic choice had been made.
    for (auto* row : view.findChildren<DisplayOptionRow*>()) {
        EXPECT_FALSE(row->selected()) << row->accessibleName().toStdString();
    }

    // Unreadable: the last list stays.
    h.windows.displaysFail = true;
    // A reapply event makes the view read the displays too, not just the event for changed
    // displays. The spy counts this one, which is why the count below is taken after it.
    h.bus.emit(events::kOverlayReapply);
    test::settle();
    EXPECT_EQ(view.content().displays.size(), 2u);

    // The refresh button reads the list again and has the overlays placed again.
    h.windows.displaysFail = false;
    h.windows.displayList = {DisplayInfo{"right", 2.0, {1920, 0}, {2560, 1440}}};
    h.windows.primary = h.windows.displayList[0];
    const int before = h.count(events::kOverlayReapply);
    named<QAbstractButton>(view, qs(settings_text::kRefreshDisplays))->click();
    test::settle();
    EXPECT_EQ(h.count(events::kOverlayReapply), before + 1);
    ASSERT_EQ(view.content().displays.size(), 1u);
    EXPECT_EQ(view.content().displays[0].title, "Displej 1 · 2560×1440 · hlavní");
    EXPECT_TRUE(view.content().displays[0].selected) << "back, and selected again";
}

TEST(SettingsView, StartAtLoginShowsTheShellsAnswerAndItsFailure) {
    SettingsHarness h;
    // Set after the pages have started but before the view is made, so the switch can be on only
    // if the answer is asked for at that later point.
    h.autostart.enabled = true;
    // Made after the shell says it is on: the switch shows that.
    ShownView shown(*h.settings);
    SettingsView& view = shown.view;
    auto* sw = named<Switch>(view, qs(settings_text::kAutostartTitle));
    ASSERT_NE(sw, nullptr);
    EXPECT_TRUE(sw->isOn());
    // Measured while there is no error line. The last step ends without an error, so the card has
    // to be back at this size.
    const QSize before = view.cardSize();

    struct Step {
        const char* what;
        const char* asked;
        std::string failEnable;
        std::string failQuery;
        bool honours;
        bool shown;
        std::string error;
    };
    // The steps depend on their order, as a click asks for the opposite of what the switch shows.
    // The first one turns it off; the three after it end with the switch off again, so the next
    // click asks to enable once more. With an unreadable answer the fake is in fact on, but the
    // switch shows off together with the error.
    const Step steps[] = {
        {"off", "disable", "", "", true, false, ""},
        {"on, failing", "enable", "can't write /x/cz.chronar.app.desktop: Permission denied", "", true, false,
         "can't write /x/cz.chronar.app.desktop: Permission denied"},
        {"on, but the desktop keeps it off", "enable", "", "", false, false, ""},
        {"on, the answer unreadable", "enable", "", "no home directory known", true, false,
         "no home directory known"},
        {"on", "enable", "", "", true, true, ""},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        h.autostart.failEnable = s.failEnable;
        h.autostart.failQuery = s.failQuery;
        h.autostart.honours = s.honours;
        // Clears the earlier calls, so the first entry is the request made by this click. Queries
        // for the resulting state may follow it.
        h.autostart.calls.clear();
        sw->click();
        test::settle();
        EXPECT_EQ(sw->isOn(), s.shown);
        EXPECT_EQ(view.content().autostartError.value_or(""), s.error);
        EXPECT_EQ(showsText(view, QString::fromStdString(s.error)), !s.error.empty());
        ASSERT_FALSE(h.autostart.calls.empty());
        EXPECT_EQ(h.autostart.calls.front(), s.asked);
    }
    EXPECT_EQ(view.cardSize(), before) << "the error line went again";
    EXPECT_FALSE(h.stored().contains("autostart")) << "start at login is the shell's, not a setting";
}

TEST(SettingsView, TheWindowIsTheCardCentredOnTheChosenDisplay) {
    SettingsHarness h(Json{{"preferredDisplay", "right"}});
    ShownView shown(*h.settings);
    SettingsView& view = shown.view;
    const QSize card = view.cardSize();
    EXPECT_EQ(card.width(), SettingsView::kCardWidth);
    EXPECT_LE(card.height(), 2 + 34 + SettingsView::kBodyMaxHeight);
    EXPECT_GT(card.height(), 2 + 34 + 200);
    const DisplayInfo right = h.windows.displayList[1];
    // The expected values come from the same function the placement offers, so this checks which
    // size and which display were used, not the arithmetic of centring. The card's logical size
    // goes in, and physical pixels come out.
    const PhysicalPlacement placed = centredOn(QSizeF(card), right);
    EXPECT_EQ(h.windows.at("settings").size, placed.size) << "physical pixels of the scale-2 display";
    EXPECT_EQ(h.windows.at("settings").position, placed.position);
}

// Three ways of closing lead to the same command. Nothing has to be saved on the way out, because
// the entries were stored as they were typed.
TEST(SettingsView, EscapeTheCrossAndTheCloseRequestHideTheWindow) {
    SettingsHarness h;
    ShownView shown(*h.settings);
    SettingsView& view = shown.view;
    auto* idle = named<NumberField>(view, qs(settings_text::kIdleTitle));
    typeInto(idle, "33.4");
    // The key goes to the text editor inside the field and still has to close the window. It ends
    // the editing as well, so "33.4" gives way to the stored 33.
    QTest::keyClick(idle->editor(), Qt::Key_Escape);
    test::settle();
    EXPECT_EQ(h.calls, (std::vector<std::string>{"hide_settings"}));
    EXPECT_EQ(h.stored()["idleThresholdMin"], 33) << "the last change was stored already";
    EXPECT_EQ(idle->editor()->text(), "33") << "the field shows it";

    named<QAbstractButton>(view, qs(settings_text::kCloseTip))->click();
    test::settle();
    h.windows.close("settings");
    test::settle();
    EXPECT_EQ(h.calls, (std::vector<std::string>{"hide_settings", "hide_settings", "hide_settings"}));

    // Hidden, not gone: the view keeps its state and goes on following the settings.
    h.strip->settings().update(Json{{"idleThresholdMin", 45}});
    test::settle();
    EXPECT_EQ(idle->editor()->text(), "45");
}

TEST(SettingsView, EveryControlIsNamedForScreenReaders) {
    SettingsHarness h;
    ShownView shown(*h.settings);
    SettingsView& view = shown.view;
    for (QAbstractButton* button : view.findChildren<QAbstractButton*>()) {
        // Buttons hidden within the view are left out, as nobody can reach them. The question is
        // put relative to the view, so scrolling a button out of sight does not exclude it.
        if (button->isVisibleTo(&view)) {
            EXPECT_FALSE(button->accessibleName().isEmpty()) << button->metaObject()->className();
        }
    }
    // Searches by the Qt base class, so a number entry of another kind added later is checked too.
    for (QAbstractSpinBox* field : view.findChildren<QAbstractSpinBox*>()) {
        EXPECT_FALSE(field->accessibleName().isEmpty());
        EXPECT_FALSE(field->accessibleDescription().isEmpty()) << "the hint is read with it";
    }
    for (const char* text : {settings_text::kAutomaticHint, settings_text::kAppNote, settings_text::kMinutes,
                             settings_text::kHideDelayHint}) {
        EXPECT_TRUE(showsText(view, qs(text))) << text;
    }
    // Pictures are taken only when the variable names a directory; an ordinary run skips this
    // part. Nothing is compared here, the files are for looking at.
    if (const QByteArray dir = qgetenv("CHRONAR_SHOTS"); !dir.isEmpty()) {
        QDir().mkpath(QString::fromUtf8(dir));
        for (const char* theme : {"dark", "light"}) {
            h.settings->settings().update(Json{{"theme", theme}});
            test::settle();
            view.grab().save(QString::fromUtf8(dir) + "/settings-view-" + theme + ".png");
            // The rest of the body, scrolled to its end.
            QScrollBar* bar = view.findChild<QScrollArea*>()->verticalScrollBar();
            bar->setValue(bar->maximum());
            test::settle();
            view.grab().save(QString::fromUtf8(dir) + "/settings-view-" + theme + "-end.png");
            // Back to the top, or the next theme's first picture would start at the end of the
            // body.
            bar->setValue(0);
        }
    }
}
