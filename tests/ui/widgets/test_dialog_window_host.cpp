/*
 * Drives the host with a fake window and fake commands and checks the order in which opening,
 * resizing, swapping views and closing reach them. A fixture owns the bus, the command surface and
 * the recorder, and the host gets pointers to them, so the fixture is declared first and outlives
 * the host. Window calls arrive through the event loop, so the tests wait or settle before
 * comparing the recorded list. Clearing the record between steps leaves each comparison with the
 * calls of one step.
 */
#include "support/qt_wait.h"
#include "ui/widgets/dialog_window_host.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace chronar;

namespace {

// Records the window operations and the show/hide commands in one timeline.
struct Recorder : DialogWindowOps {
    std::vector<std::string> calls;
    std::vector<QSize> sizes;
    std::function<void()> closeHandler;
    bool failResize = false;

    void resizeToContent(QSize size) override {
        // The call is recorded before the throw, so a failing resize still appears in the timeline
        // and its place in the order can be checked.
        calls.push_back("resize");
        sizes.push_back(size);
        if (failResize) {
            throw std::runtime_error("no window");
        }
    }
    void centreOnChosenDisplay() override { calls.push_back("centre"); }
    // Keeps the handler instead of calling it, so a test can play the window's close button by
    // invoking closeHandler itself.
    void interceptCloseRequest(std::function<void()> handler) override { closeHandler = std::move(handler); }
};

// The command handlers capture this, so a fixture has to stay at one address for as long as its
// commands can run.
struct Fixture {
    EventBus bus;
    CommandSurface commands;
    Recorder ops;
    std::vector<Json> payloads;
    bool failHide = false;

    explicit Fixture(const std::string& window) {
        commands.setSyncHandler("show_" + window, [this, window](const Json&) {
            ops.calls.push_back("show_" + window);
            return Json();
        });
        // Recorded first and thrown afterwards, like the resize: an attempted hide shows in the
        // list even when failHide makes it fail. The flag is read on each call, so a test may set
        // it after construction.
        commands.setSyncHandler("hide_" + window, [this, window](const Json&) -> Json {
            ops.calls.push_back("hide_" + window);
            if (failHide) {
                throw CommandFailure("window missing");
            }
            return Json();
        });
    }

    DialogHostConfig config(const std::string& window) {
        DialogHostConfig c;
        c.openEvent = "open-" + window;
        c.showCommand = "show_" + window;
        c.hideCommand = "hide_" + window;
        return c;
    }

    // Each dialog is a fixed-size box that remembers which opening made it.
    DialogWindowHost::DialogFactory factory(QSize size = {300, 200}) {
        // The factory keeps a pointer to the fixture for the payload log. The object name takes
        // the host's opening count, which already includes the current opening: the first dialog
        // is "dialog-1", the second "dialog-2". That lets a test tell a fresh dialog from a reused
        // one.
        return [this, size](DialogWindowHost& host, const Json& payload) {
            payloads.push_back(payload);
            auto dialog = std::make_unique<QWidget>();
            dialog->setFixedSize(size);
            dialog->setObjectName(QString("dialog-%1").arg(host.openings()));
            return dialog;
        };
    }

    void clear() {
        ops.calls.clear();
        ops.sizes.clear();
    }
};

std::unique_ptr<QWidget> fixedView(QSize size, const QString& name) {
    auto view = std::make_unique<QWidget>();
    view->setFixedSize(size);
    view->setObjectName(name);
    return view;
}

using Calls = std::vector<std::string>;

// deleteLater() runs when control returns to an event loop; the tests have none running.
bool deletedLater(const QPointer<QWidget>& widget) {
    // The null receiver covers every object with a pending deferred delete, not just the watched
    // one. A second check right after the first therefore finds its widget already gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return widget.isNull();
}

} // namespace

TEST(DialogWindowHost, OpenSubViewAndCloseSequence) {
    Fixture f("send");
    DialogWindowHost host(f.config("send"), f.factory(), &f.bus, &f.commands, &f.ops);
    host.show();
    EXPECT_FALSE(host.isOpen());
    EXPECT_EQ(host.sizeHint().width(), 1);
    EXPECT_TRUE(f.ops.calls.empty());

    f.bus.emit("open-send");
    f.bus.drain();
    // Showing is the third and last step of an opening, so three entries mean that the sequence
    // has run through.
    ASSERT_TRUE(test::waitUntil([&] { return f.ops.calls.size() >= 3; }));
    EXPECT_TRUE(host.isOpen());
    EXPECT_EQ(host.openings(), 1);
    EXPECT_EQ(f.ops.calls, (Calls{"resize", "centre", "show_send"}));
    EXPECT_EQ(f.ops.sizes.back(), QSize(300, 200));
    EXPECT_EQ(host.sizeHint(), QSize(300, 200));
    QPointer<QWidget> first = host.dialog();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->objectName(), "dialog-1");

    // The content grows while open: size and centre again at once, no new show.
    f.clear();
    first->setFixedSize(320, 260);
    ASSERT_TRUE(test::waitUntil([&] { return f.ops.calls.size() >= 2; }));
    // The wait ends at two calls; settling afterwards gives an unwanted third one, such as another
    // show, time to turn up before the exact comparison.
    test::settle();
    EXPECT_EQ(f.ops.calls, (Calls{"resize", "centre"}));
    EXPECT_EQ(f.ops.sizes.back(), QSize(320, 260));

    // The day calendar replaces the dialog, which stays, hidden.
    f.clear();
    host.showSubView(fixedView({470, 380}, "calendar"));
    test::settle();
    EXPECT_EQ(f.ops.calls, (Calls{"resize", "centre", "show_send"}));
    EXPECT_EQ(f.ops.sizes.back(), QSize(470, 380));
    ASSERT_TRUE(host.subView());
    EXPECT_TRUE(first && first->isHidden());

    // Closing the calendar shows the same dialog again.
    f.clear();
    host.closeSubView();
    test::settle();
    EXPECT_EQ(f.ops.calls, (Calls{"resize", "centre", "show_send"}));
    // The size comes from the dialog as it is now, 320 x 260 after the growth above, not from the
    // 300 x 200 it was made with.
    EXPECT_EQ(f.ops.sizes.back(), QSize(320, 260));
    EXPECT_EQ(host.dialog(), first.data());
    EXPECT_FALSE(first->isHidden());
    EXPECT_EQ(host.subView(), nullptr);

    // Escape closes: the view is closed and 1 px wide, and the window is hidden.
    f.clear();
    QTest::keyClick(&host, Qt::Key_Escape);
    test::settle();
    EXPECT_FALSE(host.isOpen());
    EXPECT_EQ(host.sizeHint().width(), 1);
    EXPECT_EQ(f.ops.calls, (Calls{"hide_send"}));
    // The host lets go of the dialog at once, while the object itself lives until its deferred
    // delete runs, which is why the pointer is checked separately.
    EXPECT_EQ(host.dialog(), nullptr);
    EXPECT_TRUE(deletedLater(first));
}

TEST(DialogWindowHost, ClosingWithTheCalendarShownClosesBothAndTheNextOpeningIsFresh) {
    Fixture f("send");
    DialogWindowHost host(f.config("send"), f.factory(), &f.bus, &f.commands, &f.ops);
    host.show();
    // Opens without the bus and without settling, so the sub-view and the close both come before
    // the event loop has had a turn.
    host.open();
    QPointer<QWidget> first = host.dialog();
    host.showSubView(fixedView({470, 380}, "calendar"));
    QPointer<QWidget> calendar = host.subView();

    host.closeView();
    EXPECT_FALSE(host.isOpen());
    EXPECT_EQ(host.subView(), nullptr);
    EXPECT_TRUE(deletedLater(first));
    EXPECT_TRUE(deletedLater(calendar));

    f.clear();
    f.bus.emit("open-send");
    f.bus.drain();
    test::settle();
    EXPECT_TRUE(host.isOpen());
    EXPECT_EQ(host.openings(), 2);
    ASSERT_TRUE(host.dialog());
    EXPECT_EQ(host.dialog()->objectName(), "dialog-2");
    EXPECT_EQ(host.subView(), nullptr);
    // Only the last size is compared here, because calls left over from the close may still arrive
    // after the clear. It has to be the dialog's size again, not the calendar's 470 x 380.
    EXPECT_EQ(f.ops.sizes.back(), QSize(300, 200));
}

TEST(DialogWindowHost, EachOpeningStartsAFreshDialogWithItsPayload) {
    Fixture f("finish");
    DialogWindowHost host(f.config("finish"), f.factory(), &f.bus, &f.commands, &f.ops);
    host.show();
    f.bus.emit("open-finish", Json{{"id", "r1"}});
    f.bus.drain();
    test::settle();
    QPointer<QWidget> first = host.dialog();
    // The second event arrives while the first dialog is still open. It counts as a new opening:
    // the old dialog is replaced and the show command is sent again.
    f.bus.emit("open-finish", Json{{"id", "r2"}});
    f.bus.drain();
    test::settle();
    EXPECT_EQ(host.openings(), 2);
    ASSERT_EQ(f.payloads.size(), 2u);
    EXPECT_EQ(f.payloads[0]["id"], "r1");
    EXPECT_EQ(f.payloads[1]["id"], "r2");
    EXPECT_NE(host.dialog(), first.data());
    EXPECT_TRUE(deletedLater(first));
    EXPECT_EQ(std::count(f.ops.calls.begin(), f.ops.calls.end(), "show_finish"), 2);
}

TEST(DialogWindowHost, FillingHostDoesNotSizeAndTakesTheWindowsCloseRequest) {
    Fixture f("add");
    DialogHostConfig config = f.config("add");
    config.fill = true;
    int cancelled = 0;
    config.onClosed = [&] { ++cancelled; };
    DialogWindowHost host(config, f.factory(), &f.bus, &f.commands, &f.ops);
    host.show();
    ASSERT_TRUE(f.ops.closeHandler);

    f.bus.emit("open-add");
    f.bus.drain();
    test::settle();
    // With fill set, the same opening that elsewhere gives resize, centre and show gives just the
    // show.
    EXPECT_EQ(f.ops.calls, (Calls{"show_add"}));

    f.clear();
    // Plays the user closing the native window. It must take the normal closing path: state
    // closed, one hide command and one onClosed call.
    f.ops.closeHandler();
    test::settle();
    EXPECT_FALSE(host.isOpen());
    EXPECT_EQ(f.ops.calls, (Calls{"hide_add"}));
    EXPECT_EQ(cancelled, 1);
}

namespace {

// Counts the Escape presses that reach it from the host inside.
struct KeySink : QWidget {
    int escapes = 0;
    // The base class is not called and the event stays accepted, so a key that arrives here
    // travels no further up.
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape) {
            ++escapes;
        }
    }
};

} // namespace

TEST(DialogWindowHost, EscapeRespectsTheHostsRuleAndPassesWhenClosed) {
    Fixture f("update");
    DialogHostConfig config = f.config("update");
    config.openEvent.clear();
    bool installing = true;
    // Captured by reference, so changing the flag later changes the host's answer without a new
    // configuration.
    config.escapeAllowed = [&] { return !installing; };
    KeySink outer;
    // The outer widget is the parent and deletes the host. It is also where Qt sends a key event
    // that the host ignores, so its counter shows whether the host took the key.
    auto* host = new DialogWindowHost(config, f.factory(), &f.bus, &f.commands, &f.ops, &outer);
    outer.show();
    host->open();
    test::settle();
    QTest::keyClick(host, Qt::Key_Escape);
    EXPECT_TRUE(host->isOpen());
    EXPECT_EQ(outer.escapes, 1) << "a refused Escape goes on to whoever else may use it";
    installing = false;
    QTest::keyClick(host, Qt::Key_Escape);
    EXPECT_FALSE(host->isOpen());
    EXPECT_EQ(outer.escapes, 1) << "the Escape that closed the view was taken";
    // Lets the hide command of the close reach the list before it is cleared; arriving later, it
    // would break the check for an empty list below.
    test::settle();
    f.ops.calls.clear();

    QTest::keyClick(host, Qt::Key_Escape);
    EXPECT_EQ(outer.escapes, 2) << "while closed, Escape passes through";
    EXPECT_FALSE(host->isOpen());
    test::settle();
    EXPECT_TRUE(f.ops.calls.empty()) << "and closes nothing again";
}

TEST(DialogWindowHost, FailingWindowCommandsDoNotStopTheView) {
    Fixture f("send");
    f.ops.failResize = true;
    f.failHide = true;
    DialogWindowHost host(f.config("send"), f.factory(), &f.bus, &f.commands, &f.ops);
    host.show();
    host.open();
    test::settle();
    EXPECT_TRUE(host.isOpen());
    // The failed resize is still listed and the two later steps follow it, so one failing step
    // does not cut the sequence short.
    EXPECT_EQ(f.ops.calls, (Calls{"resize", "centre", "show_send"}));
    host.closeView();
    test::settle();
    EXPECT_FALSE(host.isOpen());

    // Outside the native shell there are no commands and no window: the state still moves.
    DialogWindowHost bare(f.config("send"), f.factory(), nullptr, nullptr, nullptr);
    // This host is not shown as a widget either: isOpen() follows open() and closeView(), not the
    // visibility on screen.
    bare.open();
    EXPECT_TRUE(bare.isOpen());
    bare.closeView();
    EXPECT_FALSE(bare.isOpen());
}
