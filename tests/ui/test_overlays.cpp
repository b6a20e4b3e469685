#include "ledger/clock.h"
#include "ui/overlay/alert_view.h"
#include "ui/strip/strip_view.h"
#include "ui/widgets/theme_apply.h"
#include "ledger/settings.h"
#include "support/fake_scheduler.h"

#include <QImage>
#include <QPaintEvent>
#include <QTest>

#include <gtest/gtest.h>

using namespace chronar;

namespace {

Request request(std::string tno, std::string status, double held, std::string project = "Web",
                std::string desc = "Opravy") {
    Request r;
    r.id = tno;
    r.tno = std::move(tno);
    r.project = std::move(project);
    r.desc = std::move(desc);
    r.status = std::move(status);
    r.held = held;
    r.days = {{"2026-12-15", 1}};
    return r;
}

} // namespace

TEST(Strip, ContentWhenEmptyPausedAndActive) {
    const Json fields = defaultFieldList();
    LedgerState empty;
    const StripContent none = stripContent(empty, fields);
    EXPECT_TRUE(none.paused);
    EXPECT_EQ(none.total, "0:00");
    EXPECT_TRUE(none.items.empty());

    LedgerState s;
    s.requests = {request("T1", "paused", 600), request("T2", "active", 65, "Web", " "),
                  request("T3", "active", 3000, "", "")};
    s.requests[2].task = "";
    const StripContent active = stripContent(s, fields);
    EXPECT_FALSE(active.paused);
    EXPECT_EQ(active.total, "1:01:05") << "paused requests count in the total";
    ASSERT_EQ(active.items.size(), 2u) << "paused requests are not listed";
    EXPECT_EQ(active.items[0].colorIndex, 1) << "the colour follows the position in the ledger";
    EXPECT_EQ(active.items[0].text, "Web");
    EXPECT_EQ(active.items[1].text, "") << "nothing to show: the dot alone";

    s.paused = true;
    const StripContent paused = stripContent(s, fields);
    EXPECT_TRUE(paused.paused);
    EXPECT_EQ(paused.items.size(), 2u) << "still listed while the ledger is paused";

    Json tnoFirst = normaliseFieldList(Json::parse(R"([{"field":"tno"},{"field":"project","show":false}])"));
    EXPECT_EQ(stripContent(s, tnoFirst).items[0].text, "T2");
}

TEST(Strip, RowGrowsWithItsContentAndAsksForPlacement) {
    StripView view;
    applyTheme(&view, "dark");
    std::vector<QSize> placements;
    QObject::connect(&view, &StripView::contentResized, [&](QSize size) { placements.push_back(size); });

    StripContent content;
    content.paused = true;
    content.total = "0:00";
    view.setContent(content);
    const QSize emptySize = view.sizeHint();
    EXPECT_GT(emptySize.width(), 100);
    EXPECT_GT(emptySize.height(), 8);
    const int pausedTimeWidth = view.timeGroupRect().width();

    content.paused = false;
    content.items = {{0, "Web | Opravy"}};
    view.setContent(content);
    EXPECT_LT(view.timeGroupRect().width(), pausedTimeWidth) << "the pause markers left the time group";
    const int oneItem = view.sizeHint().width();
    content.items.push_back({1, "Intranet"});
    view.setContent(content);
    EXPECT_GT(view.sizeHint().width(), oneItem);
    ASSERT_FALSE(placements.empty());
    EXPECT_EQ(placements.back(), view.sizeHint());

    const std::size_t before = placements.size();
    view.setContent(content);
    EXPECT_EQ(placements.size(), before) << "no placement without a size change";

    // The row is painted on the surface colour; the pause-free time is in the accent colour.
    QImage image = view.grab().toImage();
    EXPECT_EQ(image.size(), view.sizeHint());
}

namespace {

// Records the boxes a widget is asked to repaint.
struct PaintLog : QObject {
    std::vector<QRect> rects;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            rects.push_back(static_cast<QPaintEvent*>(event)->rect());
        }
        return false;
    }
};

StripContent ticking(std::string total) {
    StripContent content;
    content.paused = false;
    content.total = std::move(total);
    content.items = {{0, "Intranet | Opravy formulářů"}, {1, "E-shop | Košík"}};
    return content;
}

} // namespace

TEST(Strip, ATickRepaintsOnlyTheTimeAndLooksLikeAFreshRow) {
    StripView view;
    applyTheme(&view, "dark");
    view.setContent(ticking("1:18:49"));
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    PaintLog log;
    view.installEventFilter(&log);
    std::vector<QSize> placements;
    QObject::connect(&view, &StripView::contentResized, [&](QSize size) { placements.push_back(size); });

    view.setContent(ticking("1:18:50"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !log.rects.empty(); }));
    QCoreApplication::processEvents();
    for (const QRect& rect : log.rects) {
        EXPECT_TRUE(view.timeGroupRect().contains(rect)) << "repainted beyond the time group";
    }
    EXPECT_TRUE(placements.empty());

    StripView fresh;
    applyTheme(&fresh, "dark");
    fresh.setContent(ticking("1:18:50"));
    EXPECT_EQ(view.grab().toImage(), fresh.grab().toImage());
    EXPECT_EQ(view.accessibleDescription(), fresh.accessibleDescription());

    // A wider total lays the row out again and asks for placement.
    view.setContent(ticking("10:00:00"));
    fresh.setContent(ticking("10:00:00"));
    ASSERT_EQ(placements.size(), 1u);
    EXPECT_EQ(placements.back(), fresh.sizeHint());
    EXPECT_EQ(view.grab().toImage(), fresh.grab().toImage());
}

namespace {

struct AlertHarness {
    test::FakeScheduler scheduler{1'797'328'800'000};
    std::vector<std::string> calls;
    AlertView view{scheduler,
                   {[this]() -> QCoro::Task<void> {
                        calls.push_back("place");
                        co_return;
                    },
                    [this] { calls.push_back("show"); },
                    [this] { calls.push_back("hide"); }, [](double) {}}};
};

LedgerState collecting() {
    LedgerState s;
    s.requests = {request("T1", "active", 0)};
    return s;
}

} // namespace

TEST(Alert, ShowsAfterTheDelayAndHidesAtOnce) {
    AlertHarness h;
    h.view.setState(collecting());
    EXPECT_FALSE(h.view.warning());

    LedgerState paused = collecting();
    paused.paused = true;
    h.view.setState(paused);
    h.scheduler.advance(349);
    EXPECT_TRUE(h.calls.empty());
    h.scheduler.advance(1);
    EXPECT_EQ(h.calls, (std::vector<std::string>{"place", "show"}));

    h.calls.clear();
    h.view.setState(collecting());
    EXPECT_EQ(h.calls, (std::vector<std::string>{"hide"})) << "hidden at once";
    EXPECT_FALSE(h.view.shown());
}

TEST(Alert, ResumingWithinTheDelayShowsNothing) {
    AlertHarness h;
    h.view.setState(collecting());
    LedgerState paused = collecting();
    paused.paused = true;
    h.view.setState(paused);
    h.scheduler.advance(200);
    h.view.setState(collecting());
    h.scheduler.advance(1000);
    EXPECT_EQ(h.calls, (std::vector<std::string>{"hide"}));
}

TEST(Alert, SnoozeHidesAndTheFrameReturnsWhenItEnds) {
    AlertHarness h;
    LedgerState idle; // nothing active
    h.view.setState(idle);
    h.scheduler.advance(350);
    ASSERT_TRUE(h.view.shown());

    LedgerState snoozed = idle;
    snoozed.snoozeUntil = h.scheduler.now() + 5 * 60000;
    h.view.setState(snoozed);
    EXPECT_FALSE(h.view.shown());
    // The owner re-publishes every second while a snooze is recorded.
    h.scheduler.advance(5 * 60000 - 1000);
    h.view.setState(snoozed);
    EXPECT_FALSE(h.view.warning());
    h.scheduler.advance(1000);
    h.view.setState(snoozed);
    EXPECT_TRUE(h.view.warning());
    h.scheduler.advance(350);
    EXPECT_TRUE(h.view.shown());
}

TEST(Alert, PlacementEventsReplaceOnlyWhileWarning) {
    AlertHarness h;
    h.view.setState(collecting());
    h.view.replace();
    EXPECT_TRUE(h.calls.empty());
    h.view.setState(LedgerState{});
    h.view.replace();
    EXPECT_EQ(h.calls, (std::vector<std::string>{"place"}));
}
