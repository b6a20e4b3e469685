/*
 * Drives the strip and alert overlays with ledger states and checks their text, sizes, hook calls
 * and rendered pixels. On the strip side, stripContent turns a LedgerState into StripContent,
 * which StripView lays out and paints, emitting contentResized when its size changes. On the alert
 * side, setState decides whether AlertView warns, and the effects come back through WindowHooks
 * that record calls, masks, opacities or fill colours. The show delay runs on a FakeScheduler
 * advanced by hand, while blink steps and compositor checks need real time and a running event
 * loop.
 */
#include "ledger/clock.h"
#include "ledger/settings.h"
#include "support/fake_scheduler.h"
#include "support/qt_wait.h"
#include "support/requests.h"
#include "ui/overlay/alert_view.h"
#include "ui/strip/strip_view.h"
#include "ui/theme/animation.h"
#include "ui/widgets/theme_apply.h"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QStaticText>
#include <QTest>

#include <gtest/gtest.h>

using namespace chronar;
using test::request;

TEST(Strip, ContentWhenEmptyPausedAndActive) {
    const Json fields = defaultFieldList();
    // An empty ledger reads as paused although its own paused flag is unset: with no active
    // request, no time is running.
    LedgerState empty;
    const StripContent none = stripContent(empty, fields);
    EXPECT_TRUE(none.paused);
    EXPECT_EQ(none.total, "0:00");
    EXPECT_TRUE(none.items.empty());

    LedgerState s;
    // The total adds all three times: 600 + 65 + 3000 = 3665 seconds, shown as 1:01:05. The first
    // listed item has colour index 1, not 0, because the paused request still occupies position 0.
    // Its second name is a lone space, which counts as blank, so the label is just "Web" with no
    // separator.
    s.requests = {request("1", "paused", 600), request("2", "active", 65).named("Web", " "),
                  request("3", "active", 3000).named("", "")};
    // With both names and the task blank, no field gives the third request any text, yet it must
    // stay in the list.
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

    // A partial list is enough once normalised. Hiding the project field takes "Web" out of the
    // label, which leaves the tno text.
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
    // Kept for comparison with the running state, where the same total "0:00" must take less
    // width.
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

    // Setting equal content again must not emit contentResized, or whoever places the window would
    // be called for nothing.
    const std::size_t before = placements.size();
    view.setContent(content);
    EXPECT_EQ(placements.size(), before) << "no placement without a size change";

    // The row is painted on the surface colour; the pause-free time is in the accent colour, and
    // nothing outside the time group is.
    const QImage image = view.grab().toImage();
    // Comparing image pixels with the size hint also shows that setContent has already resized the
    // widget. It holds at a device pixel ratio of 1, since a grab is measured in device pixels.
    EXPECT_EQ(image.size(), view.sizeHint());
    const QColor surface = darkTheme().surface;
    const QColor corner = image.pixelColor(1, 1);
    // The small tolerances allow for rounding when a translucent colour is stored with
    // premultiplied alpha and converted back.
    EXPECT_NEAR(corner.alpha(), surface.alpha(), 1);
    EXPECT_NEAR(corner.red(), surface.red(), 2);
    EXPECT_NEAR(corner.green(), surface.green(), 2);
    EXPECT_NEAR(corner.blue(), surface.blue(), 2);
    const QRect time = view.timeGroupRect();
    int accentInTime = 0;
    int accentElsewhere = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // rgb() drops the alpha, and the match is exact, so blended pixels at glyph edges are
            // not counted. At least one fully covered pixel inside the time group is therefore
            // needed for the check to pass.
            if (image.pixelColor(x, y).rgb() == darkTheme().accent.rgb()) {
                (time.contains(x, y) ? accentInTime : accentElsewhere) += 1;
            }
        }
    }
    EXPECT_GT(accentInTime, 0) << "the total is drawn in the accent colour";
    EXPECT_EQ(accentElsewhere, 0);
}

namespace {

// Records the boxes a widget is asked to repaint.
struct PaintLog : QObject {
    std::vector<QRect> rects;
    // The cast is valid because the event type is checked first. rect() is the bounding box of the
    // region to repaint, so two distant dirty areas would show up as one large box.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            rects.push_back(static_cast<QPaintEvent*>(event)->rect());
        }
        // Returning false passes the event on, so the widget still paints while it is being
        // watched.
        return false;
    }
};

// The items are fixed, so two contents built here differ in nothing but the total.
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
    // The first full paint has to be over before the filter goes in, or its whole-widget box would
    // be logged as part of the tick.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    PaintLog log;
    view.installEventFilter(&log);
    std::vector<QSize> placements;
    QObject::connect(&view, &StripView::contentResized, [&](QSize size) { placements.push_back(size); });

    // Both totals have seven characters in a fixed-pitch font, so the row keeps its size and no
    // placement is due.
    view.setContent(ticking("1:18:50"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !log.rects.empty(); }));
    // Handles paint events still queued after the first one, so that a late repaint outside the
    // time group is caught too.
    QCoreApplication::processEvents();
    for (const QRect& rect : log.rects) {
        EXPECT_TRUE(view.timeGroupRect().contains(rect)) << "repainted beyond the time group";
    }
    EXPECT_TRUE(placements.empty());

    // A second view given the final text directly is the reference: a partial update must leave
    // the same pixels and accessible description as a full layout.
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

// The time's glyphs stand in for its static text: drawn the same, and after a swap of characters
// the same as a run laid out for the new text.
TEST(Strip, TimeGlyphsDrawLikeTheTextAndTakeANewTextOfTheSameForm) {
    QFont font = monoFont(9.5, 600);
    setLetterSpacingEm(font, 0.04);
    // Both ways of drawing share the same opaque black image, hints and pen, so a pixel difference
    // can come from the text alone.
    const auto paint = [](const std::function<void(QPainter&)>& draw) {
        QImage image(120, 24, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setPen(Qt::white);
        draw(p);
        return image;
    };
    const auto asText = [&](const QString& text) {
        return paint([&](QPainter& p) {
            QStaticText prepared(text);
            prepared.setTextFormat(Qt::PlainText);
            prepared.prepare(QTransform(), font);
            p.setFont(font);
            p.drawStaticText(QPointF(3, 2), prepared);
        });
    };
    const auto asGlyphs = [&](const QGlyphRun& run) {
        // A static text is positioned by its top left corner, while a glyph run adds its own glyph
        // positions to the point given. Equal images at the same point (3, 2) therefore require
        // the run's positions to include the drop to the baseline.
        return paint([&](QPainter& p) { p.drawGlyphRun(QPointF(3, 2), run); });
    };

    std::optional<QGlyphRun> run = fixedPitchGlyphs(QStringLiteral("1:18:49"), font);
    ASSERT_TRUE(run.has_value()) << "the time font is fixed-pitch with a glyph for every character";
    EXPECT_EQ(asGlyphs(*run), asText(QStringLiteral("1:18:49")));
    ASSERT_TRUE(swapCharacters(*run, QStringLiteral("1:20:00")));
    EXPECT_EQ(asGlyphs(*run), asText(QStringLiteral("1:20:00")));
    // Guards against a comparison that would pass for any text, for example if nothing were drawn.
    EXPECT_NE(asGlyphs(*run), asText(QStringLiteral("1:18:49")));

    // Another length, or a character the font lacks, leaves the run as it was.
    EXPECT_FALSE(swapCharacters(*run, QStringLiteral("10:20:00")));
    // This text has the right length of seven and fails at its last character. The first six are
    // valid, so the run must not be changed until every character has been looked up.
    EXPECT_FALSE(swapCharacters(*run, QString::fromUtf8("1:20:0\u4E2D")));
    EXPECT_EQ(asGlyphs(*run), asText(QStringLiteral("1:20:00")));
    // A proportional font is not laid out this way.
    EXPECT_FALSE(fixedPitchGlyphs(QStringLiteral("1:18:49"), bodyFont(9.5, 600)).has_value());
}

namespace {

struct AlertHarness {
    // The scheduler and the call log are declared before the view because members are built in
    // order and destroyed in reverse. The view takes the scheduler by reference, and its hooks
    // write to the log.
    test::FakeScheduler scheduler{1'797'328'800'000};
    std::vector<std::string> calls;
    AlertView view{scheduler,
                   {[this]() -> QCoro::Task<void> {
                        // The coroutine finishes without suspending, so "place" and "show" can
                        // both be logged within one advance of the scheduler.
                        calls.push_back("place");
                        co_return;
                    },
                    [this] { calls.push_back("show"); }, [this] { calls.push_back("hide"); }, [](double) {},
                    [] { return true; }, [](const QRegion&) {}}};
};

// Hooks that do nothing, for a test to replace those it watches.
AlertView::WindowHooks quietHooks(bool compositor) {
    AlertView::WindowHooks hooks;
    hooks.place = []() -> QCoro::Task<void> { co_return; };
    hooks.show = [] {};
    hooks.hide = [] {};
    hooks.setOpacity = [](double) {};
    // Captured by value, because the hook outlives this function's parameter. The answer stays
    // fixed unless a test replaces the hook.
    hooks.compositing = [compositor] { return compositor; };
    hooks.setMask = [](const QRegion&) {};
    return hooks;
}

LedgerState collecting() {
    LedgerState s;
    // One active request in a ledger that is not paused is the state that raises no warning. A
    // default LedgerState has no request and does warn.
    s.requests = {request("1", "active", 0)};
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
    // 349 ms is one short of the 350 ms delay, so the next millisecond is the one that shows the
    // frame. Placement must come before showing, or the window would appear at its old place
    // first.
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
    // Resuming after 200 ms cancels the pending show. The hide hook still runs although nothing
    // was shown, so hiding must be harmless on a hidden window.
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
    // Five minutes is 300000 ms. The clock is moved by 299000 ms, where the snooze still holds,
    // then by 1000 ms to land exactly on snoozeUntil, which already counts as over.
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
    // The returning warning goes through the full 350 ms delay again.
    h.scheduler.advance(350);
    EXPECT_TRUE(h.view.shown());
}

TEST(Alert, PlacementEventsReplaceOnlyWhileWarning) {
    AlertHarness h;
    h.view.setState(collecting());
    h.view.replace();
    EXPECT_TRUE(h.calls.empty());
    // The warning is on as soon as the state is set, before the delay has passed, so replace()
    // places the window even though it is not shown yet.
    h.view.setState(LedgerState{});
    h.view.replace();
    EXPECT_EQ(h.calls, (std::vector<std::string>{"place"}));
}

// Without a compositor the window is cut down to the 7 px band, painted opaque, and the blink
// repaints the band instead of changing the window's opacity. A compositor that starts later is
// followed at the next check.
TEST(Alert, WithoutACompositorOnlyTheBandIsShownAndBlinksByRepainting) {
    test::FakeScheduler scheduler{1'797'328'800'000};
    bool compositor = false;
    std::vector<QRegion> masks;
    std::vector<double> opacities;
    AlertView::WindowHooks hooks = quietHooks(false);
    hooks.setOpacity = [&](double opacity) { opacities.push_back(opacity); };
    // Reads the local variable on each call, so the test can start a compositor midway.
    hooks.compositing = [&] { return compositor; };
    hooks.compositingCheckMs = 500;
    hooks.setMask = [&](const QRegion& region) { masks.push_back(region); };
    AlertView view(scheduler, hooks);
    applyTheme(&view, "dark");
    view.resize(400, 300);
    view.show();

    view.setState(LedgerState{});
    scheduler.advance(350);
    ASSERT_TRUE(view.shown());
    EXPECT_TRUE(view.masked());
    ASSERT_FALSE(masks.empty());
    // The hole starts 7 px in and loses 7 px on each side: 400 - 14 = 386 wide and 300 - 14 = 286
    // high.
    EXPECT_EQ(masks.back(), QRegion(0, 0, 400, 300).subtracted(QRegion(7, 7, 386, 286)));
    EXPECT_EQ(opacities, std::vector<double>{1.0}) << "the window stays opaque; the band blinks";

    const QImage image = view.grab().toImage();
    const QColor band = image.pixelColor(3, 150);
    EXPECT_EQ(band.alpha(), 255);
    EXPECT_GT(band.red(), 2 * band.green()) << "red";
    EXPECT_EQ(image.pixelColor(200, 150).alpha(), 0) << "nothing is painted inside the band";
    EXPECT_EQ(image.pixelColor(10, 150).alpha(), 0) << "no glow without a compositor";

    view.resize(500, 320);
    EXPECT_EQ(masks.back(), QRegion(0, 0, 500, 320).subtracted(QRegion(7, 7, 486, 306)))
        << "a new size cuts a new band";

    // The fake scheduler is not advanced from here on. The compositor check and the blink run on
    // real time, so the waits have to spin the event loop.
    compositor = true;
    ASSERT_TRUE(test::waitUntil([&] { return !view.masked(); }, 3000));
    EXPECT_TRUE(masks.back().isEmpty()) << "the whole window shows again";
    const std::size_t before = opacities.size();
    // Waits for two more values, so the last one is not merely the first opacity set after the
    // switch.
    ASSERT_TRUE(test::waitUntil([&] { return opacities.size() > before + 1; }, 1000));
    EXPECT_LT(opacities.back(), 1.0) << "the opacity blinks again";
}

// Without a compositor the band has two levels, bright while the blink's curve is above its middle,
// and the view sleeps until the next change instead of stepping through a fade.
TEST(Alert, WithoutACompositorTheBandChangesTwiceACycleWhereTheCurveCrossesItsMiddle) {
    struct Case {
        qint64 elapsed;
        bool bright;
        qint64 until;
    };
    // The cycle is 1050 ms, bright from 262 up to 788 and dim for the rest. At 500 the change is
    // 788 - 500 = 288 away; at 788 the next bright phase starts at 1050 + 262 = 1312, so 524
    // remain. The last case has run 1000 whole cycles plus 300 ms, which leaves 788 - 300 = 488.
    const Case cases[] = {
        {0, false, 262},    {261, false, 1},
        {262, true, 526},   {500, true, 288},
        {787, true, 1},     {788, false, 524},
        {1049, false, 263}, {1050, false, 262},
        {1312, true, 526},  {1050 * 1000 + 300, true, 488},
    };
    for (const Case& c : cases) {
        const AlertView::BandStep step = AlertView::bandStepAt(c.elapsed);
        EXPECT_EQ(step.bright, c.bright) << c.elapsed;
        EXPECT_EQ(step.untilChangeMs, c.until) << c.elapsed;
    }
    // The levels follow the curve itself, away from the moments it crosses its middle.
    for (qint64 ms = 0; ms < AlertView::kBlinkMs; ms += 5) {
        const double opacity = animationFrame(AnimationName::RedBlink,
                                              static_cast<double>(ms) / AlertView::kBlinkMs, cssEaseInOut())
                                   .opacity;
        // 0.55 is halfway between the dim 0.15 and the bright 0.95. Samples within 0.02 of it are
        // skipped, because the switch falls on a whole millisecond and may differ slightly from
        // the exact crossing.
        if (std::abs(opacity - 0.55) > 0.02) {
            EXPECT_EQ(AlertView::bandStepAt(ms).bright, opacity > 0.55) << ms;
        }
    }
    EXPECT_NE(AlertView::bandColor(QColor(255, 93, 93), 0.95),
              AlertView::bandColor(QColor(255, 93, 93), 0.15));
}

// Where the window system can fill the window itself, a blink step sends it the band's colour and
// the view paints nothing; hidden, the window is left without a colour of its own.
TEST(Alert, WithoutACompositorTheWindowSystemFillsTheBandWhereItCan) {
    test::FakeScheduler scheduler{1'797'328'800'000};
    std::vector<QColor> fills;
    AlertView::WindowHooks hooks = quietHooks(false);
    // Returning true tells the view that the colour was taken, so it need not repaint the band
    // itself.
    hooks.fill = [&](const QColor& color) {
        fills.push_back(color);
        return true;
    };
    AlertView view(scheduler, hooks);
    applyTheme(&view, "dark");
    view.resize(400, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.setState(LedgerState{});
    scheduler.advance(350);
    ASSERT_TRUE(view.shown());
    ASSERT_TRUE(test::waitUntil([&] { return !fills.empty(); }, 1000));
    // Finishes the paints caused by showing the frame, so the log starts empty and holds only what
    // blink steps cause.
    QCoreApplication::processEvents();
    PaintLog log;
    view.installEventFilter(&log);
    // The levels last 526 and 524 ms, so two changes after the first fill take at most about 1050
    // ms, well within the limit.
    ASSERT_TRUE(test::waitUntil([&] { return fills.size() >= 3; }, 2000));
    EXPECT_TRUE(log.rects.empty()) << "no repaint for a blink step";
    const QColor dim = AlertView::bandColor(darkTheme().danger, 0.15);
    const QColor bright = AlertView::bandColor(darkTheme().danger, 0.95);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(fills[i] == dim || fills[i] == bright) << fills[i].name().toStdString();
        if (i > 0) {
            EXPECT_NE(fills[i], fills[i - 1]) << "each step changes the level";
        }
    }
    // A repaint (an expose) paints what the window system shows.
    EXPECT_EQ(view.grab().toImage().pixelColor(3, 150).rgb(), fills.back().rgb());

    LedgerState collectingAgain;
    collectingAgain.requests = {request("1", "active", 0)};
    view.setState(collectingAgain);
    ASSERT_FALSE(view.shown());
    EXPECT_FALSE(fills.back().isValid()) << "no colour of its own once hidden";
}

// With a compositor the window is never cut and the frame has its glow.
TEST(Alert, WithACompositorTheWholeWindowIsTranslucent) {
    test::FakeScheduler scheduler{1'797'328'800'000};
    std::vector<QRegion> masks;
    AlertView::WindowHooks hooks = quietHooks(true);
    hooks.setMask = [&](const QRegion& region) { masks.push_back(region); };
    AlertView view(scheduler, hooks);
    applyTheme(&view, "dark");
    view.resize(400, 300);
    view.setState(LedgerState{});
    scheduler.advance(350);
    ASSERT_TRUE(view.shown());
    EXPECT_FALSE(view.masked());
    EXPECT_TRUE(masks.empty());
    const QImage image = view.grab().toImage();
    // The exact colour matches at any moment of the blink, because with a compositor the blink
    // goes through the window's opacity and not into the painted pixels.
    EXPECT_EQ(image.pixelColor(3, 150), darkTheme().danger) << "the solid frame";
    // x = 20 lies 13 px inside the edge of the 7 px frame, where the glow is partly transparent.
    // By the centre, at x = 200, it has faded out completely.
    const QColor glow = image.pixelColor(20, 150);
    EXPECT_GT(glow.alpha(), 0) << "the inner glow";
    EXPECT_LT(glow.alpha(), 255);
    EXPECT_EQ(image.pixelColor(200, 150).alpha(), 0);
}
