/*
 * Checks the panel window from its pure content up to its painted pixels. A ledger state and a
 * field list go through panelContent to give the rows, shares and labels; the card draws that
 * content, and the panel, hotspot and desk views decide when the card is there. View tests build a
 * harness first, make a page context and a view from it, then drive the pointer and the fake clock
 * and read back the recorded commands. The card tests need no page: they feed content straight
 * into a card. Pulse and repaint tests run in real time and look at paint events and images.
 */
#include "ledger/settings.h"
#include "support/fake_scheduler.h"
#include "support/fake_window_ops.h"
#include "support/qt_wait.h"
#include "support/requests.h"
#include "ui/panel/desk_view.h"
#include "ui/panel/hotspot_view.h"
#include "ui/panel/panel_card.h"
#include "ui/panel/panel_content.h"
#include "ui/panel/panel_view.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/theme_apply.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QScreen>
#include <QTest>

#include <numeric>
#include <set>

#include <gtest/gtest.h>

using namespace chronar;
using test::request;

namespace {

// The one "now" of these tests, in milliseconds: it starts the fake clock and is passed to
// panelContent, so a countdown depends only on the offset a test adds to it.
constexpr std::int64_t kNow = 1'797'328'800'000;

// Collects the share text of each row in row order, so that a whole column can be compared in one
// expectation. It reads the rows, not the segments of the bar, which content.shares holds apart.
std::vector<std::string> shares(const PanelContent& content) {
    std::vector<std::string> out;
    for (const auto& row : content.rows) {
        out.push_back(row.share);
    }
    return out;
}

} // namespace

// Runs a table of ledger states through panelContent, then looks closer at single rows, bar
// segments, field order and the snooze countdown. No widget is made, so a failure here lies in the
// content and not in its drawing.
TEST(PanelContent, RowsSharesLabelsAndButtonsFromTheState) {
    const Json fields = defaultFieldList();
    // One ledger state and what the panel must say for it. The state is held by value, so changing
    // one of the locals after the table is built leaves the cases as they were.
    struct Case {
        const char* name;
        LedgerState state;
        std::string status;
        std::string total;
        std::vector<std::string> shares;
        bool snooze;
        std::string pauseLabel;
        bool pauseDisabled;
    };
    LedgerState collecting;
    // The historical request sits between live ones on purpose. Its 999 s must stay out of the
    // total: 3600 + 1800 + 1800 = 7200 s gives "2:00:00", and the first share is 3600 / 7200 =
    // 50%. Its place in the list still counts for the colours checked further down.
    collecting.requests = {request("a", "active", 3600), request("h", "historical", 999),
                           request("b", "paused", 1800), request("c", "active", 1800)};
    LedgerState paused = collecting;
    paused.paused = true;
    // No request at all: the status says so, the pause button is disabled, and the label and
    // snooze row are those of a paused ledger although nothing set the flag here.
    LedgerState empty;
    LedgerState zero;
    // Requests without time make the total 0, the divisor of the shares. The expected answer is
    // "0%" for each row and not a failed division.
    zero.requests = {request("a", "active", 0), request("b", "paused", 0)};
    LedgerState thirds;
    // Three equal parts of 3 s: each share is rounded by itself to 33%, so the column adds up to
    // 99% and nothing is shared out to reach 100%.
    thirds.requests = {request("a", "active", 1), request("b", "active", 1), request("c", "paused", 1)};
    const Case cases[] = {
        {"collecting", collecting, "Loguje se", "2:00:00", {"50%", "25%", "25%"}, false, "Pauza", false},
        {"paused", paused, "Pozastaveno", "2:00:00", {"50%", "25%", "25%"}, true, "Pokračovat", false},
        {"empty", empty, "Žádný aktivní požadavek", "0:00", {}, true, "Pokračovat", true},
        {"total 0", zero, "Loguje se", "0:00", {"0%", "0%"}, false, "Pauza", false},
        {"thirds round", thirds, "Loguje se", "0:03", {"33%", "33%", "33%"}, false, "Pauza", false},
    };
    for (const auto& c : cases) {
        // Names the case in a failure message; otherwise a failed line would not tell which row of
        // the table it belongs to.
        SCOPED_TRACE(c.name);
        const PanelContent content = panelContent(c.state, fields, kNow);
        EXPECT_EQ(content.status.label, c.status);
        EXPECT_EQ(content.total, c.total);
        EXPECT_EQ(shares(content), c.shares);
        EXPECT_EQ(content.snoozeRow, c.snooze);
        EXPECT_EQ(content.pauseLabel, c.pauseLabel);
        EXPECT_EQ(content.status.pauseDisabled, c.pauseDisabled);
    }

    const PanelContent content = panelContent(collecting, fields, kNow);
    // An ASSERT because the rows are indexed right after it: with fewer rows those reads would run
    // past the end.
    ASSERT_EQ(content.rows.size(), 3u) << "archived requests have no row";
    // Rows skip the archived request, so row 1 is "b", while its colour index is 2, its position
    // in a, h, b, c. Taking the colour from the row number instead would give 1 and recolour the
    // rows when a request is archived.
    EXPECT_EQ(content.rows[1].id, "b");
    EXPECT_EQ(content.rows[1].colorIndex, 2) << "the colour follows the position in the whole list";
    EXPECT_FALSE(content.rows[1].active);
    EXPECT_EQ(content.rows[0].held, "1:00:00");
    EXPECT_EQ(content.rows[0].mainField, "Projekt a");
    EXPECT_EQ(content.rows[0].otherFields, "Popis a");
    ASSERT_EQ(content.shares.size(), 3u);
    // A segment holds the colour index, the start and width in percent, and whether the request is
    // active. The start is the sum of the widths before it: "a" fills 0 to 50, so "b" starts at 50
    // and "c" at 50 + 25 = 75.
    EXPECT_EQ(content.shares[1], (ShareSegment{2, 50, 25, false}));
    EXPECT_EQ(content.shares[2], (ShareSegment{3, 75, 25, true}));
    EXPECT_TRUE(panelContent(zero, fields, kNow).shares[0].width == 0) << "an empty bar with a total of 0";

    // Fields in the order of appFields, the others joined by " · ".
    LedgerState one;
    one.requests = {request("a", "active", 5).named("Intranet", "Přihlášení").task("Analýza")};
    // The list names just two fields, and the row still shows the others: the listed ones come
    // first in their given order, the rest follow. The first of the result becomes the main field,
    // "Ta" here, and the remaining three are joined.
    const Json tnoFirst = normaliseFieldList(Json::parse(R"([{"field":"tno"},{"field":"task"}])"));
    const PanelRow row = panelContent(one, tnoFirst, kNow).rows[0];
    EXPECT_EQ(row.mainField, "Ta");
    EXPECT_EQ(row.otherFields, "Analýza · Intranet · Přihlášení");

    // A running snooze counts down in the snooze row.
    paused.snoozeUntil = kNow + 125'000;
    EXPECT_EQ(panelContent(paused, fields, kNow).countdown, std::optional<std::string>("2:05"));
    EXPECT_EQ(panelContent(collecting, fields, kNow).countdown, std::nullopt);
}

namespace {

// A panel page inside a shell of fakes: its commands are recorded, its timers run on a fake clock.
struct PanelHarness {
    test::FakeScheduler scheduler{kNow};
    test::FakeWindowOps windows;
    EventBus bus;
    CommandSurface commands;
    // Commands received, by name and in order. Tests clear it after the view has started and
    // compare it afterwards, so both an extra call and a wrong order show up.
    std::vector<std::string> calls;
    // Events heard on the bus, as the name alone or the name, a space and the payload as JSON.
    std::vector<std::string> events;
    std::vector<EventBus::Subscription> spies;
    std::unique_ptr<Page> page;

    // Sets up windows and displays, then the command handlers and listeners, and starts the page
    // last, so that whatever the page asks while starting already has an answer. The handlers
    // capture this, so a harness must stay where it was built.
    explicit PanelHarness(const std::string& label, Json settings = Json::object()) {
        windows.windows[label] = {};
        windows.primary = DisplayInfo{"screen", 1.0, {0, 0}, {1920, 1080}};
        // Copies the primary display, so it has to follow the line that sets it.
        windows.displayList = {*windows.primary};
        for (const char* name :
             {"show_panel", "hide_panel", "show_main", "open_request", "monitor_work_area"}) {
            commands.setSyncHandler(name, [this, name](const Json&) {
                // The work area is a query and is answered without a record: otherwise it would
                // turn up in exact comparisons of the calls, such as the one expecting
                // "hide_panel" alone.
                if (std::string(name) != "monitor_work_area") {
                    calls.push_back(name);
                }
                return Json();
            });
        }
        // Answers "registered", so that the link-scheme prompt stays out of tests that are not
        // about it. The test of that prompt puts its own handler in place before it makes the
        // view.
        commands.setSyncHandler("is_url_scheme_registered", [](const Json&) { return Json(true); });
        for (const char* name : {events::kOpenAdd, events::kOpenSend, events::kOpenFinish, events::kAction}) {
            spies.push_back(bus.listen(name, [this, name](const Payload& p) {
                // A null payload leaves no trace after the name, so an expected "open-add" also
                // says that the event came without data.
                events.push_back(std::string(name) + (p->json().is_null() ? "" : " " + p->json().dump()));
            }));
        }
        page = std::make_unique<Page>(label, PageEnv{&bus, &commands, nullptr, &scheduler, &windows});
        page->start();
        // Settings go in once the page has started and before the test makes its view, so the view
        // finds them from its beginning. An empty object leaves the page's settings alone.
        if (!settings.empty()) {
            page->settings().update(settings);
        }
    }
};

} // namespace

// Leaves the panel, perhaps comes back, then lets 10 s pass on the fake clock. Counting the calls
// tells a missing hide from a doubled one.
TEST(PanelHost, HidesAfterTheDelayUnlessTheMouseReturnsOrThePanelIsPinned) {
    struct Case {
        double delay;
        int returnAfterMs; // -1: never returns
        bool pinned;
        int hides;
    };
    // The 2000 ms case returns at 1999, the last moment that can still stop the hide. The two 1e10
    // cases fix the upper limit between them: coming back at 9999 ms is in time, yet without a
    // return the hide has come by 10 000 ms. The negative delay must hide like a short one and not
    // be lost.
    const Case cases[] = {
        {0, -1, false, 1},
        {50, -1, false, 1},
        {2000, 1999, false, 0},
        {2000, -1, false, 1},
        {2000, -1, true, 0},
        // A hand-edited value outside the settings window's range counts as its nearest end.
        {1e10, 9999, false, 0},
        {1e10, -1, false, 1},
        {-1e10, -1, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.delay) + " return " + std::to_string(c.returnAfterMs) +
                     (c.pinned ? " pinned" : ""));
        PanelHarness h("panel", Json{{"panelHideDelayMs", c.delay}});
        ViewContext context = makeViewContext(*h.page);
        PanelView view(context);
        test::settle();
        // Drops whatever the view called while it was set up, so that only the hide under test is
        // counted.
        h.calls.clear();
        // The pin is set before the pointer leaves, so the leave itself has to respect it.
        if (c.pinned) {
            view.togglePin();
        }
        view.pointerLeft();
        if (c.returnAfterMs >= 0) {
            h.scheduler.advance(c.returnAfterMs);
            view.pointerEntered();
        }
        // Long enough for the longest delay in the table. After an earlier return it also shows
        // that the cancelled hide does not come later.
        h.scheduler.advance(10'000);
        test::settle();
        EXPECT_EQ(std::count(h.calls.begin(), h.calls.end(), "hide_panel"), c.hides);
    }
}

// The window keeps room for the card's shadow. With a compositor only the card takes the pointer;
// without one the window is cut to the card (its bottom corners rounded) and no shadow is drawn. In
// both, the pointer crossing from the card into that room leaves the panel.
TEST(PanelHost, TheShadowsRoomIsNotPartOfThePanel) {
    // Both window systems run through the same steps. The fake must be told about the compositor
    // before the view is made, as the view sets up its shape from it.
    for (const bool compositor : {true, false}) {
        SCOPED_TRACE(compositor ? "compositor" : "none");
        PanelHarness h("panel", Json{{"panelHideDelayMs", 0}});
        h.windows.compositor = compositor;
        ViewContext context = makeViewContext(*h.page);
        PanelView view(context);
        applyTheme(&view, "dark");
        view.show();
        // The pointer moves and the pixels below need a real window on screen, so the test stops
        // here if it is not exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        test::settle();
        const QRect box = view.card()->box();
        ASSERT_EQ(box.width(), PanelCard::kWidth);
        // The card's box starts exactly one shadow margin from the left edge. The points left of
        // it that are used below rely on this.
        ASSERT_EQ(box.left(), PanelCard::shadowMargins().left());
        const auto& window = h.windows.at("panel");
        // The fake keeps the window's shape as a list of rectangles. Joining them into a region
        // makes the comparison independent of how the shape was cut into pieces.
        const QRegion mask = std::accumulate(window.mask.begin(), window.mask.end(), QRegion(),
                                             [](QRegion r, const QRect& rect) { return r + rect; });
        const QRegion input = std::accumulate(window.inputRegion.begin(), window.inputRegion.end(), QRegion(),
                                              [](QRegion r, const QRect& rect) { return r + rect; });
        // Once the card has slid in.
        ASSERT_TRUE(test::waitUntil([&] { return view.card()->graphicsEffect() == nullptr; }, 3000));
        const QImage picture = view.card()->grab().toImage();
        // A point in the shadow's room, level with the card: 20 px left of its edge and 40 px
        // below its top. The last move inside the card is at the same height, so the pointer
        // crosses nothing but the side edge.
        const QPoint room(box.left() - 20, box.top() + 40);
        EXPECT_EQ(view.cutToCard(), !compositor);
        if (compositor) {
            EXPECT_TRUE(mask.isEmpty()) << "the whole window is drawn";
            EXPECT_EQ(input, QRegion(box)) << "the card alone takes the pointer";
            EXPECT_GT(qAlpha(picture.pixel(box.left() - 2, box.center().y())), 0) << "the shadow";
        } else {
            // The bounding box equals the card although two corners are missing, because the rest
            // of the edges still reaches all four sides. The corner checks that follow are what
            // tells a rounded shape from a plain rectangle.
            EXPECT_EQ(mask.boundingRect(), box);
            EXPECT_TRUE(mask.contains(box.topLeft())) << "square top corners";
            EXPECT_TRUE(mask.contains(box.topRight()));
            EXPECT_FALSE(mask.contains(box.bottomLeft())) << "rounded bottom corners";
            EXPECT_FALSE(mask.contains(box.bottomRight()));
            // QRect::bottom() is the last row inside the box. One radius in from the left the
            // curve has ended, so this pixel of the bottom row belongs to the mask again.
            EXPECT_TRUE(mask.contains(QPoint(box.left() + metrics::radius, box.bottom())));
            EXPECT_TRUE(input.isEmpty()) << "the cut takes the input with it";
            EXPECT_EQ(qAlpha(picture.pixel(box.left() - 2, box.center().y())), 0) << "no shadow";
        }

        // The pointer comes in over the card, then moves on into the shadow's room.
        h.calls.clear();
        // Two moves inside the card come first, so that the panel knows the pointer is in before
        // it goes out. The second ends 4 px from the edge and must not start a hide.
        QTest::mouseMove(view.card(), QPoint(box.left() + 30, box.top() + 2));
        QTest::mouseMove(view.card(), QPoint(box.left() + 4, box.top() + 40));
        test::settle();
        EXPECT_FALSE(view.hidePending());
        QTest::mouseMove(view.card(), room);
        test::settle();
        // The delay is set to 0, but the hide may still go through the scheduler, so the fake
        // clock is moved a little before the calls are read.
        h.scheduler.advance(10);
        test::settle();
        EXPECT_EQ(h.calls, std::vector<std::string>{"hide_panel"}) << "leaving the card leaves the panel";
    }
}

// The panel is hidden most of the day: hidden, it takes new rows (it shows at its size at once) but
// not the ticking times, which it shows from the moment it is shown again.
TEST(PanelHost, AHiddenPanelTakesNewRowsButNotTheTicks) {
    PanelHarness h("strip");
    ViewContext context = makeViewContext(*h.page);
    PanelView view(context);
    test::settle();
    ASSERT_TRUE(view.card()->content().rows.empty());

    LedgerState state;
    state.paused = false;
    state.requests = {request("a", "active", 60), request("b", "active", 60)};
    h.page->ledger().publish(state);
    test::settle();
    // Two equal times give "50%" each, which proves that the hidden card took the rows. The total
    // read next is the text that must stand still.
    ASSERT_EQ(shares(view.card()->content()), (std::vector<std::string>{"50%", "50%"}));
    const std::string total = view.card()->content().total;
    h.scheduler.advance(3000);
    test::settle();
    EXPECT_EQ(view.card()->content().total, total) << "hidden, the times stand";
    // After ticks, a request more still reaches the hidden card.
    LedgerState more = h.page->ledger().state();
    more.requests.push_back(request("c", "paused", 0));
    h.page->ledger().publish(more);
    test::settle();
    EXPECT_EQ(view.card()->content().rows.size(), 3u);
    h.scheduler.advance(2000);
    test::settle();

    view.show();
    // Read straight after show(), with no settle in between: the times must be caught up within
    // the call itself. A settle here would hide an update that comes too late.
    const std::string shown = view.card()->content().total;
    EXPECT_NE(shown, total) << "caught up as it shows, before it is painted";
    h.scheduler.advance(3000);
    test::settle();
    EXPECT_NE(view.card()->content().total, shown) << "a shown panel follows the ticks";
}

// Compares contents pair by pair. Time may change the texts, the shares and the bar without
// counting as a new layout; the pause state, the number of rows and a row's status may not.
TEST(PanelContent, SameLayoutIgnoresOnlyWhatTimeChanges) {
    LedgerState state;
    state.paused = false;
    state.requests = {request("a", "active", 60), request("b", "active", 30)};
    const PanelContent base = panelContent(state, defaultFieldList(), kNow);
    LedgerState later = state;
    // From 60 s to 3661 s, that is 1:01:01: the held text gets longer and the shares move too, and
    // the layout still has to count as the same.
    later.requests[0].held = 3661;
    EXPECT_TRUE(sameLayout(base, panelContent(later, defaultFieldList(), kNow)));
    LedgerState paused = state;
    paused.paused = true;
    LedgerState more = state;
    // The added request holds no time, so total and other shares stay as they are and only the
    // extra row can make the difference.
    more.requests.push_back(request("c", "paused", 0));
    LedgerState rowPaused = state;
    rowPaused.requests[1].status = "paused";
    for (const LedgerState* other : {&paused, &more, &rowPaused}) {
        EXPECT_FALSE(sameLayout(base, panelContent(*other, defaultFieldList(), kNow)));
    }
}

// Presses the buttons that lead to another window. The fake clock is not moved, so the expected
// "hide_panel" cannot come from the 2000 ms hide delay: the action itself must ask for it.
TEST(PanelHost, ActionsThatOpenAnotherWindowCloseThePanelAndClearThePin) {
    PanelHarness h("panel", Json{{"panelHideDelayMs", 2000}});
    ViewContext context = makeViewContext(*h.page);
    PanelView view(context);
    test::settle();
    h.calls.clear();

    struct Case {
        const char* button;
        std::vector<std::string> calls;
        std::vector<std::string> events;
    };
    // Sending and adding publish an event and hide the panel; expanding uses a command in place of
    // an event, and show_main has to come before hide_panel.
    const Case cases[] = {
        {"Odeslat čas", {"hide_panel"}, {"open-send"}},
        {"Přidat požadavek", {"hide_panel"}, {"open-add"}},
        {"Rozbalit aplikaci", {"show_main", "hide_panel"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        // A toggle, so it pins only if the case before left the panel unpinned. The assertion
        // after it catches a pin that was carried over.
        view.togglePin();
        ASSERT_TRUE(view.pinned());
        h.calls.clear();
        h.events.clear();
        QAbstractButton* button = nullptr;
        // Buttons are found by their accessible name, which ties the test to the Czech label but
        // not to the card's structure.
        for (auto* b : view.findChildren<QAbstractButton*>()) {
            if (b->accessibleName() == QString::fromUtf8(c.button)) {
                button = b;
            }
        }
        ASSERT_NE(button, nullptr);
        button->click();
        test::settle();
        EXPECT_EQ(h.calls, c.calls);
        EXPECT_EQ(h.events, c.events);
        EXPECT_FALSE(view.pinned()) << "the pin is cleared";
        // No delayed hide may be left behind either, or it could close a panel that was opened
        // again in the meantime.
        EXPECT_FALSE(view.hidePending());
    }
}

// Feeds one card a series of contents and checks by address that a row keeps its widget as long as
// its request stays.
TEST(PanelCard, ATickChangesTextsInPlaceAndRowsFollowTheLedger) {
    PanelCard card({}, nullptr, "");
    applyTheme(&card, "dark");
    LedgerState state;
    state.requests = {request("a", "active", 60), request("b", "paused", 30)};
    card.setContent(panelContent(state, defaultFieldList(), kNow));
    // QPointer turns null when its widget is destroyed, so a row that was deleted can be tested
    // for without touching freed memory.
    QPointer<QWidget> rowA = card.rowOf("a");
    QPointer<QWidget> rowB = card.rowOf("b");
    ASSERT_TRUE(rowA && rowB);
    // Counted before the tick: a widget rebuilt under the same row would leave the row's address
    // alone, but one added or dropped shows up in this number.
    const auto childrenBefore = card.findChildren<QWidget*>().size();

    state.requests[0].held = 61;
    card.setContent(panelContent(state, defaultFieldList(), kNow));
    test::settle();
    EXPECT_EQ(card.rowOf("a"), rowA.data()) << "the same row widget, updated in place";
    EXPECT_EQ(card.findChildren<QWidget*>().size(), childrenBefore) << "no widget made or dropped on a tick";
    bool heldShown = false;
    for (auto* label : rowA->findChildren<QLabel*>()) {
        heldShown = heldShown || label->text() == "1:01";
    }
    EXPECT_TRUE(heldShown);

    // A request that goes takes its row; a new one gets a row in ledger order.
    state.requests = {request("c", "active", 5), request("a", "active", 61)};
    card.setContent(panelContent(state, defaultFieldList(), kNow));
    // Carries out pending deleteLater() calls now. A row dropped that way would otherwise still
    // exist when its pointer is checked below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The card is not shown, so nothing has laid it out yet. The outer layout goes first to place
    // the container of the rows, then the container's own layout places the rows; without this the
    // y positions compared below would mean nothing.
    card.layout()->activate();
    card.rowOf("a")->parentWidget()->layout()->activate();
    EXPECT_TRUE(rowB.isNull());
    EXPECT_EQ(card.rowOf("a"), rowA.data());
    ASSERT_NE(card.rowOf("c"), nullptr);
    EXPECT_LT(card.rowOf("c")->y(), card.rowOf("a")->y());
}

// An answer has three states: not known yet, yes and no. Treating "not known" as "no" would flash
// both prompts each time a panel starts.
TEST(PanelCard, PromptsOnlyWhenTheAnswerIsNo) {
    PanelCard card({}, nullptr, "");
    const auto visibleTitles = [&] {
        std::vector<std::string> titles;
        for (auto* label : card.findChildren<QLabel*>()) {
            const std::string text = label->text().toStdString();
            // The card is not on screen, so isVisible() would be false for everything in it. The
            // hidden flags of the label and of its parent are read instead, which also covers a
            // prompt hidden as a whole.
            if (!label->isHidden() && !label->parentWidget()->isHidden() &&
                (text == panel_text::kSignInTitle || text == panel_text::kSchemeTitle)) {
                titles.push_back(text);
            }
        }
        return titles;
    };
    card.setSignIn(std::nullopt, false, std::nullopt);
    card.setScheme(std::nullopt, false, std::nullopt);
    EXPECT_TRUE(visibleTitles().empty()) << "pending answers show no prompt";
    card.setSignIn(true, false, std::nullopt);
    card.setScheme(true, false, std::nullopt);
    EXPECT_TRUE(visibleTitles().empty());
    card.setSignIn(false, false, std::nullopt);
    card.setScheme(false, false, std::nullopt);
    EXPECT_EQ(visibleTitles(),
              (std::vector<std::string>{panel_text::kSignInTitle, panel_text::kSchemeTitle}));
}

// Replays pointer moves over the band on the fake clock and counts the show_panel calls. The
// cursor's place is set in the fake as well, because a delayed show depends on where the pointer
// is when the delay ends.
TEST(Hotspot, ShowsAtOnceOrAfterTheDelayWithThePointerStillThere) {
    struct Case {
        const char* name;
        double delay;
        std::vector<int> movesAtMs; // moves over the band, ms from the start
        int leaveAtMs;              // -1: stays
        bool pointerInside;         // when the delay ends
        int shows;
    };
    // In the third case 0, 120 and 240 show and 130 does not, being 10 ms after the last show.
    // That 240 shows although a move came 110 ms earlier means that the 120 ms run from the last
    // show, not from the last move. The 1e10 cases put the longest delay at 3 s: leaving at 2999
    // ms is still in time.
    const Case cases[] = {
        {"immediate", 0, {0}, -1, true, 1},
        {"immediate, repeated within 120 ms", 0, {0, 50, 119}, -1, true, 1},
        {"immediate, again after 120 ms", 0, {0, 120, 130, 240}, -1, true, 3},
        {"delayed, rests on it", 400, {0}, -1, true, 1},
        {"delayed, moves do not restart it", 400, {0, 300, 390}, -1, true, 1},
        {"delayed, crosses and leaves", 400, {0}, 200, true, 0},
        {"delayed, pointer gone when it ends", 400, {0}, -1, false, 0},
        // A hand-edited value outside the settings window's range counts as its nearest end.
        {"beyond the range waits 3 s", 1e10, {0}, -1, true, 1},
        {"beyond the range, left before 3 s", 1e10, {0}, 2999, true, 0},
        {"below the range is at once", -1e10, {0}, -1, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PanelHarness h("hotspot", Json{{"hotspotShowDelayMs", c.delay}});
        // The band covers x 863 to 917 and y 0 to 2. The cursor at (870, 1) is therefore on it,
        // and at (870, 40) it is below. The second stands for a pointer that went away without a
        // leave being reported.
        h.windows.windows["hotspot"].position = {863, 0};
        h.windows.windows["hotspot"].size = {55, 3};
        h.windows.cursor = c.pointerInside ? QPoint(870, 1) : QPoint(870, 40);
        ViewContext context = makeViewContext(*h.page);
        HotspotView view(context);
        int at = 0;
        for (const int move : c.movesAtMs) {
            // The table gives times from the start, while advance() takes a step, so the time
            // already passed is taken off: moves at 0, 120 and 130 become steps of 0, 120 and 10.
            h.scheduler.advance(move - at);
            at = move;
            view.pointerActivity();
        }
        if (c.leaveAtMs >= 0) {
            h.scheduler.advance(c.leaveAtMs - at);
            view.pointerLeft();
        }
        // Lets the longest delay run out, counted from the last move or leave.
        h.scheduler.advance(3000);
        test::settle();
        EXPECT_EQ(std::count(h.calls.begin(), h.calls.end(), "show_panel"), c.shows);
    }
}

// The link-scheme prompt: hidden with the shell's usual answer, shown with a "no", and a failed
// registration leaves its message in it until the next attempt.
TEST(PanelHost, TheSchemePromptFollowsTheShellsAnswer) {
    PanelHarness h("panel");
    bool registered = false;
    int registrations = 0;
    // Both handlers are replaced before the view exists, so its first question already gets this
    // answer. They read the locals by reference, so setting registered later changes what the
    // shell says.
    h.commands.setSyncHandler("is_url_scheme_registered", [&](const Json&) { return Json(registered); });
    h.commands.setSyncHandler("register_url_scheme", [&](const Json&) -> Json {
        ++registrations;
        // The failure is thrown as a command's error. The card must then show its own message,
        // which is the text the test waits for.
        throw CommandFailure("no registry");
    });
    ViewContext context = makeViewContext(*h.page);
    PanelView view(context);
    // The answer reaches the view later than its construction. An optional without a value means
    // "not answered yet", which is why the test waits for a value before it looks at it.
    ASSERT_TRUE(test::waitUntil([&] { return view.schemeRegistered().has_value(); }));
    EXPECT_EQ(view.schemeRegistered(), false);
    const auto label = [&](const char* text) {
        for (auto* l : view.findChildren<QLabel*>()) {
            // The view is not shown, so the test asks whether the label would be visible if the
            // view were.
            if (l->text() == QString::fromUtf8(text) && l->isVisibleTo(&view)) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(label(panel_text::kSchemeTitle));

    QAbstractButton* action = nullptr;
    for (auto* b : view.findChildren<QAbstractButton*>()) {
        if (b->accessibleName() == QString::fromUtf8(panel_text::kSchemeAction)) {
            action = b;
        }
    }
    ASSERT_NE(action, nullptr);
    action->click();
    ASSERT_TRUE(test::waitUntil([&] { return label(panel_text::kSchemeFailed); }));
    // One click makes one attempt; a failed registration is not repeated by itself.
    EXPECT_EQ(registrations, 1);

    registered = true;
    // Stands in for the pointer coming into the card, the moment at which the view asks the shell
    // again. The prompt then goes although registering from here failed, as when the scheme was
    // registered elsewhere.
    Q_EMIT view.card()->entered();
    EXPECT_TRUE(test::waitUntil([&] { return !label(panel_text::kSchemeTitle); })) << "rechecked on entry";
}

// Every control of the card is named for a screen reader (its label, else its tooltip).
TEST(PanelCard, EveryControlHasAnAccessibleName) {
    PanelCard card({}, nullptr, "");
    LedgerState state;
    // Brings out as many controls as one state can: paused for the resume button and the snooze
    // row, one active and one paused request for the rows, and a "no" to both questions for the
    // prompts' buttons.
    state.paused = true;
    state.requests = {request("a", "active", 60), request("b", "paused", 30)};
    card.setContent(panelContent(state, defaultFieldList(), kNow));
    card.setSignIn(false, false, std::nullopt);
    card.setScheme(false, false, std::nullopt);
    std::vector<std::string> names;
    for (auto* button : card.findChildren<QAbstractButton*>()) {
        EXPECT_FALSE(button->accessibleName().isEmpty()) << button->metaObject()->className();
        names.push_back(button->accessibleName().toStdString());
    }
    for (const char* expected :
         {"Pauza", "Pokračovat", "Přidat požadavek", "Odeslat čas", "Rozbalit aplikaci", "Hotovo",
          "Pozastavit", "Spustit", "5m", "60m", "Přišpendlit — panel zůstane otevřený", "Přihlásit se",
          "Zaregistrovat", "Otevřít požadavek v Brixu (prostřední tlačítko: zkopírovat odkaz)"}) {
        if (std::string(expected) == "Pauza") {
            continue; // paused: the button reads "Pokračovat"
        }
        EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
    }
}

// Pinned, the pin is drawn filled in the accent colour; not pinned, in outline.
TEST(PanelCard, ThePinIsFilledWhenPinned) {
    for (const char* theme : {"dark", "light"}) {
        SCOPED_TRACE(theme);
        PanelCard card({}, nullptr, "");
        applyTheme(&card, theme);
        card.setContent(panelContent(LedgerState{}, defaultFieldList(), kNow));
        QAbstractButton* pin = nullptr;
        for (auto* button : card.findChildren<QAbstractButton*>()) {
            if (button->accessibleName() == QString::fromUtf8(panel_text::kPinTip)) {
                pin = button;
            }
        }
        ASSERT_NE(pin, nullptr);
        // The pixel positions below are counted from this size. If the button changes, the test
        // stops here instead of reading the wrong spot.
        ASSERT_EQ(pin->size(), QSize(18, 18));
        const ThemeTokens& t = themeOf(&card);
        // The middle of the pin's head: the pixels of column 9, rows 6 to 9 of the button (the
        // 11 px icon sits at 4, 4), in the icon's colour or not.
        const auto headInked = [&](const QColor& ink) {
            const QImage picture = pin->grab().toImage();
            int count = 0;
            for (int y = 6; y <= 9; ++y) {
                const QColor c = picture.pixelColor(9, y);
                // Adds up the differences of red, green and blue, which leaves room for smooth
                // edges: 19 off in each channel makes 57 and counts as the colour, 20 off makes 60
                // and does not.
                const int distance = std::abs(c.red() - ink.red()) + std::abs(c.green() - ink.green()) +
                                     std::abs(c.blue() - ink.blue());
                count += distance < 60 ? 1 : 0;
            }
            return count;
        };
        EXPECT_EQ(headInked(t.text3), 0) << "not pinned: an outline, the head is hollow";
        card.setPinned(true);
        EXPECT_EQ(headInked(t.accent), 4) << "pinned: the head is filled";
    }
}

// The preview desk: the card comes with the mouse over the top area and goes with it at once,
// unless pinned; the hint stands in while the card is away.
TEST(PreviewDesk, TheCardFollowsTheMouseWithoutDelaysUnlessPinned) {
    Page page(std::nullopt, PageEnv{});
    page.start();
    ViewContext context = makeViewContext(page);
    std::unique_ptr<QWidget> view = makeDeskView(context);
    auto* desk = static_cast<DeskView*>(view.get());
    desk->resize(1100, 700);
    EXPECT_EQ(page.viewName(), "preview");
    const auto hintShown = [&] {
        for (auto* label : desk->findChildren<QLabel*>()) {
            if (label->text() == QString::fromUtf8(DeskView::kHint)) {
                return label->isVisibleTo(desk);
            }
        }
        return false;
    };
    EXPECT_FALSE(desk->cardShown());
    EXPECT_TRUE(hintShown());
    desk->setPointerOverTop(true);
    EXPECT_TRUE(desk->cardShown());
    EXPECT_FALSE(hintShown());
    // (1100 - 668) / 2 = 216, with 1100 being the width the desk was given above.
    EXPECT_EQ(desk->card()->x(), 216) << "centred: the card with its shadow room is 668 wide";
    EXPECT_EQ(desk->card()->y(), 0);
    desk->setPointerOverTop(false);
    EXPECT_FALSE(desk->cardShown()) << "no hide delay on the desk";

    int adds = 0;
    desk->setAddAction([&] { ++adds; });
    desk->setPointerOverTop(true);
    // Each button's name is read once and before its click, so the pin is toggled a single time
    // even if its name changes when it is pinned.
    for (auto* b : desk->card()->findChildren<QAbstractButton*>()) {
        const QString name = b->accessibleName();
        if (name == QString::fromUtf8(panel_text::kPinTip) ||
            name == QString::fromUtf8(panel_text::kAddTip)) {
            b->click();
        }
    }
    EXPECT_EQ(adds, 1);
    EXPECT_TRUE(desk->pinned());
    desk->setPointerOverTop(false);
    EXPECT_TRUE(desk->cardShown()) << "pinned";
}

// The pointer as a person moves it over the desk: anywhere across the top band brings the card, the
// card keeps it, the desk below takes it away.
TEST(PreviewDesk, ThePointerAnywhereAcrossTheTopAreaBringsTheCard) {
    Page page(std::nullopt, PageEnv{});
    page.start();
    ViewContext context = makeViewContext(page);
    std::unique_ptr<QWidget> view = makeDeskView(context);
    auto* desk = static_cast<DeskView*>(view.get());
    desk->resize(1100, 700);
    desk->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(desk));
    const auto moveTo = [&](QPoint at) {
        // windowHandle() is null until the widget has a native window, so the desk has to be shown
        // before the first move.
        QTest::mouseMove(desk->windowHandle(), at);
        test::settle();
    };
    // Starts well below the top area, so that the following move really enters it.
    moveTo({550, 650});
    ASSERT_FALSE(desk->cardShown());
    // At this width the card spans x 216 to 883, so 10 here and 1090 further down are both beside
    // it: the whole band must react, not only the part above the card.
    moveTo({10, 3});
    EXPECT_TRUE(desk->cardShown()) << "the top area's left end, far from the strip";
    moveTo({10, 300});
    EXPECT_FALSE(desk->cardShown()) << "below the top area";
    moveTo({1090, 3});
    EXPECT_TRUE(desk->cardShown()) << "the top area's right end";
    const QRect card = desk->card()->geometry();
    moveTo({card.center().x(), card.top() + 60});
    moveTo({card.center().x(), card.bottom() - 80});
    EXPECT_TRUE(desk->cardShown()) << "over the card";
    moveTo({10, 650});
    EXPECT_FALSE(desk->cardShown());
}

namespace {

// Records which widgets are asked to repaint.
struct PaintSpy : QObject {
    std::set<QObject*> painted;
    // Watches every widget inside `root`.
    void watch(QWidget& root) {
        // Takes the widgets that exist now: the root itself and widgets made later are not
        // watched.
        for (QWidget* w : root.findChildren<QWidget*>()) {
            w->installEventFilter(this);
        }
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            painted.insert(watched);
        }
        // False lets the event go on to its widget; true would swallow the paint and change what
        // is being tested.
        return false;
    }
};

// Shows the card and waits for the end of its first slidedown, which repaints everything.
bool showSettled(PanelCard& card) {
    card.show();
    if (!QTest::qWaitForWindowExposed(&card) ||
        !QTest::qWaitFor([&] { return card.graphicsEffect() == nullptr; })) {
        return false;
    }
    test::settle();
    return true;
}

} // namespace

// On screen, a tick repaints the changed texts and the bar, never a button or a row's dot.
TEST(PanelCard, ATickRepaintsNoButton) {
    PanelCard card({}, nullptr, "");
    applyTheme(&card, "dark");
    LedgerState state;
    state.requests = {request("a", "active", 60), request("b", "active", 60), request("c", "paused", 30)};
    card.setContent(panelContent(state, defaultFieldList(), kNow));
    ASSERT_TRUE(showSettled(card));

    PaintSpy spy;
    spy.watch(card);
    // Half a second on each of two requests takes the total from 150 s to 151 s, so "2:30" becomes
    // "2:31" although no single request has gained a full second.
    state.requests[0].held += 0.5;
    state.requests[1].held += 0.5;
    card.setContent(panelContent(state, defaultFieldList(), kNow));
    // Waits for the first paint, then settles, so that a button painted a little later is caught
    // too.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !spy.painted.empty(); }));
    test::settle();
    std::vector<std::string> buttons;
    for (QObject* o : spy.painted) {
        if (auto* b = qobject_cast<QAbstractButton*>(o)) {
            buttons.push_back(b->accessibleName().toStdString());
        }
    }
    EXPECT_TRUE(buttons.empty()) << testing::PrintToString(buttons);
    bool totalRepainted = false;
    for (QObject* o : spy.painted) {
        if (auto* l = qobject_cast<QLabel*>(o); l && l->text() == "2:31") {
            totalRepainted = true;
        }
    }
    EXPECT_TRUE(totalRepainted) << "the new total was drawn";
}

namespace {

// Pictures handed to the window system, and the steps it was asked to show.
struct FakeFrames {
    std::vector<QImage> frames;
    std::vector<std::pair<std::size_t, QPoint>> shown;
    // Read by the test's factory, not by the frames object: when set, the factory returns null and
    // the card gets no pictures to show.
    bool refuse = false;
    // What play answers (0: it can't), and the places played at and held.
    int playMs = 0;
    std::vector<QPoint> played;
    std::vector<std::pair<std::size_t, QPoint>> held;
};

// Writes down each request. It refers to the record instead of owning it, because the card takes
// the object itself and may replace it while the test goes on reading.
class RecordingFrames : public NativeFrames {
public:
    explicit RecordingFrames(FakeFrames& log) : log_(log) {}
    void show(std::size_t index, QPoint at) override { log_.shown.emplace_back(index, at); }
    // Answers with the length of the cycle it would play, in milliseconds. With 0 nothing is
    // recorded and the card goes on step by step through show(), so played counts only the cycles
    // that were accepted.
    int play(QPoint at, int stepMs, double refreshHz) override {
        EXPECT_EQ(stepMs, 100);
        EXPECT_GT(refreshHz, 0);
        if (log_.playMs > 0) {
            log_.played.push_back(at);
        }
        return log_.playMs;
    }
    // Answers true, "held". The last two arguments do not matter to the tests and are left
    // unnamed.
    bool hold(std::size_t index, QPoint at, int, double) override {
        log_.held.emplace_back(index, at);
        return true;
    }

private:
    FakeFrames& log_;
};

} // namespace

// The pulse shows the window system's pictures without repainting anything, and each picture is
// exactly what the dot paints at that step, where it lies; where none can be kept, it repaints.
TEST(PanelCard, ThePulseShowsKeptPicturesOfTheDot) {
    // The same card with and without kept pictures. playMs stays 0 in both, so no whole cycle is
    // played and the steps can be watched one at a time.
    for (const bool refuse : {false, true}) {
        SCOPED_TRACE(refuse ? "no pictures kept" : "pictures kept");
        PanelCard card({}, nullptr, "");
        applyTheme(&card, "light");
        FakeFrames log;
        log.refuse = refuse;
        card.setNativeFrames([&log](const std::vector<QImage>& frames) -> std::unique_ptr<NativeFrames> {
            // Recorded before the answer, so that even a refused set can be counted.
            log.frames = frames;
            return log.refuse ? nullptr : std::make_unique<RecordingFrames>(log);
        });
        LedgerState state;
        state.requests = {request("a", "active", 60)};
        card.setContent(panelContent(state, defaultFieldList(), kNow));
        ASSERT_TRUE(showSettled(card));

        PaintSpy spy;
        spy.watch(card);
        if (refuse) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !spy.painted.empty(); }, 2000))
                << "the dot is repainted";
            EXPECT_EQ(log.frames.size(), 16u);
            // Emptied so that a second call of the factory would show. 300 ms cover about three
            // steps of 100 ms.
            log.frames.clear();
            QTest::qWait(300);
            EXPECT_TRUE(log.frames.empty()) << "not asked again at every step";
            continue;
        }
        // Three steps at least, so that the comparison of neighbouring steps below has something
        // to compare.
        ASSERT_TRUE(QTest::qWaitFor([&] { return log.shown.size() >= 3; }, 2000));
        test::settle();
        EXPECT_TRUE(spy.painted.empty()) << "a step repaints nothing";
        ASSERT_EQ(log.frames.size(), 16u);
        // The steps go round the cycle.
        for (std::size_t i = 1; i < log.shown.size(); ++i) {
            EXPECT_NE(log.shown[i].first, log.shown[i - 1].first);
            EXPECT_LT(log.shown[i].first, 16u);
        }
        // A repaint now draws the dot as the last step showed it.
        const auto [index, at] = log.shown.back();
        const QImage& frame = log.frames[index];
        const qreal dpr = card.devicePixelRatioF();
        const QImage painted =
            card.grab(QRect(at / dpr, frame.size() / dpr)).toImage().convertToFormat(frame.format());
        EXPECT_EQ(painted, frame) << "step " << index;
        // The pictures differ: the dot fades and comes back.
        EXPECT_NE(log.frames[0], log.frames[8]);
    }
}

// Where the window system plays a whole cycle, the dot asks for one and sleeps until the next;
// pausing holds the still dot in place of what is left of the cycle.
TEST(PanelCard, ThePulsePlayedByTheWindowSystemEndsHeldWhenPaused) {
    PanelCard card({}, nullptr, "");
    applyTheme(&card, "dark");
    FakeFrames log;
    // 16 pictures of 100 ms each make 1600 ms, one full cycle.
    log.playMs = 1600;
    card.setNativeFrames([&log](const std::vector<QImage>& frames) -> std::unique_ptr<NativeFrames> {
        log.frames = frames;
        return std::make_unique<RecordingFrames>(log);
    });
    LedgerState state;
    state.requests = {request("a", "active", 60)};
    card.setContent(panelContent(state, defaultFieldList(), kNow));
    card.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !log.played.empty(); }, 2000));
    // A copy, kept because the factory overwrites the record when the card hands in new pictures,
    // as it does on pausing.
    const QImage pulsing = log.frames[0];
    PaintSpy spy;
    spy.watch(card);
    // Well under the 1600 ms of the cycle, so a second request in this time would mean that the
    // card does not sleep through it.
    QTest::qWait(600);
    EXPECT_EQ(log.played.size(), 1u) << "one cycle asked for, not a step";
    EXPECT_TRUE(log.shown.empty());
    EXPECT_TRUE(spy.painted.empty()) << "nothing repainted while it plays";

    // The sign-in prompt pushes the status row down: the cycle is played at the dot's new place.
    card.setSignIn(false, false, std::nullopt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.played.size() == 2; }, 1000));
    EXPECT_GT(log.played[1].y(), log.played[0].y());

    state.paused = true;
    card.setContent(panelContent(state, defaultFieldList(), kNow));
    test::settle();
    // Pausing must end in a single hold. Without it the window system would go on with the cycle
    // it was given and the dot would keep fading on a paused panel.
    ASSERT_EQ(log.held.size(), 1u);
    EXPECT_EQ(log.held[0].first, 0u) << "the first picture: full opacity";
    EXPECT_EQ(log.held[0].second, log.played[1]);
    EXPECT_NE(log.frames[0], pulsing) << "drawn again with the paused ring";
    QTest::qWait(300);
    EXPECT_EQ(log.played.size(), 2u) << "the pulse stopped";

    // The prompt goes: the still dot is held at its new place, and repainted once all is shown.
    card.setSignIn(true, false, std::nullopt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.held.size() == 2; }, 1000));
    // With the prompt gone the status row is back where it began, so the held place equals that of
    // the first cycle.
    EXPECT_EQ(log.held[1].second, log.played[0]);
    // Forgets what was painted while the layout moved. The next second must bring no paint, and
    // the repaint of the dot comes only after it.
    spy.painted.clear();
    QTest::qWait(1000);
    EXPECT_TRUE(spy.painted.empty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !spy.painted.empty(); }, 2000)) << "the dot is repainted";
}

// The rows are made while the card is light and only the card is then told to go dark, so a row
// that had kept a theme of its own would stay light.
TEST(PanelCard, RowsAddedLaterFollowTheCardsThemeWhenItChanges) {
    PanelCard card(PanelActions{}, nullptr, std::string(), nullptr);
    applyTheme(&card, "light");
    LedgerState state;
    state.requests = {request("a", "active", 5).named("Intranet", "Přihlášení").task("Analýza")};
    card.setContent(panelContent(state, Json::array(), kNow));
    applyTheme(&card, "dark");
    int rows = 0;
    for (QWidget* w : card.findChildren<QWidget*>()) {
        // Compares addresses, not colours: each widget has to resolve to the dark theme object
        // itself.
        EXPECT_EQ(&themeOf(w), &darkTheme()) << w->metaObject()->className();
        ++rows;
    }
    // Counts all widgets inside the card, not just its rows. Without this check an empty card
    // would pass, as the loop would have nothing to look at.
    EXPECT_GT(rows, 0);
}

TEST(PanelCard, ManyRowsScrollInsteadOfPushingTheButtonsOffTheDisplay) {
    PanelCard card(PanelActions{}, nullptr, std::string(), nullptr);
    LedgerState state;
    for (int i = 0; i < 50; ++i) {
        state.requests.push_back(request("r" + std::to_string(i), "paused", 60).task("Úkol"));
    }
    card.setContent(panelContent(state, Json::array(), kNow));
    // 50 rows of about 20 px: more than the display; by default the card keeps within it.
    const int available = QGuiApplication::primaryScreen()->availableGeometry().height();
    // A condition of the test and not of the card: on a display with 1000 px or more of usable
    // height the rows might fit and the limit would prove nothing.
    ASSERT_LT(available, 50 * 20);
    EXPECT_LE(card.sizeHint().height(), available);
    card.setRowsMaxHeight(200);
    card.show();
    test::settle();
    // 200 px for the rows leave 320 px for everything else on the card. Without the limit the
    // fifty rows alone would need about 1000.
    EXPECT_LT(card.sizeHint().height(), 520);
    QAbstractButton* send = nullptr;
    for (auto* b : card.findChildren<QAbstractButton*>()) {
        if (b->accessibleName() == QString::fromUtf8(panel_text::kSend)) {
            send = b;
        }
    }
    ASSERT_NE(send, nullptr);
    // The lower edge of the button in the card's coordinates. Going through mapTo() makes it
    // independent of how deep the button is nested.
    EXPECT_LE(send->mapTo(&card, QPoint(0, send->height())).y(), card.height())
        << "the buttons stay in the card";
}
