// The main window: what it derives from the ledger (pure), and the view on a mirror page beside
// an owner page, driven through its controls by accessible name.
#include "ledger/display.h"
#include "ledger/format.h"
#include "ledger/ledger_store.h"
#include "page/page.h"
#include "shell/events.h"
#include "shell/local_store.h"
#include "support/fake_scheduler.h"
#include "support/fake_window_ops.h"
#include "support/qt_find.h"
#include "support/qt_input.h"
#include "support/qt_wait.h"
#include "support/requests.h"
#include "ui/dialogs/dialog_texts.h"
#include "ui/main/badge_button.h"
#include "ui/main/cards.h"
#include "ui/main/main_content.h"
#include "ui/main/main_texts.h"
#include "ui/main/main_view.h"
#include "ui/main/request_lists.h"
#include "ui/widgets/theme_apply.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QContextMenuEvent>
#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTemporaryDir>

#include <QTest>

#include <gtest/gtest.h>

using namespace chronar;
using test::control;
using test::request;
using test::showsText;

namespace {

// Built from local time, so that this moment falls on kToday in whatever time zone the tests run.
// The two must be changed together, because day labels and ages are counted from kToday.
const std::int64_t kNow = QDateTime(QDate(2026, 12, 16), QTime(10, 0)).toMSecsSinceEpoch();
const std::string kToday = "2026-12-16";

// Project and description are the same for the entries made here. The tests tell them apart by
// number, date and logged seconds.
HistoryEntry archived(std::string tno, std::string date, double logged) {
    HistoryEntry e;
    e.tno = std::move(tno);
    e.project = "Archiv";
    e.desc = "Hotové";
    e.logged = logged;
    e.completedDate = std::move(date);
    return e;
}

// The columns a row shows, in order. For request "a" they give "Projekt a" and "Popis a".
const Json kFields = Json::parse(R"([{"field":"project"},{"field":"requirement"}])");

QString qs(const char* text) {
    return QString::fromUtf8(text);
}

} // namespace

TEST(MainContent, AnEmptyLedger) {
    const MainContent content = mainContent(LedgerState{}, kFields, kToday, kNow, kArchiveFirstGroups);
    EXPECT_EQ(content.totalText, "0:00");
    EXPECT_EQ(content.status.label, "Žádný aktivní požadavek");
    // With no active request there is nothing to pause: the button is disabled and carries the
    // label for continuing, and the paused card is shown.
    EXPECT_TRUE(content.status.pauseDisabled);
    EXPECT_EQ(content.pauseLabel, "Pokračovat");
    EXPECT_TRUE(content.pausedCard);
    EXPECT_TRUE(content.active.empty());
    EXPECT_TRUE(content.paused.empty());
    EXPECT_TRUE(content.noHistory);
}

TEST(MainContent, ListsSharesCardsAndTheArchivePages) {
    LedgerState state;
    // The held times add up to 600 + 200 + 200 = 1000, so the shares expected below are 60 % for
    // "a" and 20 % for "p". The paused request counts in the total as well.
    state.requests = {request("a", "active", 600, {{"2026-12-14", 1}, {"2026-12-15", 2}}),
                      request("p", "paused", 200), request("b", "active", 200)};
    // Idle time is 300 s from the ledger's days plus 1200 s of the live run, so 1500. It covers
    // two days, the 14th and today, since the 15th holds zero. Away time is 60 s on one day for
    // the same reason.
    state.idleDays = {{"2026-12-14", 300}, {"2026-12-15", 0}};
    state.idleLive = 1200;
    state.awayDays = {{"2026-12-10", 60}, {"2026-12-11", 0}};
    std::vector<HistoryEntry> history;
    // Added oldest first, so the newest-first order checked below has to come from the grouping
    // and not from the input.
    for (int d = 1; d <= 20; ++d) {
        history.push_back(archived("H" + std::to_string(d), makeDateKey(2026, 11, d), 60));
    }
    state.history = HistoryList(std::move(history));
    MainContent content = mainContent(state, kFields, kToday, kNow, kArchiveFirstGroups);
    EXPECT_EQ(content.activeCount, 2);
    EXPECT_EQ(content.pausedCount, 1);
    ASSERT_EQ(content.active.size(), 2u);
    EXPECT_EQ(content.active[0].share, 60);
    EXPECT_EQ(content.active[0].fields, (std::vector<std::string>{"Projekt a", "Popis a"}));
    // The colour follows the place in the whole list of requests, where "b" is at index 2, and not
    // its place among the active ones, where it is at 1.
    EXPECT_EQ(content.active[1].colorIndex, 2);
    EXPECT_EQ(content.paused[0].share, 20);
    EXPECT_EQ(content.cards, (CardTotals{1500, 2, 60, 1})) << "the live run on today, zero days not counted";
    EXPECT_FALSE(content.pausedCard);

    // 20 days of archive: 7 shown, then all 20 after one more page.
    ASSERT_EQ(content.archive.size(), 7u);
    EXPECT_EQ(content.archive[0].date, "2026-11-20") << "newest first";
    // Ten days from 20 November to the end of the month and sixteen more to 16 December.
    EXPECT_EQ(content.archive[0].age, "26 dní");
    EXPECT_TRUE(content.moreArchive);
    content = mainContent(state, kFields, kToday, kNow, kArchiveFirstGroups + kArchiveMoreGroups);
    EXPECT_EQ(content.archive.size(), 20u);
    EXPECT_FALSE(content.moreArchive);

    // Entries of one day keep the history's order.
    std::vector<HistoryEntry> sameDay = {archived("X1", kToday, 1), archived("X2", "2026-12-15", 2),
                                         archived("X3", kToday, 3)};
    // X1 and X3 share today's date but are not neighbours in the history. They must still end up
    // in one group, in the order they had.
    const auto groups = archiveGroups(sameDay, kFields, kToday);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].label, "Dnes");
    EXPECT_EQ(groups[0].age, "");
    ASSERT_EQ(groups[0].entries.size(), 2u);
    EXPECT_EQ(groups[0].entries[0].tno, "X1");
    EXPECT_EQ(groups[0].entries[1].tno, "X3");
    EXPECT_EQ(groups[1].label, "Včera");
    EXPECT_EQ(groups[1].age, "1 den");
}

TEST(MainContent, UserNameTitleGeometryAndMenuSpot) {
    struct Name {
        const char* user;
        const char* shown;
    };
    // The rows go down the fallbacks: trimmed first and last name, then the short name, then the
    // e-mail. An object with none of them, or JSON that is no object, gives an empty name.
    const Name names[] = {
        {R"({"firstName":" Jana ","lastName":"Nováková","shortName":"JNO","email":"j@f.cz"})",
         "Jana Nováková"},
        {R"({"firstName":"","lastName":"","shortName":"JNO","email":"j@f.cz"})", "JNO"},
        {R"({"email":"j@f.cz"})", "j@f.cz"},
        {R"({})", ""},
        {R"([1])", ""},
    };
    for (const auto& n : names) {
        EXPECT_EQ(userDisplayName(Json::parse(n.user)), n.shown) << n.user;
    }
    EXPECT_EQ(userDisplayName(std::nullopt), "");
    EXPECT_EQ(mainWindowTitle("", ""), "Chronar");
    // The version and the name are each left out of the title when empty, as the line above shows.
    EXPECT_EQ(mainWindowTitle("2.2.0", "Jana Nováková"), "Chronar 2.2.0 — Jana Nováková");

    struct Stored {
        const char* json;
        std::optional<WindowGeometry> restored;
    };
    // A size below the minimum is raised to 560 x 420, while a zero or missing one becomes the
    // default 900 x 640. A negative x is a valid position. Without a numeric x nothing is
    // restored.
    const Stored stored[] = {
        {R"({"x":10,"y":20,"w":1000,"h":700})", WindowGeometry{10, 20, 1000, 700}},
        {R"({"x":10,"y":20,"w":300,"h":200})", WindowGeometry{10, 20, 560, 420}},
        {R"({"x":-5,"y":0,"w":0})", WindowGeometry{-5, 0, 900, 640}},
        {R"({"y":20,"w":1000,"h":700})", std::nullopt},
        {R"({"x":"10","y":20})", std::nullopt},
        {R"(null)", std::nullopt},
    };
    for (const auto& s : stored) {
        EXPECT_EQ(restoredGeometry(Json::parse(s.json)), s.restored) << s.json;
    }
    // Centred on the display: (1920 - 900) / 2 = 510 and (1080 - 640) / 2 = 220.
    EXPECT_EQ(resetGeometry(1920, 1080, 1), (WindowGeometry{510, 220, 900, 640}));
    // Two displays side by side, the right one at scale 2 (3840 physical = 1920 logical wide).
    const std::vector<DisplayArea> displays = {{0, 0, 1920, 1080, 1}, {3840, 0, 3840, 2160, 2}};
    struct Where {
        WindowGeometry geometry;
        bool shown;
    };
    // In logical units the displays cover x from 0 to 3840 and y from 0 to 1080. A window at 1950
    // is on the right one, and one at -50 is still partly on the left. At -1000 a width of 900
    // ends at -100, so nothing of it shows; 5000 and y 1200 are past the far edges.
    const Where places[] = {
        {{100, 100, 900, 640}, true},    {{1950, 50, 900, 640}, true},   {{-50, 100, 900, 640}, true},
        {{-1000, 100, 900, 640}, false}, {{5000, 100, 900, 640}, false}, {{100, 1200, 900, 640}, false},
    };
    for (const auto& p : places) {
        EXPECT_EQ(onSomeDisplay(p.geometry, displays), p.shown) << p.geometry.x << "," << p.geometry.y;
    }
    EXPECT_TRUE(onSomeDisplay({5000, 5000, 900, 640}, {})) << "no display list: can't tell";
    // Scale 2 turns 3840 x 2160 into 1920 x 1080 logical, so the result is the same as above.
    EXPECT_EQ(resetGeometry(3840, 2160, 2), (WindowGeometry{510, 220, 900, 640}));

    EXPECT_EQ(contextMenuSpot(100, 100, 900, 640), (MenuSpot{100, 100}));
    // The spot is held 244 from the right edge and 140 from the bottom: 900 - 244 = 656 and 640 -
    // 140 = 500. In the 200 wide window below, 200 - 244 would be negative, so x stops at 6.
    EXPECT_EQ(contextMenuSpot(890, 630, 900, 640), (MenuSpot{656, 500})) << "shifted left and up";
    EXPECT_EQ(contextMenuSpot(0, 0, 200, 640), (MenuSpot{6, 0}));

    // The share is in percent and the result in whole seconds. Half of 61 is 30.5, which is
    // rounded up to 31.
    EXPECT_EQ(cardAmount(3600, 50), 1800);
    EXPECT_EQ(cardAmount(61, 50), 31);
    // An empty day still gets an end of 1, so the slider has a range. Other totals are rounded to
    // whole seconds.
    EXPECT_EQ(dayEditorSliderEnd(0), 1);
    EXPECT_EQ(dayEditorSliderEnd(90.4), 90);
}

namespace {

// The owner page and the main window's page on one bus, with a local store for the geometry.
struct MainHarness {
    // Declared first and so destroyed last: the directory goes away after the store that keeps its
    // file there.
    QTemporaryDir tmp;
    test::FakeScheduler scheduler{kNow};
    test::FakeWindowOps windows;
    EventBus bus;
    CommandSurface commands;
    std::unique_ptr<LocalStore> store;
    std::vector<std::string> calls;
    std::vector<std::string> events;
    // Kept as a member so that the subscriptions last as long as the harness and events keeps
    // being filled.
    std::vector<EventBus::Subscription> spies;
    std::unique_ptr<Page> owner;
    std::unique_ptr<Page> main;

    // Builds things in the order they depend on one another: store, windows and command handlers
    // first, then the owner page with its ledger, and the mirror page last. The view is left to
    // the test.
    explicit MainHarness(const LedgerState& seeded,
                         std::optional<std::string> storedGeometry = std::nullopt) {
        store =
            std::make_unique<LocalStore>(std::filesystem::path(tmp.path().toStdString()) / "store.sqlite3");
        if (storedGeometry) {
            // Written before a test makes its view, because the view restores the geometry as it
            // is set up.
            store->set(kMainGeometryKey, *storedGeometry);
        }
        windows.windows["strip"] = {};
        windows.windows["main"] = {};
        // One display of 1920 x 1080 at scale 1. The positions expected in the geometry tests are
        // worked out from it.
        windows.primary = DisplayInfo{"screen", 1.0, {0, 0}, {1920, 1080}};
        windows.displayList = {*windows.primary};
        for (const char* name : {"show_settings", "quit_app", "open_request"}) {
            commands.setSyncHandler(name, [this, name](const Json&) {
                calls.push_back(name);
                return Json();
            });
        }
        // This command and open_log fail on purpose, so that a test can see the notice the view
        // puts up for each.
        commands.setSyncHandler("register_url_scheme",
                                [](const Json&) -> Json { throw CommandFailure("no"); });
        commands.setSyncHandler("open_log", [](const Json&) -> Json { throw CommandFailure("no"); });
        for (const char* name : {events::kOpenAdd, events::kRefreshNames}) {
            spies.push_back(bus.listen(name, [this, name](const Payload&) { events.push_back(name); }));
        }
        const PageEnv env{&bus, &commands, store.get(), &scheduler, &windows};
        owner = std::make_unique<Page>("strip", env);
        owner->start();
        test::settle();
        // Published before the main page starts, so the mirror has this ledger to pick up from the
        // beginning.
        owner->ledger().publish(seeded);
        main = std::make_unique<Page>("main", env);
        main->start();
        test::settle();
    }
    // Reads the owner's ledger, not the mirror's. A change made in the view shows here only after
    // it has reached the owner. It returns a reference to the live state, so copy it to compare
    // before and after.
    const LedgerState& state() const { return owner->ledger().state(); }
};

// Sends press and release to this very widget, whatever child lies under the point. That is how
// the tests hit a backdrop. The release names no held button, as a real one does once the button
// is up.
void click(QWidget* widget, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), button, button, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), button, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
    test::settle();
}

// The menu event is made here directly, because a right button press sent to a widget would not
// produce one by itself.
void rightClick(QWidget* widget) {
    const QPoint at(widget->width() / 2, widget->height() / 2);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
    QCoreApplication::sendEvent(widget, &event);
    test::settle();
}

// Does nothing unless CHRONAR_SHOTS names a directory, so ordinary runs leave no files behind.
void saveShot(QWidget& widget, const QString& name) {
    if (const QByteArray dir = qgetenv("CHRONAR_SHOTS"); !dir.isEmpty()) {
        QDir().mkpath(QString::fromUtf8(dir));
        widget.grab().save(QString::fromUtf8(dir) + "/" + name + ".png");
    }
}

// The idle or away card that holds the control of this name.
AccountingCard* cardHolding(QWidget& root, const QString& controlName) {
    // Climbs from the control through its parents to the nearest card. If there is no such control
    // the loop doesn't start and the result is null, as it is when no card is above it.
    for (QWidget* w = control(root, controlName); w; w = w->parentWidget()) {
        if (auto* card = qobject_cast<AccountingCard*>(w)) {
            return card;
        }
    }
    return nullptr;
}

// Three open requests holding 5400 + 2700 + 1800 = 9900 s, 900 s of idle time on one day, 2400 s
// of away time on two days, and two archived entries. The amounts expected in the view tests come
// from these.
LedgerState sampleLedger() {
    LedgerState state;
    state.requests = {request("1", "active", 5400, {{"2026-12-14", 1}, {"2026-12-15", 1}}),
                      request("2", "active", 2700), request("3", "paused", 1800)};
    state.requests[0].project = "Intranet";
    state.requests[0].desc = "Opravy formulářů";
    state.requests[1].project = "E-shop";
    state.requests[1].desc = "Košík a platby";
    state.requests[2].project = "Rezervace";
    state.requests[2].desc = "Storno s voucherem";
    state.idleDays = {{"2026-12-15", 900}};
    state.awayDays = {{"2026-12-15", 1800}, {"2026-12-16", 600}};
    state.history = HistoryList({archived("T9", "2026-12-15", 3600), archived("T8", "2026-12-12", 1200)});
    return state;
}

} // namespace

TEST(MainView, CardsResolveIdleAndAwayTime) {
    MainHarness h(sampleLedger());
    ViewContext context = makeViewContext(*h.main);
    MainView view(context);
    view.resize(900, 640);
    view.show();
    test::settle();
    // The away card: its total over both days (30 + 10 minutes), and all of it chosen at first.
    auto* awayCard = cardHolding(view, qs(main_text::kAwayDismiss));
    ASSERT_NE(awayCard, nullptr);
    EXPECT_TRUE(showsText(*awayCard, "40:00")) << "the away total";
    EXPECT_TRUE(showsText(*awayCard, "+40:00")) << "the amount to add";
    // The wheel turned over the cards' and the rows' sliders moves no time.
    const LedgerState untouched = h.state();
    EXPECT_EQ(test::slidersMovedByTheWheel(&view), QStringList());
    test::settle();
    for (std::size_t i = 0; i < untouched.requests.size(); ++i) {
        EXPECT_EQ(h.state().requests[i].held, untouched.requests[i].held) << i;
    }
    auto* away = control(view, qs(main_text::kAwayDismiss));
    ASSERT_NE(away, nullptr);
    away->click();
    test::settle();
    EXPECT_TRUE(h.state().awayDays.empty());
    EXPECT_EQ(control(view, qs(main_text::kAwayDismiss)), nullptr) << "the card is gone";

    // Half of the idle time comes off the active requests.
    control<QSlider>(view, qs(main_text::kIdleSlider))->setValue(50);
    control(view, qs(main_text::kIdleApply))->click();
    test::settle();
    EXPECT_TRUE(h.state().idleDays.empty());
    EXPECT_EQ(h.state().requests[0].held + h.state().requests[1].held, 5400 + 2700 - 450);
    EXPECT_EQ(h.state().requests[2].held, 1800) << "paused requests keep their time";
}

// A card that goes while the window is hidden and comes back starts again at all of its time.
TEST(MainView, ACardThatComesBackWhileHiddenStartsAgainAtAHundred) {
    MainHarness h(sampleLedger());
    ViewContext context = makeViewContext(*h.main);
    MainView view(context);
    view.resize(900, 640);
    view.show();
    test::settle();
    auto* slider = control<QSlider>(view, qs(main_text::kIdleSlider));
    ASSERT_NE(slider, nullptr);
    // A value other than the starting 100, so that the reset checked at the end can be told from a
    // slider that was left alone.
    slider->setValue(40);
    view.hide();
    test::settle();
    // Dispatched on the owner while the view is hidden, so the view gets no chance to show the
    // state without idle time in between.
    h.owner->ledger().dispatch("dismissIdle");
    test::settle();
    LedgerState again = h.state();
    again.idleDays = {{"2026-12-16", 600}};
    h.owner->ledger().publish(again);
    test::settle();
    view.show();
    test::settle();
    // The same slider object is back, not a new one. Its old value of 40 would still be there if
    // the view didn't reset it.
    ASSERT_EQ(control<QSlider>(view, qs(main_text::kIdleSlider)), slider);
    EXPECT_EQ(slider->value(), 100);
    EXPECT_TRUE(showsText(view, QString::fromUtf8(main_text::kIdleSign) + "10:00"));
}

// The idle card's day count sits on a badge in the idle colour, in both themes.
TEST(MainView, TheIdleDaysBadgeIsInTheIdleColour) {
    for (const char* theme : {"dark", "light"}) {
        SCOPED_TRACE(theme);
        LedgerState state = sampleLedger();
        // Without away time there is one card less to tell apart, and the badge examined is that
        // of the idle card.
        state.awayDays.clear();
        state.idleDays = {{"2026-12-15", 900}, {"2026-12-16", 300}};
        MainHarness h(state);
        ViewContext context = makeViewContext(*h.main);
        MainView view(context);
        applyTheme(&view, theme);
        view.resize(900, 640);
        view.show();
        test::settle();
        AccountingCard* card = cardHolding(view, qs(main_text::kIdleKeep));
        ASSERT_NE(card, nullptr);
        BadgeButton* badge = card->findChild<BadgeButton*>();
        ASSERT_NE(badge, nullptr);
        // Two days with idle time. The count has to be above zero for the badge to be worth
        // looking at.
        ASSERT_EQ(badge->count(), 2);
        const QImage picture = badge->grab().toImage();
        const ThemeTokens& t = themeOf(&view);
        // The badge's corner of the picture: its fill is the most frequent colour there.
        const QRect corner(picture.width() - 12, 2, 10, 10);
        int idle = 0;
        int accent = 0;
        for (int y = corner.top(); y <= corner.bottom(); ++y) {
            for (int x = corner.left(); x <= corner.right(); ++x) {
                const QColor c =
                    picture.pixelColor(x * picture.devicePixelRatio(), y * picture.devicePixelRatio());
                // Only exact matches count. Pixels blended at the rounded edge or at the digit
                // fall in neither counter, which is why the check below asks for more than 20 of
                // them and not for the full square.
                idle += c.rgb() == t.idle.rgb() ? 1 : 0;
                accent += c.rgb() == t.accent.rgb() ? 1 : 0;
            }
        }
        EXPECT_GT(idle, 20);
        // The theme's accent colour must not occur at all, so a badge that falls back to it fails
        // here even if some idle colour is present.
        EXPECT_EQ(accent, 0);
    }
}

TEST(MainView, TheIdleEditorWorksOnItsCopy) {
    LedgerState seeded = sampleLedger();
    seeded.idleDays = {{"2026-12-14", 600}, {"2026-12-15", 900}};
    MainHarness h(seeded);
    ViewContext context = makeViewContext(*h.main);
    MainView view(context);
    view.resize(900, 640);
    view.show();
    test::settle();
    view.openEditor(MainView::Editor::Idle);
    test::settle();
    DayTotalsEditor* editor = view.editor();
    ASSERT_NE(editor, nullptr);
    // Turning the wheel over the editor must not change a day's total unnoticed, as with the cards
    // and rows of the main view.
    EXPECT_EQ(test::slidersMovedByTheWheel(editor), QStringList());
    control(*editor,
            qs(dialog_text::kDeleteDayTip) + ": " + QString::fromStdString(weekdayDateLabel("2026-12-14")))
        ->click();
    control<QSlider>(*editor, QString::fromStdString(weekdayDateLabel("2026-12-15")))->setValue(300);
    // The deletion of the 14th and the new value for the 15th reach the ledger together through
    // this click. The editor is gone afterwards.
    control(*editor, qs(dialog_text::kConfirm))->click();
    test::settle();
    EXPECT_EQ(h.state().idleDays, (DayTotals{{"2026-12-15", 300}}));
    EXPECT_EQ(view.editor(), nullptr);
}

// The window is hidden most of the day: it does no work on the ticks then, and shows the current
// ledger as soon as it is shown again.
TEST(MainView, AHiddenWindowFollowsTheLedgerOnlyOnceItShows) {
    MainHarness h(sampleLedger());
    ViewContext context = makeViewContext(*h.main);
    MainView view(context);
    view.resize(900, 640);
    view.show();
    test::settle();
    const QString before = QString::fromStdString(formatClock(unloggedTotal(h.state())));
    ASSERT_TRUE(showsText(view, before));

    view.hide();
    // The owner's ledger goes on counting while the view is hidden, so the two must differ from
    // here until the view is shown.
    h.scheduler.advance(5000);
    test::settle();
    const QString after = QString::fromStdString(formatClock(unloggedTotal(h.state())));
    // Guards the next check: had the total not moved, finding the old text would prove nothing.
    ASSERT_NE(after, before);
    EXPECT_TRUE(showsText(view, before)) << "nothing redrawn while hidden";

    view.show();
    test::settle();
    EXPECT_TRUE(showsText(view, after));
    EXPECT_FALSE(showsText(view, before));
}

// A tick changes texts and bars: no button is repainted for it (a rounded button is among the
// dearest things to paint).
TEST(MainView, ATickRepaintsNoButton) {
    // Spread over the harness's today, so that the tick adds no day.
    LedgerState state = sampleLedger();
    for (Request& r : state.requests) {
        r.days = {{kToday, 1}};
    }
    MainHarness h(state);
    ViewContext context = makeViewContext(*h.main);
    MainView view(context);
    view.resize(900, 640);
    view.show();
    // The first showing paints the buttons too. The spy goes in only after the window is exposed
    // and settled, so that it sees just the repaints of the tick.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    test::settle();

    // Notes the paint events and lets them through by returning false, so the widgets are still
    // painted as usual.
    struct PaintSpy : QObject {
        std::vector<std::string> buttons;
        bool others = false;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Paint) {
                if (auto* b = qobject_cast<QAbstractButton*>(watched)) {
                    buttons.push_back(b->accessibleName().toStdString());
                } else {
                    others = true;
                }
            }
            return false;
        }
    } spy;
    // Covers the widgets that exist now. The spy is declared after the view and so destroyed
    // first, and Qt then drops its filters.
    for (QWidget* w : view.findChildren<QWidget*>()) {
        w->installEventFilter(&spy);
    }
    const QString before = QString::fromStdString(formatClock(unloggedTotal(h.state())));
    h.scheduler.advance(1000);
    // Waits for a paint of something that is no button. Without it the list of buttons could be
    // empty merely because nothing had been repainted yet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return spy.others; }));
    test::settle();
    ASSERT_NE(QString::fromStdString(formatClock(unloggedTotal(h.state()))), before);
    EXPECT_TRUE(spy.buttons.empty()) << testing::PrintToString(spy.buttons);
}

TEST(MainView, TheTotalEditorAndTheShareSlider) {
    MainHarness h(sampleLedger());
    ViewContext context = makeViewContext(*h.main);
    MainView view(context);
    view.resize(900, 640);
    view.show();
    test::settle();
    RequestLists* lists = view.lists();
    control(view, qs(main_text::kEditTip) + ": T1")->click();
    ASSERT_EQ(lists->editingId(), std::optional<std::string>("1"));
    auto* total = control<QSlider>(view, qs(main_text::kTotal) + ": T1");
    ASSERT_NE(total, nullptr);
    // The slider reaches 28800 s, eight hours, beyond what the request holds now.
    EXPECT_EQ(total->maximum(), 5400 + 28800);
    // Moved but not confirmed. Had it been applied, the request would hold about 4000 instead of
    // at least 5400 further down.
    total->setValue(4000);
    // Editing another row ends the first without applying it.
    control(view, qs(main_text::kEditTip) + ": T2")->click();
    EXPECT_EQ(lists->editingId(), std::optional<std::string>("2"));
    // Lets the active requests gain time while T2 is being edited. The slider's end has to move
    // with it, but the value the user is choosing must stay.
    h.scheduler.advance(3000);
    test::settle();
    EXPECT_GE(h.state().requests[0].held, 5400);
    auto* total2 = control<QSlider>(view, qs(main_text::kTotal) + ": T2");
    ASSERT_NE(total2, nullptr);
    EXPECT_GT(total2->maximum(), 2700 + 28800) << "the end follows held";
    EXPECT_EQ(lists->editedTotal(), 2700) << "the edited value does not";
    total2->setValue(1000);
    control(view, qs(main_text::kConfirmTip) + ": T2")->click();
    test::settle();
    EXPECT_EQ(h.state().requests[1].held, 1000);
    EXPECT_FALSE(lists->editingId().has_value());

    // The share slider gives the request that share of the open requests' total.
    const double before =
        h.state().requests[0].held + h.state().requests[1].held + h.state().requests[2].held;
    // Half of the total goes to T3, and the other requests give up what it gains. The sum before
    // and after is therefore equal, while T3 itself may be off by up to a second.
    control<QSlider>(view, qs(main_text::kShareName) + ": T3")->setValue(50);
    test::settle();
    const double after = h.state().requests[0].held + h.state().requests[1].held + h.state().requests[2].held;
    EXPECT_NEAR(after, before, 1e-6);
    EXPECT_NEAR(h.state().requests[2].held, before / 2, 1);
}

// A wheel turned over a row's share slider scrolls the list; once the slider has the focus (a
// click on it), the wheel moves it.
TEST(MainView, TheWheelOverAShareSliderScrollsTheList) {
    LedgerState seeded = sampleLedger();
    // Without the idle and away cards, the space above the lists doesn't change and there are no
    // other card sliders in play.
    seeded.idleDays.clear();
    seeded.awayDays.clear();
    // Eleven more paused requests make the list longer than the 480 high window, which the test
    // needs in order to see it scroll.
    for (int i = 4; i <= 14; ++i) {
        seeded.requests.push_back(request(std::to_string(i), "paused", 100.0 * i));
    }
    MainHarness h(seeded);
    h.owner->ledger().dispatch("togglePause", Json::object());
    test::settle();
    ViewContext context = makeViewContext(*h.main);
    MainView view(context);
    view.resize(900, 480);
    view.show();
    test::settle();
    auto* share = control<QSlider>(view, qs(main_text::kShareName) + ": T3");
    ASSERT_NE(share, nullptr);
    // More than one scroll area may exist in the view. The one wanted is the one that has this
    // slider inside.
    QScrollArea* list = nullptr;
    for (QScrollArea* area : view.findChildren<QScrollArea*>()) {
        if (area->isAncestorOf(share)) {
            list = area;
        }
    }
    ASSERT_NE(list, nullptr);
    QScrollBar* bar = list->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the list is longer than the window";
    list->ensureWidgetVisible(share);
    test::settle();
    // The wheel is turned over the slider's middle, so that point must really be in view.
    ASSERT_TRUE(share->visibleRegion().contains(share->rect().center()));
    const std::vector<Request> before = h.state().requests;
    const int scrolled = bar->value();
    // Down the list, or up where it ends.
    test::turnWheel(share, scrolled < bar->maximum() ? -3 : 3);
    test::settle();
    EXPECT_NE(bar->value(), scrolled) << "the list scrolled";
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(h.state().requests[i].held, before[i].held) << before[i].tno;
    }

    // The scroll just made may have moved the row out of view, and the click needs it back.
    list->ensureWidgetVisible(share);
    test::settle();
    QTest::mouseClick(share, Qt::LeftButton, Qt::NoModifier, QPoint(share->width() - 2, share->height() / 2));
    test::settle();
    ASSERT_TRUE(share->hasFocus());
    // Read after the click, which may itself have moved the slider, so that what follows measures
    // the wheel alone.
    const double held = h.state().requests[2].held;
    const int value = share->value();
    test::turnWheel(share, -3);
    test::settle();
    EXPECT_NE(share->value(), value);
    EXPECT_NE(h.state().requests[2].held, held) << "a focused slider moves time with the wheel";
}

TEST(MainView, TheContextMenuRemovesATicketAskingFirstWhenItHoldsTime) {
    LedgerState seeded = sampleLedger();
    // An open request holding no time, whose number differs from the archived entry's only in
    // letter case. Both must go when the archived one is removed.
    seeded.requests.push_back(request("t9", "paused", 0));
    seeded.requests.back().tno = "t9"; // the archived "T9" in other letter case
    MainHarness h(seeded);
    ViewContext context = makeViewContext(*h.main);
    MainView view(context);
    view.resize(900, 640);
    view.show();
    test::settle();
    // A request holding time: the confirmation names the time.
    rightClick(view.lists()->rowOf("2"));
    control(view, qs(main_text::kRemove))->click();
    test::settle();
    // The question is found by its closing words, since the part before them names the time and
    // varies.
    bool asked = false;
    for (QLabel* label : view.findChildren<QLabel*>()) {
        asked = asked || label->accessibleName().contains(qs(main_text::kRemoveQuestionEnd));
    }
    EXPECT_TRUE(asked);
    // The three sample requests and the added one: the menu entry alone removes nothing from the
    // ledger.
    EXPECT_EQ(h.state().requests.size(), 4u) << "nothing before the confirmation";
    control(view, qs(main_text::kRemoveConfirm))->click();
    test::settle();
    EXPECT_EQ(findRequest(h.state().requests, "2"), nullptr);

    // An archived entry holds nothing: removed at once, with the open request of the same number.
    QWidget* archiveRow = nullptr;
    for (QWidget* w : view.findChildren<QWidget*>()) {
        if (w->accessibleName() == qs(main_text::kActivate) + ": T9") {
            // The row is two levels above its button. This depends on how the archive row is
            // nested, so a change to that layout needs a change here. The layer of the menu test
            // is found the same way.
            archiveRow = w->parentWidget()->parentWidget();
        }
    }
    ASSERT_NE(archiveRow, nullptr);
    rightClick(archiveRow);
    control(view, qs(main_text::kRemove))->click();
    test::settle();
    EXPECT_EQ(findRequest(h.state().requests, "t9"), nullptr);
    // The sample history had two entries, T9 and T8, and T8 is left.
    EXPECT_EQ(h.state().history.size(), 1u);
}

TEST(MainView, DialogsOpenInsideInOrderAndTheBackdropClosesThem) {
    MainHarness h(sampleLedger());
    ViewContext context = makeViewContext(*h.main);
    MainView view(context);
    view.resize(900, 640);
    view.show();
    test::settle();
    control(view, qs(main_text::kSend))->click();
    test::settle();
    ASSERT_NE(view.sendDialog(), nullptr);
    EXPECT_EQ(view.sendDialog()->geometry(), view.rect()) << "over the whole view";
    // The send dialog's calendar chip: the calendar comes above it.
    control(*view.sendDialog(), "Rozložení do dní: T1")->click();
    test::settle();
    ASSERT_NE(view.calendar(), nullptr);
    // Qt draws later children above earlier ones, so the order of the list tells the stacking.
    const auto children = view.children();
    EXPECT_GT(children.indexOf(view.calendar()), children.indexOf(view.sendDialog())) << "stacked above";
    // A click on the backdrop closes the calendar, then the send dialog.
    click(view.calendar(), QPoint(5, 5));
    EXPECT_EQ(view.calendar(), nullptr);
    ASSERT_NE(view.sendDialog(), nullptr);
    click(view.sendDialog(), QPoint(5, 5));
    EXPECT_EQ(view.sendDialog(), nullptr);

    // A row's "Hotovo" opens the finish dialog of that request.
    control(view, qs(main_text::kDone) + ": T2")->click();
    test::settle();
    ASSERT_NE(view.finishDialog(), nullptr);
    EXPECT_EQ(view.finishDialog()->requestId(), "2");
}

TEST(MainView, MenuNoticesAndHeader) {
    MainHarness h(sampleLedger());
    ViewContext context = makeViewContext(*h.main);
    MainView view(context);
    view.resize(900, 640);
    view.show();
    test::settle();
    EXPECT_TRUE(showsText(view, "2 aktivní · 1 pozastavené"));
    // No user name is known to the harness, so the title has just the program and its version.
    EXPECT_EQ(h.windows.windows["main"].title, "Chronar 2.2.0");

    view.toggleMenu();
    ASSERT_TRUE(view.menuOpen());
    // The harness makes this command throw, so the click ends in a notice. The one for opening the
    // log is tested the same way further down.
    control(view, qs(main_text::kRegisterScheme))->click();
    test::settle();
    EXPECT_FALSE(view.menuOpen()) << "an entry closes the menu first";
    EXPECT_EQ(view.notice(), std::optional<std::string>(main_text::kRegisterFailed));
    EXPECT_TRUE(showsText(view, qs(main_text::kRegisterFailed))) << "the notice shows";
    // The open menu covers the notice; however it closes, the notice shows again.
    view.toggleMenu();
    EXPECT_FALSE(showsText(view, qs(main_text::kRegisterFailed)));
    QWidget* layer = control(view, qs(main_text::kOpenLog))->parentWidget()->parentWidget();
    // Near the lower left corner, away from the menu's entries, so the click lands on the layer
    // itself.
    click(layer, QPoint(10, layer->height() - 10));
    EXPECT_FALSE(view.menuOpen()) << "a click beside the menu closes it";
    EXPECT_TRUE(showsText(view, qs(main_text::kRegisterFailed)));
    view.toggleMenu();
    control(view, qs(main_text::kRefreshNames))->click();
    test::settle();
    EXPECT_TRUE(showsText(view, qs(main_text::kRegisterFailed))) << "an entry closes the menu";
    // The click on the refresh entry above has already been recorded. Clearing lets the check
    // below see one clean sequence.
    h.events.clear();
    view.toggleMenu();
    control(view, qs(main_text::kOpenLog))->click();
    test::settle();
    EXPECT_EQ(view.notice(), std::optional<std::string>(main_text::kOpenLogFailed));
    view.toggleMenu();
    control(view, qs(main_text::kRefreshNames))->click();
    // The refresh entry has closed the menu by now, so this button can be used directly. The two
    // events must come in the order of the clicks.
    control(view, qs(main_text::kAdd))->click();
    test::settle();
    EXPECT_EQ(h.events, (std::vector<std::string>{events::kRefreshNames, events::kOpenAdd}));
    view.toggleMenu();
    control(view, qs(main_text::kSettings))->click();
    test::settle();
    EXPECT_EQ(h.calls, (std::vector<std::string>{"show_settings"}));
    // The scheduler is not advanced here, so the notice has to end on real time. The limit of 7000
    // leaves room beyond its 5 s.
    EXPECT_TRUE(test::waitUntil([&] { return !view.notice().has_value(); }, 7000)) << "gone after 5 s";
}

TEST(MainView, APositionOnADisplayThatIsGoneIsCentredInstead) {
    // The harness has one display, 1920 wide, so a window at x 2500 lies wholly outside it.
    MainHarness h(sampleLedger(), R"({"x":2500,"y":30,"w":1000,"h":700})");
    ViewContext context = makeViewContext(*h.main);
    MainView view(context);
    test::settle();
    // The stored size is kept because it is above the minimum. The position is replaced by the one
    // a reset gives on this display, 510 and 220.
    EXPECT_EQ(h.windows.windows["main"].logicalSize, QSize(1000, 700));
    EXPECT_EQ(h.windows.windows["main"].position, QPoint(510, 220));
}

TEST(MainView, GeometryIsRestoredClampedAndSavedAfterMoves) {
    MainHarness h(sampleLedger(), R"({"x":40,"y":30,"w":300,"h":200})");
    ViewContext context = makeViewContext(*h.main);
    MainView view(context);
    test::settle();
    // The stored 300 x 200 is below the minimum and is raised. The position 40, 30 is on the
    // display and stays.
    EXPECT_EQ(h.windows.windows["main"].logicalSize, QSize(560, 420));
    EXPECT_EQ(h.windows.windows["main"].position, QPoint(40, 30));

    // The fake window is changed by hand and the events are fired afterwards, because the view
    // reads the geometry from the window when it hears of them.
    h.windows.windows["main"].position = QPoint(100, 80);
    h.windows.windows["main"].size = QSize(1000, 700);
    h.windows.fire("main", WindowEvent::Moved);
    h.windows.fire("main", WindowEvent::Resized);
    // The save needn't be done when the events return, so the store is polled. Comparing parsed
    // JSON ignores key order and spacing, and text that doesn't parse counts as not equal instead
    // of throwing.
    ASSERT_TRUE(test::waitUntil([&] {
        const StoreRead read = h.store->get(kMainGeometryKey);
        return read.ok() &&
               Json::parse(read.value, nullptr, false) == Json::parse(R"({"x":100,"y":80,"w":1000,"h":700})");
    }));

    h.bus.emit(events::kResetPositions);
    test::settle();
    // The saved value must be gone after a reset, whether the store reports it missing or gives an
    // empty text. Otherwise the old place would come back at the next start.
    EXPECT_FALSE(h.store->get(kMainGeometryKey).ok() && !h.store->get(kMainGeometryKey).value.empty());
    EXPECT_EQ(h.windows.windows["main"].logicalSize, QSize(900, 640));
    EXPECT_EQ(h.windows.windows["main"].position, QPoint(510, 220));
    // A reset also brings the window up, so that the user finds it again.
    EXPECT_TRUE(h.windows.windows["main"].visible);
}

TEST(MainView, Pictures) {
    for (const std::string& theme : {std::string("dark"), std::string("light")}) {
        MainHarness h(sampleLedger());
        ViewContext context = makeViewContext(*h.main);
        MainView view(context);
        applyTheme(&view, theme);
        view.resize(900, 900);
        view.show();
        test::settle();
        saveShot(view, QString::fromStdString("main-" + theme));
        // The second picture is taken with the send dialog open over the same view and ledger.
        view.openSend();
        test::settle();
        saveShot(view, QString::fromStdString("main-send-" + theme));
        EXPECT_NE(view.sendDialog(), nullptr);
    }
}

// A long archive builds only the rows near what the window shows; the blocks standing in for the
// rest are exactly as tall as their rows, so the scroll range doesn't move as they are built.
TEST(MainView, ALongArchiveBuildsItsRowsAsTheyComeIntoView) {
    LedgerState state = sampleLedger();
    std::vector<HistoryEntry> history;
    // Five days of 23 entries each make 115 rows. The numbers start with "D", so built() can count
    // them by name, and D10-22 is the last row of the oldest day.
    for (int day = 10; day <= 14; ++day) {
        for (int i = 0; i < 23; ++i) {
            history.push_back(archived("D" + std::to_string(day) + "-" + std::to_string(i),
                                       makeDateKey(2026, 12, day), 60));
        }
    }
    state.history = HistoryList(std::move(history));
    MainHarness h(state);
    ViewContext context = makeViewContext(*h.main);
    MainView view(context);
    view.resize(900, 640);
    view.show();
    test::settle();

    // Counts the rows that exist as widgets by their activate buttons, one to a row, whether or
    // not they are scrolled into view.
    const auto built = [&] {
        int n = 0;
        for (QAbstractButton* b : view.findChildren<QAbstractButton*>()) {
            n += b->accessibleName().startsWith(qs(main_text::kActivate) + ": D") ? 1 : 0;
        }
        return n;
    };
    QAbstractScrollArea* area = nullptr;
    // The lists sit inside the scroll area, so the way to it is up through the parents. The loop
    // stops at the first one found.
    for (QWidget* w = view.lists(); w && !area; w = w->parentWidget()) {
        area = qobject_cast<QAbstractScrollArea*>(w);
    }
    ASSERT_NE(area, nullptr);
    QScrollBar* bar = area->verticalScrollBar();
    // Taken before any scrolling, while most rows are still unbuilt, to be compared with the range
    // once they are there.
    const int range = bar->maximum();
    EXPECT_GT(built(), 0);
    EXPECT_LT(built(), 115) << "rows far below the window are not built yet";
    EXPECT_EQ(control(view, qs(main_text::kActivate) + ": D10-22"), nullptr);

    // Scrolled down a page at a time to the end: every row is built, none twice, and the range
    // stays where it was.
    while (bar->value() < bar->maximum()) {
        // The bar cuts off a value past its maximum, so the last step lands exactly on the end and
        // the loop stops. Settling after each step lets the rows in view be built before the next.
        bar->setValue(bar->value() + bar->pageStep());
        test::settle();
    }
    // An exact count: a missing row would make it smaller and one built twice would make it
    // larger.
    EXPECT_EQ(built(), 115);
    EXPECT_NE(control(view, qs(main_text::kActivate) + ": D10-22"), nullptr) << "the oldest day's last row";
    EXPECT_EQ(bar->maximum(), range);

    // A changed archive starts over with the rows in view.
    bar->setValue(0);
    LedgerState fewer = h.state();
    std::vector<HistoryEntry> kept(fewer.history.begin(), fewer.history.end() - 1);
    fewer.history = HistoryList(std::move(kept));
    h.owner->ledger().publish(fewer);
    test::settle();
    EXPECT_LT(built(), 115);
}

TEST(MainContent, TheArchiveIsGroupedAgainOnlyWhenItsInputsChange) {
    ArchiveCache cache;
    const HistoryList history(
        {archived("A", "2026-12-15", 60), archived("B", "2026-12-14", 60), archived("C", "2026-12-13", 60)});
    const ArchivePage& first = cache.page(history, kFields, kToday, 2);
    // The reference above points into the cache, which the next calls may refill. This copy of the
    // shared list keeps the first result to compare with.
    const SharedList<ArchiveGroup> before = first.groups;
    ASSERT_EQ(before.size(), 2u);
    EXPECT_TRUE(first.more);
    // The same shared list: the page is kept, not even copied.
    EXPECT_TRUE(cache.page(history, kFields, kToday, 2).groups.sharesWith(before));
    // Another list, another day, other fields, more days shown: grouped again.
    EXPECT_EQ(cache.page(history, kFields, kToday, 3).groups.size(), 3u);
    EXPECT_FALSE(cache.page(history, kFields, kToday, 3).more);
    const HistoryList other({archived("C", "2026-12-15", 60)});
    EXPECT_EQ(cache.page(other, kFields, kToday, 2).groups.size(), 1u);
    // The list is the same as in the call before and just the day differs. From the 15th to the
    // 17th are two days, so a page kept by mistake would show the wrong age.
    EXPECT_EQ(cache.page(other, kFields, "2026-12-17", 2).groups[0].age, "2 dny");
    // Here the day stays and the fields change, so the row's texts must be made again from the
    // number column.
    EXPECT_EQ(
        cache.page(other, Json::parse(R"([{"field":"tno"}])"), "2026-12-17", 2).groups[0].entries[0].fields,
        (std::vector<std::string>{"C"}));
}

// Only the days shown are made into rows' texts, whatever the order of the history.
TEST(MainContent, OnlyTheNewestDaysAreGrouped) {
    std::vector<HistoryEntry> history;
    // Out of order and with two dates repeated: six entries on four different days.
    for (const char* date :
         {"2026-12-01", "2026-12-15", "2026-11-30", "2026-12-15", "2026-12-10", "2026-12-01"}) {
        history.push_back(archived(date, date, 60));
    }
    const auto all = archiveGroups(history, kFields, kToday);
    ASSERT_EQ(all.size(), 4u);
    // Runs from no day at all to one more than there are, so both ends of the limit are covered.
    for (std::size_t n = 0; n <= 5; ++n) {
        SCOPED_TRACE(n);
        const auto some = archiveGroups(history, kFields, kToday, n);
        ASSERT_EQ(some.size(), std::min<std::size_t>(n, 4));
        // Compares the groups with the start of the full result, so a limited call must give the
        // same days in the same order with the same entries.
        EXPECT_TRUE(std::equal(some.begin(), some.end(), all.begin())) << "the newest days, whole";
        const ArchivePage page = archivePage(history, kFields, kToday, static_cast<int>(n));
        EXPECT_EQ(page.groups.size(), some.size());
        // At exactly 4 nothing is left over, so more is already false. At 0 the page is empty but
        // there is more to show.
        EXPECT_EQ(page.more, n < 4);
    }
}
