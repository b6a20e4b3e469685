// The send dialog, the finish dialog and the day calendar on a real ledger store, driven through
// their controls by accessible name; the server is a fake submission the test answers.
#include "ledger/clock.h"
#include "ledger/format.h"
#include "ledger/ledger_store.h"
#include "page/page.h"
#include "server/errors.h"
#include "shell/events.h"
#include "support/fake_scheduler.h"
#include "support/fake_window_ops.h"
#include "support/qt_find.h"
#include "support/qt_input.h"
#include "support/qt_wait.h"
#include "support/requests.h"
#include "ui/dialogs/day_calendar.h"
#include "ui/dialogs/dialog_texts.h"
#include "ui/dialogs/dialog_windows.h"
#include "ui/dialogs/finish_dialog.h"
#include "ui/dialogs/send_dialog.h"
#include "ui/view_context.h"
#include "ui/widgets/dialog_parts.h"
#include "ui/widgets/dialog_window_host.h"
#include "ui/widgets/theme_apply.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoro/QCoroTimer>
#include <QDir>
#include <QLabel>
#include <QSlider>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace chronar;
using test::control;
using test::request;
using test::showsText;
using namespace std::chrono_literals;

namespace {

// 2026-12-16 10:00 local time.
const std::int64_t kNow = QDateTime(QDate(2026, 12, 16), QTime(10, 0)).toMSecsSinceEpoch();

// The company server as the dialogs see it: every submission is recorded and waits until the
// test answers it.
struct FakeServer {
    // One recorded submission. It is held by shared pointer because the suspended coroutine and
    // the calls list both use it, and the list may reallocate when a later submission is added.
    struct Call {
        std::vector<WorkLogEntry> entries;
        bool answered = false;
        // Read once answered is true: nullopt lets the submission succeed, while a value, even an
        // empty one, makes it throw.
        std::optional<std::string> failure;
    };
    std::vector<std::shared_ptr<Call>> calls;

    // The returned callable records its entries before it first suspends, so a test can inspect
    // the call as soon as the click has been processed. It captures this, so the FakeServer must
    // outlive any dialog that may still submit through it.
    SubmitAndCommit::Submit submit() {
        return [this](std::vector<WorkLogEntry> entries) -> QCoro::Task<void> {
            auto call = std::make_shared<Call>();
            call->entries = std::move(entries);
            calls.push_back(call);
            // The answer is polled on a real timer of 2 ms, not on the ledger's virtual clock, so
            // advancing the scheduler does not complete a submission.
            while (!call->answered) {
                co_await QCoro::sleepFor(2ms);
            }
            // A non-empty failure becomes an ApiError carrying that text. An empty one takes the
            // other branch, a plain exception with no message, which makes the dialog fall back to
            // its own wording.
            if (call->failure) {
                if (call->failure->empty()) {
                    throw std::runtime_error("");
                }
                throw ApiError(500, *call->failure);
            }
        };
    }
    // Answers the newest call, so after a retry it is the second submission that completes. At
    // least one call must have been recorded, otherwise the assertion ends this helper early and
    // the submission stays unanswered.
    void answer(std::optional<std::string> failure = std::nullopt) {
        ASSERT_FALSE(calls.empty());
        calls.back()->failure = std::move(failure);
        calls.back()->answered = true;
        test::settle();
        // The predicate never holds, so this runs to its full limit. That gives the polling
        // coroutine time to wake from its sleep, see the flag and let the dialog finish its commit
        // or show its error before the test goes on.
        test::waitUntil([] { return false; }, 30);
    }
};

// An owner ledger store on virtual time, without a shell.
struct Ledger {
    // Declared before the store, which keeps a pointer to it in its environment. Members are
    // destroyed in reverse order, so the scheduler outlives the store.
    test::FakeScheduler scheduler{kNow};
    std::unique_ptr<LedgerStore> store;

    explicit Ledger(LedgerState seeded) {
        LedgerStoreEnv env;
        env.scheduler = &scheduler;
        // The state is captured by value, and the coroutine finishes without suspending, so its
        // use of the capture does not depend on how long the closure lives afterwards.
        env.load = [seeded]() -> QCoro::Task<LoadedLedger> {
            LoadedLedger loaded;
            loaded.state = seeded;
            co_return loaded;
        };
        // Saving does nothing, so a test's ledger exists in memory alone and leaves nothing behind
        // for the next one.
        env.save = [](const LedgerState&) {};
        env.idleThresholdSeconds = [] { return 1200.0; };
        store = std::make_unique<LedgerStore>(env);
        // Waits for the start to complete, so the tests can publish their own state straight after
        // construction without the initial load replacing it.
        test::await(store->start(Role::Owner));
    }
    // Searches the store's current state on each call and gives nullptr once the request has left
    // the list. Tests call it again after a publish or commit instead of keeping an older pointer.
    const Request* find(const std::string& id) const { return findRequest(store->state().requests, id); }
    // Advances virtual time by whole seconds and then lets the event loop deliver the resulting
    // updates to the open dialogs. No real time has to pass for the held amounts to grow.
    void tick(int seconds = 1) {
        scheduler.advance(seconds * 1000);
        test::settle();
    }
};

QString qs(const char* text) {
    return QString::fromUtf8(text);
}

} // namespace

// Follows one archive through its three moments: choosing amounts, waiting for the server, and the
// commit. Two active requests share each second, so 4 ticks take a from 1000 to 1002 and b from
// 500 to 502, and 2 more ticks during the wait take them to 1003 and 503.
TEST(SendDialog, BulkArchiveSendsTheAmountsOfTheClickAndCommitsOnlyAfterTheServerSaidYes) {
    Ledger ledger({});
    LedgerState seeded;
    seeded.requests = {request("a", "active", 1000, {{"2026-12-14", 1}, {"2026-12-15", 1}}),
                       request("b", "active", 500), request("c", "paused", 300)};
    ledger.store->publish(seeded);
    FakeServer server;
    SendDialog dialog(*ledger.store, server.submit(), DialogMode::Bare);
    int closes = 0;
    dialog.setOnClose([&] { ++closes; });
    dialog.show();
    test::settle();

    auto* sliderA = control<QSlider>(dialog, "Částka k odeslání: Ta");
    ASSERT_NE(sliderA, nullptr);
    // The wheel turned over the rows on the way down the list moves no amount.
    EXPECT_EQ(test::slidersMovedByTheWheel(&dialog), QStringList());
    // Setting a value marks the row as chosen by the user. From here a stays at 600 even though
    // its held time keeps growing, while b, left alone, follows its held time.
    sliderA->setValue(600);
    auto* includeC = control<QCheckBox>(dialog, "Zahrnout: Tc");
    ASSERT_NE(includeC, nullptr);
    includeC->click();
    EXPECT_FALSE(control<QCheckBox>(dialog, qs(dialog_text::kIncludeAll))->isChecked());

    // Ticks while the dialog is open: the untouched row grows, the touched one stays.
    QWidget* rowBefore = sliderA->parentWidget();
    // The slider pointer taken earlier is used again after these ticks, so the rows must be
    // updated in place. Rebuilding them would also interrupt a user who is dragging a slider.
    ledger.tick(4);
    EXPECT_EQ(sliderA->parentWidget(), rowBefore);
    EXPECT_EQ(sliderA->value(), 600);
    EXPECT_TRUE(showsText(dialog, "8:22")) << "b holds 502 s: 4 ticks split between a and b";

    control(dialog, qs(dialog_text::kSendArchive))->click();
    test::settle();
    ASSERT_EQ(server.calls.size(), 1u);
    const auto& entries = server.calls[0]->entries;
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].tno, "Ta");
    // The 402 seconds of a that are not sent do not reach the server. The entry carries just the
    // chosen 600.
    EXPECT_EQ(entries[0].total, 600);
    // The seeded days 14 and 15 weigh 1 each, and the ticks gave the 16th the same weight, so 600
    // is split into three shares of 200.
    EXPECT_EQ(entries[0].perDay, (DayTotals{{"2026-12-14", 200}, {"2026-12-15", 200}, {"2026-12-16", 200}}))
        << "the ticks added today to the days";
    EXPECT_EQ(entries[1].tno, "Tb");
    EXPECT_EQ(entries[1].total, 502);

    // While sending: the buttons say so and nothing submits twice.
    int sendingButtons = 0;
    // Both bulk buttons take the sending text as their accessible name, so they are found by that
    // name and counted. The count of 2 guards against the loop passing because no button matched.
    for (auto* b : dialog.findChildren<QAbstractButton*>()) {
        if (b->accessibleName() == qs(dialog_text::kSending)) {
            EXPECT_FALSE(b->isEnabled());
            ++sendingButtons;
        }
    }
    EXPECT_EQ(sendingButtons, 2);
    EXPECT_FALSE(control(dialog, qs(dialog_text::kCancel))->isEnabled());
    // Time goes on while the answer is pending. These 2 seconds make the held time differ from the
    // submitted amounts, which is what lets the history check below tell the click from the
    // answer.
    ledger.tick(2);
    EXPECT_EQ(ledger.find("a")->held, 1003) << "nothing changes before the server's answer";

    server.answer();
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(ledger.find("a"), nullptr);
    EXPECT_EQ(ledger.find("b"), nullptr);
    ASSERT_NE(ledger.find("c"), nullptr);
    EXPECT_EQ(ledger.find("c")->held, 300) << "the excluded row is untouched";
    const auto& history = ledger.store->state().history;
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].logged, 600);
    // By now b holds 503, so 502 shows that the commit used the amounts captured at the click.
    EXPECT_EQ(history[1].logged, 502) << "the held time of the click, not of the answer";
}

// The amount is chosen to the second from the keyboard: an arrow moves one second, Page Up and Down
// a minute. The send row says what it leaves behind.
TEST(AmountSliders, TheKeyboardMovesAnAmountBySecondsInBothDialogs) {
    for (const bool finish : {false, true}) {
        SCOPED_TRACE(finish ? "finish" : "send");
        Ledger ledger({});
        LedgerState seeded;
        seeded.requests = {request("a", "active", 1000)};
        ledger.store->publish(seeded);
        FakeServer server;
        // Declared after the ledger and the server, so the dialog is destroyed before the store it
        // refers to and the server its submit callable points at.
        std::unique_ptr<QWidget> dialog;
        if (finish) {
            dialog = std::make_unique<FinishDialog>(*ledger.store, "a", server.submit(), DialogMode::Bare);
        } else {
            dialog = std::make_unique<SendDialog>(*ledger.store, server.submit(), DialogMode::Bare);
        }
        dialog->show();
        test::settle();
        // The finish dialog has one amount slider with a fixed name, whereas each row of the send
        // dialog names its slider after the request.
        auto* slider = control<QSlider>(*dialog, finish ? qs(dialog_text::kSendToRequest)
                                                        : QStringLiteral("Částka k odeslání: Ta"));
        ASSERT_NE(slider, nullptr);
        ASSERT_EQ(slider->value(), 1000);
        slider->setFocus();
        QTest::keyClick(slider, Qt::Key_Left);
        test::settle();
        // 999 seconds read as 16:39, one below the 16:40 the dialog opened with, and the missing
        // second appears as 0:01 left over.
        EXPECT_EQ(slider->value(), 999);
        EXPECT_TRUE(showsText(*dialog, "16:39"));
        EXPECT_TRUE(showsText(*dialog, finish ? "0:01" : "zahodí 0:01"));
        QTest::keyClick(slider, Qt::Key_PageDown);
        test::settle();
        // A page step is 60 seconds: 999 becomes 939, shown as 15:39.
        EXPECT_EQ(slider->value(), 939);
        EXPECT_TRUE(showsText(*dialog, "15:39"));
        QTest::keyClick(slider, Qt::Key_Right);
        test::settle();
        EXPECT_EQ(slider->value(), 940);
    }
}

TEST(SendDialog, AFailedSubmissionShowsItsMessageAndKeepsTheLedgerAndTheChoices) {
    // The first pass expects the server's own text, the second the dialog's general failure text.
    // An empty string still counts as a failure here because the optional holds a value.
    for (const std::string& message : {std::string("Brix neodpovídá (500)"), std::string()}) {
        SCOPED_TRACE(message.empty() ? "no message" : message);
        Ledger ledger({});
        LedgerState seeded;
        seeded.requests = {request("a", "paused", 1000), request("b", "paused", 500)};
        ledger.store->publish(seeded);
        FakeServer server;
        SendDialog dialog(*ledger.store, server.submit(), DialogMode::Bare);
        int closes = 0;
        dialog.setOnClose([&] { ++closes; });
        dialog.show();
        // Request a is set to send 120 of its 1000 seconds, a value unlike the default, so a
        // dialog that reset its choices after the error would be noticed.
        control<QSlider>(dialog, "Částka k odeslání: Ta")->setValue(120);
        control(dialog, qs(dialog_text::kSendContinue))->click();
        test::settle();
        server.answer(message);

        const QString shown =
            message.empty() ? qs(dialog_text::kSendFailed) : QString::fromStdString(message);
        EXPECT_TRUE(showsText(dialog, shown));
        EXPECT_EQ(closes, 0);
        // Held and logged time are both unchanged, so the user can retry without losing or double
        // counting anything.
        EXPECT_EQ(ledger.find("a")->held, 1000);
        EXPECT_EQ(ledger.find("a")->logged, 0);
        EXPECT_EQ(control<QSlider>(dialog, "Částka k odeslání: Ta")->value(), 120) << "choices kept";
        ASSERT_NE(control(dialog, qs(dialog_text::kSendContinue)), nullptr) << "buttons back";
        EXPECT_TRUE(control(dialog, qs(dialog_text::kSendContinue))->isEnabled());

        // Trying again clears the error and succeeds.
        control(dialog, qs(dialog_text::kSendContinue))->click();
        test::settle();
        EXPECT_FALSE(showsText(dialog, shown));
        // The retry made a new call, and this answers that one with success.
        server.answer();
        EXPECT_EQ(closes, 1);
        // Continuing from the send dialog empties the held time: 120 seconds are logged and the
        // remaining 880 are discarded.
        EXPECT_EQ(ledger.find("a")->held, 0);
        EXPECT_EQ(ledger.find("a")->logged, 120);
    }
}

TEST(SendDialog, ResetThenContinueSendsNothingAndDiscardsTheIncludedTime) {
    Ledger ledger({});
    LedgerState seeded;
    seeded.requests = {request("a", "paused", 1000), request("b", "paused", 500)};
    ledger.store->publish(seeded);
    FakeServer server;
    SendDialog dialog(*ledger.store, server.submit(), DialogMode::Bare);
    int closes = 0;
    dialog.setOnClose([&] { ++closes; });
    dialog.show();
    // Excluding b first shows that the reset sets amounts to zero but does not include the row
    // again.
    control<QCheckBox>(dialog, "Zahrnout: Tb")->click();
    control(dialog, qs(dialog_text::kReset))->click();
    EXPECT_EQ(dialog.content().toSendText, "0:00");
    // The 1000 seconds of a read as 16:40. The 500 of the excluded b are not counted, because they
    // will be kept.
    EXPECT_EQ(dialog.content().toDiscardText, "16:40");
    control(dialog, qs(dialog_text::kSendContinue))->click();
    test::settle();
    EXPECT_TRUE(server.calls.empty()) << "no entry, no server call";
    EXPECT_EQ(closes, 1);
    // With nothing to send the commit runs without the server, and a still loses its held time.
    EXPECT_EQ(ledger.find("a")->held, 0);
    EXPECT_EQ(ledger.find("b")->held, 500);
}

TEST(SendDialog, ASingleRowLeavesTheListAndTheDialogStaysOpen) {
    Ledger ledger({});
    LedgerState seeded;
    seeded.requests = {request("a", "paused", 1000), request("b", "paused", 500)};
    ledger.store->publish(seeded);
    FakeServer server;
    SendDialog dialog(*ledger.store, server.submit(), DialogMode::Bare);
    int closes = 0;
    dialog.setOnClose([&] { ++closes; });
    dialog.show();
    // The row's own button submits that request alone. The other row is neither sent nor changed,
    // and the dialog does not treat this as the end of its work.
    control(dialog, "Odeslat & Pokračovat: Tb")->click();
    test::settle();
    ASSERT_EQ(server.calls.size(), 1u);
    ASSERT_EQ(server.calls[0]->entries.size(), 1u);
    EXPECT_EQ(server.calls[0]->entries[0].total, 500);
    server.answer();
    EXPECT_EQ(closes, 0);
    // The finished row disappears although b stays in the ledger as a request, now with 500
    // seconds logged.
    ASSERT_EQ(dialog.content().rows.size(), 1u);
    EXPECT_EQ(dialog.content().rows[0].id, "a");
    EXPECT_EQ(control(dialog, "Odeslat & Pokračovat: Tb"), nullptr);
    EXPECT_EQ(ledger.find("b")->logged, 500);
}

TEST(FinishDialog, TheThreeWaysToCommit) {
    // One way through the dialog: the starting request, the amount to choose, the button to press
    // and the ledger expected afterwards.
    struct Case {
        std::string name;
        Request request;
        // With no value the slider is left where the dialog put it, at the whole held time.
        std::optional<int> slider;
        const char* button;
        bool serverCall;
        double loggedTotal;              // what the server gets and the ledger logs
        std::optional<double> heldAfter; // none: archived
    };
    // The finish dialog keeps what is not sent, unlike the send dialog: sending 1800 of 5000
    // leaves 3200 held. Archiving with the slider at 0 drops the 700 seconds and makes no server
    // call.
    const std::vector<Case> cases = {
        {"continue with part", request("a", "active", 5000, {{"2026-12-10", 1}}), 1800,
         dialog_text::kSendContinue, true, 1800, 3200},
        {"paused keeps paused", request("a", "paused", 5000), 1000, dialog_text::kSendOnly, true, 1000, 4000},
        {"archive all", request("a", "active", 5000), std::nullopt, dialog_text::kSendArchive, true, 5000,
         std::nullopt},
        {"nothing held", request("a", "active", 0), std::nullopt, dialog_text::kArchiveNoTime, false, 0,
         std::nullopt},
        {"slider at 0", request("a", "active", 700), 0, dialog_text::kArchiveNoTime, false, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ledger ledger({});
        LedgerState seeded;
        seeded.requests = {c.request};
        ledger.store->publish(seeded);
        FakeServer server;
        FinishDialog dialog(*ledger.store, "a", server.submit(), DialogMode::Bare);
        int closes = 0;
        dialog.setOnClose([&] { ++closes; });
        dialog.show();
        EXPECT_EQ(test::slidersMovedByTheWheel(&dialog), QStringList());
        if (c.slider) {
            control<QSlider>(dialog, qs(dialog_text::kSendToRequest))->setValue(*c.slider);
        }
        // When the dialog's content does not offer to continue, the button must not be found at
        // all, not merely be disabled.
        if (!dialog.content().showContinue) {
            EXPECT_EQ(control(dialog, qs(dialog_text::kSendContinue)), nullptr);
        }
        QAbstractButton* button = control(dialog, qs(c.button));
        ASSERT_NE(button, nullptr);
        button->click();
        test::settle();
        // Asserted before answering, because the fake server can only answer a call that was
        // recorded.
        ASSERT_EQ(server.calls.size(), c.serverCall ? 1u : 0u);
        if (c.serverCall) {
            ASSERT_EQ(server.calls[0]->entries.size(), 1u);
            EXPECT_EQ(server.calls[0]->entries[0].total, c.loggedTotal);
            server.answer();
        }
        EXPECT_EQ(closes, 1);
        const Request* after = ledger.find("a");
        // A request that continues keeps its status, holds the remainder and starts its day split
        // again with today at weight 1. That happens even when it began with another day, as in
        // the first case with 2026-12-10.
        if (c.heldAfter) {
            ASSERT_NE(after, nullptr);
            EXPECT_EQ(after->held, *c.heldAfter);
            EXPECT_EQ(after->logged, c.loggedTotal);
            EXPECT_EQ(after->status, c.request.status);
            EXPECT_EQ(after->days, (std::vector<DayWeight>{{"2026-12-16", 1}})) << "the days restart today";
        } else {
            EXPECT_EQ(after, nullptr);
            // Archiving adds one history entry even when no time was logged, so the cases without
            // a server call expect an entry with 0.
            ASSERT_EQ(ledger.store->state().history.size(), 1u);
            EXPECT_EQ(ledger.store->state().history[0].logged, c.loggedTotal);
        }
    }
}

TEST(FinishDialog, ARequestThatVanishesKeepsTheHeaderAndOnlyCloses) {
    Ledger ledger({});
    LedgerState seeded;
    seeded.requests = {request("a", "active", 900), request("b", "active", 100)};
    ledger.store->publish(seeded);
    FakeServer server;
    FinishDialog dialog(*ledger.store, "a", server.submit(), DialogMode::Bare);
    int closes = 0;
    dialog.setOnClose([&] { ++closes; });
    dialog.show();
    // Copies the current state and publishes it without its first request, a, as if that request
    // had been removed elsewhere while its dialog was open.
    LedgerState without = ledger.store->state();
    without.requests.erase(without.requests.begin());
    ledger.store->publish(without);
    test::settle();
    // The project name comes from what the dialog remembered, since the ledger no longer has the
    // request to read it from.
    EXPECT_TRUE(showsText(dialog, "Projekt a"));
    EXPECT_EQ(dialog.content().held, 0);
    EXPECT_EQ(control(dialog, qs(dialog_text::kSendContinue)), nullptr);
    // The same button archives a request that exists. Here it must close the dialog and leave both
    // b and the empty history alone.
    control(dialog, qs(dialog_text::kArchiveNoTime))->click();
    test::settle();
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(server.calls.empty());
    EXPECT_EQ(ledger.store->state().requests.size(), 1u);
    EXPECT_TRUE(ledger.store->state().history.empty());
}

TEST(DayCalendar, ClicksToggleDaysKeepTheLastOneAndTheWheelChangesWeights) {
    Ledger ledger({});
    LedgerState seeded;
    seeded.requests = {request("a", "paused", 3600, {{"2026-12-10", 1}})};
    ledger.store->publish(seeded);
    DayCalendar calendar(*ledger.store, "a", DialogMode::Bare);
    calendar.show();
    test::settle();
    EXPECT_TRUE(showsText(calendar, "prosinec 2026"));
    auto* cell10 = static_cast<QAbstractButton*>(calendar.cell(10));
    // The grid starts on Monday, 30 November, because 1 December 2026 is a Tuesday. Cell 0 is
    // therefore the last day of November, and in this month the cell index equals the day number.
    ASSERT_EQ(calendar.content().cells[10].date, "2026-12-10");
    EXPECT_TRUE(calendar.cellActive(10));

    // The 10th is the one active day, so switching it off would leave the held time with no day to
    // go to. The click is refused and a notice explains it.
    cell10->click();
    test::settle();
    EXPECT_TRUE(showsText(calendar, qs(dialog_text::kKeepOneDay)));
    EXPECT_EQ(ledger.find("a")->days.size(), 1u);

    static_cast<QAbstractButton*>(calendar.cell(17))->click(); // tomorrow
    test::settle();
    EXPECT_EQ(ledger.find("a")->days.size(), 1u) << "the future is refused";

    // The 11th lies before today and is accepted, giving two days of weight 1. The 3600 held
    // seconds split into 1800 each, hence the 30m maximum shown below.
    static_cast<QAbstractButton*>(calendar.cell(11))->click();
    test::settle();
    EXPECT_EQ(ledger.find("a")->days.size(), 2u);
    EXPECT_FALSE(showsText(calendar, qs(dialog_text::kKeepOneDay))) << "an accepted click clears the notice";
    EXPECT_TRUE(calendar.cellActive(11));
    EXPECT_TRUE(showsText(calendar, "Nejvíce 30m za den"));

    // The wheel: up adds 0.25 to an active day, over an inactive one nothing happens.
    const auto wheel = [&](int index, int dy) {
        QWidget* cell = calendar.cell(index);
        const QPointF at = QPointF(cell->rect().center());
        QWheelEvent event(at, cell->mapToGlobal(at), QPoint(), QPoint(0, dy), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(cell, &event);
        test::settle();
    };
    wheel(10, 120);
    EXPECT_EQ(ledger.find("a")->days[0].weight, 1.25);
    wheel(11, -120);
    EXPECT_EQ(ledger.find("a")->days[1].weight, 0.75);
    // The 12th is inactive, and the wheel must not switch it on, so the number of days stays at 2.
    wheel(12, 120);
    EXPECT_EQ(ledger.find("a")->days.size(), 2u);
    // The weights are now 1.25 and 0.75, so the 10th gets 3600 * 1.25 / 2 = 2250 seconds, or 37.5
    // minutes, shown rounded as 38m.
    EXPECT_EQ(calendar.content().cells[10].secondsText, "38m") << "the preview follows the state";

    control(calendar, qs(dialog_text::kPreviousMonthTip))->click();
    EXPECT_TRUE(showsText(calendar, "listopad 2026"));
}

namespace {

// An owner page and the send and finish pages on one bus, as in the program.
struct WindowsHarness {
    // The scheduler, windows, bus and commands are passed to the pages by address. They are
    // declared before the pages so that they are destroyed after them.
    test::FakeScheduler scheduler{kNow};
    test::FakeWindowOps windows;
    EventBus bus;
    CommandSurface commands;
    // Names of the show and hide commands in the order they ran, so tests can check window
    // visibility without real windows.
    std::vector<std::string> calls;
    std::unique_ptr<Page> owner;
    std::unique_ptr<Page> send;
    std::unique_ptr<Page> finish;

    WindowsHarness() {
        for (const char* label : {"strip", "send", "finish"}) {
            windows.windows[label] = {};
        }
        windows.primary = DisplayInfo{"screen", 1.0, {0, 0}, {1920, 1080}};
        // Copies the primary display, so it must be set on the line before.
        windows.displayList = {*windows.primary};
        for (const char* name : {"show_send", "hide_send", "show_finish", "hide_finish"}) {
            // The handler captures this, so the harness must stay where it was built. The captured
            // name points to a string literal, which lives as long as the program.
            commands.setSyncHandler(name, [this, name](const Json&) {
                calls.push_back(name);
                return Json();
            });
        }
        const PageEnv env{&bus, &commands, nullptr, &scheduler, &windows};
        owner = std::make_unique<Page>("strip", env);
        owner->start();
        test::settle();
        LedgerState seeded;
        seeded.requests = {request("a", "paused", 1000), request("b", "paused", 500)};
        // Published before the other two pages start, so they have to pick up the existing state
        // when they join and not just later changes.
        owner->ledger().publish(seeded);
        send = std::make_unique<Page>("send", env);
        send->start();
        finish = std::make_unique<Page>("finish", env);
        finish->start();
        test::settle();
    }
};

// Writes a PNG of the widget into the directory named by CHRONAR_SHOTS, creating it if needed.
// Without that variable it does nothing, so ordinary runs leave no files.
void saveShot(QWidget& widget, const std::string& name) {
    const QByteArray dir = qgetenv("CHRONAR_SHOTS");
    if (dir.isEmpty()) {
        return;
    }
    QDir().mkpath(QString::fromUtf8(dir));
    widget.grab().save(QString::fromUtf8(dir) + "/" + QString::fromStdString(name) + ".png");
}

} // namespace

TEST(DialogWindows, EachOpeningIsFreshAndTheCalendarTakesTheDialogsPlaceAndGivesItBack) {
    WindowsHarness h;
    ViewContext context = makeViewContext(*h.send);
    std::unique_ptr<QWidget> view = makeSendView(context);
    auto* host = dynamic_cast<DialogWindowHost*>(view.get());
    ASSERT_NE(host, nullptr);
    EXPECT_FALSE(host->isOpen());
    // Applied while the host is still closed and has no dialog. The one created later must take
    // the theme from the host.
    applyTheme(host, "light");

    h.bus.emit(events::kOpenSend);
    test::settle();
    EXPECT_TRUE(host->isOpen());
    EXPECT_EQ(h.calls, (std::vector<std::string>{"show_send"}));
    auto* dialog = dynamic_cast<SendDialog*>(host->dialog());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(host->sizeHint().width(), SendDialog::kWidth);
    ASSERT_EQ(dialog->content().rows.size(), 2u) << "the mirror shows the owner's state";
    for (QLabel* label : dialog->findChildren<QLabel*>()) {
        if (label->text() == "Projekt a") {
            EXPECT_EQ(label->palette().color(QPalette::WindowText), lightTheme().text)
                << "the dialog made on opening wears the window's theme";
        }
    }
    // A choice that differs from the default of 1000, used below to tell a dialog that was kept
    // from one that was built again.
    control<QSlider>(*dialog, "Částka k odeslání: Ta")->setValue(300);

    control(*dialog, "Rozložení do dní: Ta")->click();
    test::settle();
    auto* calendar = dynamic_cast<DayCalendar*>(host->subView());
    ASSERT_NE(calendar, nullptr);
    // The dialog is hidden, not destroyed, while the calendar is up, and the host's size hint
    // follows whichever of them is shown.
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(host->sizeHint().width(), DayCalendar::kWidth);
    control(*calendar, qs(dialog_text::kDone))->click();
    test::settle();
    EXPECT_EQ(host->subView(), nullptr);
    EXPECT_EQ(host->dialog(), dialog) << "the same dialog";
    EXPECT_EQ(dialog->choices().at("a").amount, 300) << "unchanged";

    // A calendar's change goes through the owner and comes back.
    control(*dialog, "Rozložení do dní: Ta")->click();
    test::settle();
    // Fetched again because the earlier calendar went away when it was finished, which leaves the
    // old pointer unusable.
    calendar = dynamic_cast<DayCalendar*>(host->subView());
    ASSERT_NE(calendar, nullptr);
    static_cast<QAbstractButton*>(calendar->cell(14))->click(); // 2026-12-14
    test::settle();
    // Read from the owner's ledger, not the send page's mirror, to prove the change crossed the
    // bus. The next check shows that it also came back to the open calendar.
    EXPECT_EQ(findRequest(h.owner->ledger().state().requests, "a")->days.size(), 2u);
    EXPECT_TRUE(calendar->cellActive(14));

    // Closing with the calendar shown closes both; the next opening is a fresh send dialog.
    control(*calendar, qs("Zavřít"))->click();
    test::settle();
    EXPECT_EQ(host->subView(), nullptr);
    control(*host->dialog(), qs("Zavřít"))->click();
    test::settle();
    EXPECT_FALSE(host->isOpen());
    EXPECT_EQ(h.calls.back(), "hide_send");
    h.bus.emit(events::kOpenSend);
    test::settle();
    auto* fresh = dynamic_cast<SendDialog*>(host->dialog());
    ASSERT_NE(fresh, nullptr);
    // The amount of 300 set before closing is gone, so choices last for one opening.
    EXPECT_TRUE(fresh->choices().empty());
    EXPECT_EQ(host->subView(), nullptr);
}

TEST(DialogWindows, OpenFinishShowsTheFinishDialogOfTheRequest) {
    WindowsHarness h;
    ViewContext context = makeViewContext(*h.finish);
    std::unique_ptr<QWidget> view = makeFinishView(context);
    auto* host = dynamic_cast<DialogWindowHost*>(view.get());
    ASSERT_NE(host, nullptr);
    // The event's id selects the request. The dialog must take b from the page's mirror of the
    // owner's ledger, although a comes first in the list.
    h.bus.emit(events::kOpenFinish, Json{{"id", "b"}});
    test::settle();
    auto* dialog = dynamic_cast<FinishDialog*>(host->dialog());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->requestId(), "b");
    EXPECT_EQ(dialog->header().project, "Projekt b");
    EXPECT_EQ(host->sizeHint().width(), FinishDialog::kWidth);
    EXPECT_EQ(h.calls, (std::vector<std::string>{"show_finish"}));
    // Sent while the dialog for b is still open: the host must switch to a instead of ignoring the
    // event or keeping the old request.
    h.bus.emit(events::kOpenFinish, Json{{"id", "a"}});
    test::settle();
    auto* other = dynamic_cast<FinishDialog*>(host->dialog());
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->requestId(), "a");
}

TEST(DialogWindows, PicturesInBothThemes) {
    for (const std::string& theme : {std::string("dark"), std::string("light")}) {
        Ledger ledger({});
        LedgerState seeded;
        // The three requests give the pictures different content: time split over two past days, a
        // shorter active amount, and 36000 seconds placed on a single day.
        seeded.requests = {request("1", "active", 5400, {{"2026-12-14", 1}, {"2026-12-15", 1}}),
                           request("2", "active", 2700), request("3", "paused", 36000, {{"2026-12-16", 1}})};
        seeded.requests[0].project = "Intranet";
        seeded.requests[0].desc = "Opravy formulářů";
        seeded.requests[1].project = "E-shop";
        seeded.requests[1].desc = "Košík a platby";
        seeded.requests[2].project = "Rezervace";
        seeded.requests[2].desc = "Storno s voucherem";
        ledger.store->publish(seeded);
        FakeServer server;

        SendDialog send(*ledger.store, server.submit(), DialogMode::Bare);
        applyTheme(&send, theme);
        // Sized to its own hint before it is shown. The width check afterwards confirms that the
        // longer Czech texts do not push the dialog past its fixed width.
        send.resize(send.sizeHint());
        control<QSlider>(send, "Částka k odeslání: T2")->setValue(1200);
        control<QCheckBox>(send, "Zahrnout: T3")->click();
        send.show();
        test::settle();
        EXPECT_EQ(send.width(), SendDialog::kWidth);
        saveShot(send, "send-" + theme);

        FinishDialog finish(*ledger.store, "1", server.submit(), DialogMode::Bare);
        applyTheme(&finish, theme);
        finish.resize(finish.sizeHint());
        control<QSlider>(finish, qs(dialog_text::kSendToRequest))->setValue(3600);
        finish.show();
        test::settle();
        EXPECT_EQ(finish.width(), FinishDialog::kWidth);
        // 3600 of 5400 seconds is two thirds, shown rounded as 67%.
        EXPECT_TRUE(showsText(finish, "67%"));
        saveShot(finish, "finish-" + theme);

        DayCalendar calendar(*ledger.store, "3", DialogMode::Bare);
        applyTheme(&calendar, theme);
        calendar.resize(calendar.sizeHint());
        calendar.show();
        test::settle();
        EXPECT_EQ(calendar.width(), DayCalendar::kWidth);
        // Request 3 puts its whole 10 hours on the 16th, which is more than a day may hold, so the
        // picture includes the warning.
        EXPECT_TRUE(showsText(calendar, qs(dialog_text::kOverCap)));
        saveShot(calendar, "calendar-" + theme);
    }
}
