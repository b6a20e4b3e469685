#include "ledger/ledger_store.h"
#include "support/qt_wait.h"
#include "support/requests.h"
#include "ui/widgets/distribution_bar.h"
#include "ui/widgets/theme_apply.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>

#include <gtest/gtest.h>

using namespace chronar;
using test::request;

namespace {

// The pointer at a screen x (the divider under it may have moved since the press).
void sendMouse(QWidget* target, QEvent::Type type, double globalX, Qt::MouseButton button,
               Qt::MouseButtons buttons) {
    const QPointF global(globalX, target->mapToGlobal(QPointF(0, target->height() / 2.0)).y());
    QMouseEvent event(type, target->mapFromGlobal(global), global, button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

double screenX(QWidget* target, double localX) {
    return target->mapToGlobal(QPointF(localX, 0)).x();
}

} // namespace

TEST(DistributionDrag, PairArithmeticAsTold) {
    // A bar of 400 px and a total of 1000 s: 1 % is 4 px and 10 s.
    struct Case {
        const char* name;
        double left;  // left share, %
        double pair;  // pair's share, %
        double dx;    // pointer movement, px
        double heldA; // expected seconds
        double heldB;
    };
    const Case cases[] = {
        {"small move right", 30, 50, 40, 400, 100},
        {"small move left", 30, 50, -40, 200, 300},
        {"far left keeps 3 % on the left", 30, 50, -4000, 30, 470},
        {"far right keeps 3 % on the right", 30, 50, 4000, 470, 30},
        {"pair under 6 %: left gets the sum minus 3 %", 1, 5, 0, 20, 30},
        {"pair under 6 % moved far right", 4, 5, 4000, 20, 30},
        {"pair under 3 %: left gets nothing", 1, 2, 400, 0, 20},
        {"zero-width left member can grow", 0, 40, 80, 200, 200},
        {"zero-width right member can grow", 40, 40, -80, 200, 200},
        {"zero-width member dragged the wrong way still gets 3 %", 0, 40, -80, 30, 370},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PairDrag drag{400, c.left, c.pair, "a", "b", 1000, 250};
        const PairMove move = pairMoveAt(drag, 250 + c.dx);
        EXPECT_EQ(move.idA, "a");
        EXPECT_EQ(move.idB, "b");
        EXPECT_NEAR(move.heldA, c.heldA, 1e-9);
        EXPECT_NEAR(move.heldB, c.heldB, 1e-9);
        // The pair never gains or loses time.
        EXPECT_NEAR(move.heldA + move.heldB, 1000 * c.pair / 100, 1e-9);
    }
    // A bar that could not be measured counts as 500 px wide.
    PairDrag unmeasured{0, 30, 50, "a", "b", 1000, 0};
    EXPECT_NEAR(pairMoveAt(unmeasured, 50).heldA, 400, 1e-9);
}

TEST(DistributionBar, NothingAtAllWithoutMembersOrTime) {
    QWidget view;
    auto* bar = new DistributionBar(DistributionBar::RedistributePair{}, &view);
    view.show();
    LedgerState state;
    bar->setState(state, 0);
    EXPECT_FALSE(bar->isVisible());

    state.requests = {request("a", "active", 0), request("b", "paused", 0)};
    bar->setState(state, 0);
    EXPECT_FALSE(bar->isVisible());

    state.requests = {request("a", "historical", 50)};
    bar->setState(state, 0);
    EXPECT_FALSE(bar->isVisible());

    state.requests = {request("a", "active", 30), request("b", "paused", 10)};
    bar->setState(state, 40);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->segments().size(), 2u);
}

TEST(DistributionBar, SegmentsFollowLedgerOrderWithColoursByPosition) {
    QWidget view;
    auto* bar = new DistributionBar(DistributionBar::RedistributePair{}, &view);
    LedgerState state;
    state.requests = {request("a", "active", 60), request("h", "historical", 999), request("z", "paused", 0),
                      request("c", "paused", 40)};
    bar->setState(state, 100);
    const auto& segments = bar->segments();
    ASSERT_EQ(segments.size(), 3u);
    EXPECT_EQ(segments[0].id, "a");
    EXPECT_EQ(segments[1].id, "z");
    EXPECT_EQ(segments[2].id, "c");
    EXPECT_DOUBLE_EQ(segments[0].share, 60);
    EXPECT_DOUBLE_EQ(segments[1].share, 0);
    EXPECT_DOUBLE_EQ(segments[2].start, 60);
    EXPECT_DOUBLE_EQ(segments[2].share, 40);
    // Colours count the archived request's position too.
    EXPECT_EQ(segments[0].color, requestColor(0));
    EXPECT_EQ(segments[1].color, requestColor(2));
    EXPECT_EQ(segments[2].color, requestColor(3));
    EXPECT_TRUE(segments[0].active);
    EXPECT_FALSE(segments[2].active);
    EXPECT_EQ(segments[0].tooltip, "Projekt a - Ta - Popis a");
    // A zero-width member still has its dividers on both sides.
    EXPECT_EQ(bar->dividers().size(), 2u);
}

// Each tick moves the edges by a tiny part of a pixel: the bar is painted again only when its
// picture changes, and the picture it keeps is the one a new paint would give.
TEST(DistributionBar, ATickThatChangesNoPixelPaintsNothing) {
    QWidget view;
    view.resize(400, 80);
    auto* bar = new DistributionBar(DistributionBar::RedistributePair{}, &view);
    bar->setGeometry(0, 0, 400, 80);
    LedgerState state;
    state.requests = {request("a", "active", 60000), request("b", "active", 40000)};
    bar->setState(state, 100000);
    view.show();
    test::settle();
    QWidget* inner = bar->dividers().at(0)->parentWidget();
    test::EventCount paints(QEvent::Paint);
    inner->installEventFilter(&paints);
    const QImage before = inner->grab().toImage();
    paints.count = 0;

    // A second more: the edge moves by a thousandth of a pixel.
    state.requests[0].held += 1;
    bar->setState(state, 100001);
    test::settle();
    EXPECT_EQ(paints.count, 0);
    EXPECT_EQ(inner->grab().toImage(), before) << "the kept picture is what a new paint gives";
    paints.count = 0;

    // A minute more for the first: the edge moves by a tenth of a pixel.
    state.requests[0].held += 60;
    bar->setState(state, 100061);
    test::settle();
    EXPECT_GE(paints.count, 1);
    EXPECT_NE(inner->grab().toImage(), before);
}

TEST(DistributionBar, DragDispatchesOnePairMovePerPointerMoveFromThePressValues) {
    QWidget view;
    view.resize(520, 200);
    std::vector<PairMove> moves;
    auto* bar = new DistributionBar([&moves](const PairMove& move) { moves.push_back(move); }, &view);
    bar->setGeometry(10, 10, 500, 120);
    view.show();

    LedgerState state;
    state.requests = {request("a", "active", 300), request("b", "active", 500), request("c", "paused", 200)};
    bar->setState(state, 1000);
    test::settle();
    const double width = bar->barRect().width();
    ASSERT_GT(width, 0);
    ASSERT_EQ(bar->dividers().size(), 2u);
    QWidget* second = bar->dividers()[1];
    // The second divider sits on the boundary of b and c, at 80 %.
    EXPECT_NEAR(second->geometry().center().x() + 0.5, width * 0.8, 1.0);

    const double x0 = screenX(second, 6);
    sendMouse(second, QEvent::MouseButtonPress, x0, Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(bar->dragging());
    EXPECT_TRUE(moves.empty());

    // Move left by 10 % of the bar: b goes from 50 % to 40 %, c from 20 % to 30 %.
    sendMouse(second, QEvent::MouseMove, x0 - width * 0.1, Qt::NoButton, Qt::LeftButton);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].idA, "b");
    EXPECT_EQ(moves[0].idB, "c");
    EXPECT_NEAR(moves[0].heldA, 400, 1e-6);
    EXPECT_NEAR(moves[0].heldB, 300, 1e-6);

    // A new state in the middle of the drag does not change what the press captured.
    state.requests[1].held = 400;
    state.requests[2].held = 300;
    bar->setState(state, 1000);
    sendMouse(second, QEvent::MouseMove, x0 - width * 0.2, Qt::NoButton, Qt::LeftButton);
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_NEAR(moves[1].heldA, 300, 1e-6);
    EXPECT_NEAR(moves[1].heldB, 400, 1e-6);

    // Far right: c keeps 3 %.
    sendMouse(second, QEvent::MouseMove, x0 + width * 5, Qt::NoButton, Qt::LeftButton);
    ASSERT_EQ(moves.size(), 3u);
    EXPECT_NEAR(moves[2].heldA, 670, 1e-6);
    EXPECT_NEAR(moves[2].heldB, 30, 1e-6);

    sendMouse(second, QEvent::MouseButtonRelease, x0, Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(bar->dragging());
    sendMouse(second, QEvent::MouseMove, x0, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(moves.size(), 3u);
}

TEST(DistributionBar, StoreConstructorDispatchesRedistributePair) {
    LedgerStoreEnv env;
    QtScheduler scheduler;
    env.scheduler = &scheduler;
    LedgerStore store(env);
    LedgerState state;
    state.requests = {request("a", "active", 600), request("b", "paused", 400)};
    state.requests[0].days = {{"2026-01-05", 1}};
    state.requests[1].days = {{"2026-01-05", 1}};
    store.publish(state, {false, false});

    QWidget view;
    view.resize(520, 200);
    auto* bar = new DistributionBar(store, &view);
    bar->setGeometry(10, 10, 500, 120);
    view.show();
    bar->setState(store.state(), 1000);
    test::settle();
    const double width = bar->barRect().width();
    QWidget* divider = bar->dividers().at(0);
    const double x0 = screenX(divider, 6);
    sendMouse(divider, QEvent::MouseButtonPress, x0, Qt::LeftButton, Qt::LeftButton);
    sendMouse(divider, QEvent::MouseMove, x0 - width * 0.2, Qt::NoButton, Qt::LeftButton);
    sendMouse(divider, QEvent::MouseButtonRelease, x0, Qt::LeftButton, Qt::NoButton);
    ASSERT_TRUE(test::waitUntil([&] { return store.state().requests[0].held < 600; }));
    EXPECT_NEAR(store.state().requests[0].held, 400, 1e-6);
    EXPECT_NEAR(store.state().requests[1].held, 600, 1e-6);
}
