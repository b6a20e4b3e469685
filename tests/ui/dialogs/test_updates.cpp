// The update tracker, the banner and the update window on a scripted source of updates: a fake
// sign-in, update server, installer and restart that the test answers.
#include "ledger/clock.h"
#include "page/page.h"
#include "support/fake_scheduler.h"
#include "support/fake_window_ops.h"
#include "support/qt_wait.h"
#include "ui/dialogs/update_banner.h"
#include "ui/dialogs/update_texts.h"
#include "ui/dialogs/update_tracker.h"
#include "ui/dialogs/update_view.h"
#include "ui/view_context.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/dialog_window_host.h"
#include "ui/widgets/theme_apply.h"
#include "ui/widgets/themed_label.h"

#include <QCoro/QCoroTimer>
#include <QDir>
#include <QKeyEvent>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <deque>

using namespace chronar;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

QString qs(const char* text) {
    return QString::fromUtf8(text);
}

UpdateInfo offer(const std::string& version) {
    return {version, "https://updates.test/chronar-" + version + ".tar.gz", "sig", "", ""};
}

// What the tracker asks, scripted. A check answers from `answers` (none when empty); an install
// waits until the test lets it finish.
struct Script {
    // The lambdas from source() read this when they are called, so a test can sign in or out
    // between two checks by changing it.
    std::optional<std::string> token = "tok-1";
    // An answer is an update, none, or a failure (a text).
    struct Answer {
        // With both fields empty the check found nothing. A set failure wins, because the check
        // looks at it before it returns the update.
        std::optional<UpdateInfo> update;
        std::optional<std::string> failure;
    };
    // Taken from the front, one for each check that is made. Assigning a new list drops the
    // answers not yet used.
    std::deque<Answer> answers;
    std::vector<std::string> checkHeaders;
    // Gets one entry per check call, so its size also serves as the number of checks made.
    std::vector<std::chrono::milliseconds> timeouts;
    std::vector<std::string> installed; // versions given to install
    // An install clears this when it begins, so finishInstall() has to come after the install has
    // started. Set earlier, the flag would be lost and the install would go on waiting.
    bool installDone = false;
    std::optional<std::string> installFailure;
    bool restartWorks = true;
    std::vector<fs::path> restarts;

    // The lambdas capture this and work on the fields directly, so the Script must stay where it
    // is, neither moved nor destroyed, while they may still be called.
    UpdateSource source() {
        UpdateSource s;
        s.silentToken = [this]() -> QCoro::Task<std::optional<std::string>> { co_return token; };
        s.check = [this](Updater::Headers headers,
                         std::chrono::milliseconds timeout) -> QCoro::Task<std::optional<UpdateInfo>> {
            for (const auto& [name, value] : headers) {
                checkHeaders.push_back(name.toStdString() + ": " + value.toStdString());
            }
            timeouts.push_back(timeout);
            if (answers.empty()) {
                co_return std::nullopt;
            }
            // Copied out before the pop, since a reference to the front element would dangle after
            // it.
            Answer answer = answers.front();
            answers.pop_front();
            if (answer.failure) {
                // Thrown inside a coroutine, so the failure travels in the task and comes out
                // where the caller awaits it, like a real failed request.
                throw UpdateFailure(*answer.failure);
            }
            co_return answer.update;
        };
        s.install = [this](UpdateInfo update) -> QCoro::Task<fs::path> {
            installed.push_back(update.version);
            installDone = false;
            // Sleeping between looks gives control back to the event loop. The test goes on
            // meanwhile and can inspect the busy state before it ends the install.
            while (!installDone) {
                co_await QCoro::sleepFor(2ms);
            }
            if (installFailure) {
                // The tests compare the tracker's error with the first text alone, so the second
                // one must not leak into what the user sees.
                throw UpdateFailure(*installFailure, "detail for the log");
            }
            co_return fs::path("/home/u/.local/lib/chronar") / update.version / "bin/chronar";
        };
        // The call is recorded even when the restart is then reported as failed.
        s.restart = [this](const fs::path& program) {
            restarts.push_back(program);
            return restartWorks;
        };
        return s;
    }
    // Ends the waiting install, with a failure or, when called without an argument, with success.
    // The default also clears the failure of an earlier call, which is what lets a retry go
    // through.
    void finishInstall(std::optional<std::string> failure = std::nullopt) {
        installFailure = std::move(failure);
        installDone = true;
        // The condition can't come true, so this runs for its whole limit. That gives the
        // install's 2 ms sleep time to end and its result time to reach the tracker.
        test::waitUntil([] { return false; }, 20);
    }
};

constexpr std::int64_t kStart = 1'800'000'000'000;

} // namespace

TEST(UpdateTracker, ChecksAtStartAndHourlyKeepingAHeldUpdateUntilABetterOneIsFound) {
    Script script;
    test::FakeScheduler scheduler(kStart);
    script.answers = {{offer("2.3.0"), std::nullopt}};
    UpdateTracker tracker(script.source(), &scheduler, UpdateTracker::kCheckPeriodMs);
    tracker.start();
    test::settle();
    EXPECT_EQ(tracker.value().version, "2.3.0");
    EXPECT_EQ(script.checkHeaders, std::vector<std::string>{"Authorization: Bearer tok-1"});
    EXPECT_EQ(script.timeouts, std::vector<std::chrono::milliseconds>{15000ms});

    // Nothing found, then a failed check: the held update stays.
    script.answers = {{std::nullopt, std::nullopt}, {std::nullopt, "server aktualizací neodpověděl"}};
    // One millisecond short of the hour: still just the check made at the start. The next advance
    // of 1 completes 3,600,000 ms and brings the second check.
    scheduler.advance(3599'999);
    test::settle();
    EXPECT_EQ(script.timeouts.size(), 1u);
    scheduler.advance(1);
    test::settle();
    scheduler.advance(3600'000);
    test::settle();
    // One check at the start and two hourly ones. The one that found nothing did not stop the next
    // from being made.
    EXPECT_EQ(script.timeouts.size(), 3u);
    EXPECT_EQ(tracker.value().version, "2.3.0");

    // A newer find replaces it.
    script.answers = {{offer("2.4.0"), std::nullopt}};
    scheduler.advance(3600'000);
    test::settle();
    EXPECT_EQ(tracker.value().version, "2.4.0");

    // Dismissing clears the whole value, so it compares equal to a freshly made one, not merely
    // one without a version.
    tracker.dismiss();
    EXPECT_EQ(tracker.value(), UpdateTrackerValue{});
}

// Signed out: nobody is asked, nothing is shown; signing in later shows the update at the next
// hourly check.
TEST(UpdateTracker, WithoutAServerTokenNoCheckIsMade) {
    Script script;
    script.token.reset();
    script.answers = {{offer("2.3.0"), std::nullopt}};
    test::FakeScheduler scheduler(kStart);
    UpdateTracker tracker(script.source(), &scheduler, UpdateTracker::kCheckPeriodMs);
    tracker.start();
    test::settle();
    // No timeout recorded means check() was not called. The prepared answer therefore stays in the
    // queue and is the one used after signing in.
    EXPECT_TRUE(script.timeouts.empty());
    EXPECT_FALSE(tracker.value().version);
    script.token = "tok-2";
    scheduler.advance(UpdateTracker::kCheckPeriodMs);
    test::settle();
    EXPECT_EQ(tracker.value().version, "2.3.0");
    EXPECT_EQ(script.checkHeaders.back(), "Authorization: Bearer tok-2");
}

TEST(UpdateTracker, ApplyingInstallsOnceRestartsAndShowsAFailureThatMayBeRetried) {
    struct Case {
        std::string name;
        std::optional<Script::Answer> recheck; // none: the re-check finds nothing
        std::string installs;                  // the version given to the installer
    };
    for (const Case& c :
         std::vector<Case>{{"re-check fails", Script::Answer{std::nullopt, "time-out"}, "2.3.0"},
                           {"re-check finds nothing", std::nullopt, "2.3.0"},
                           {"re-check finds newer", Script::Answer{offer("2.3.1"), std::nullopt}, "2.3.1"}}) {
        SCOPED_TRACE(c.name);
        Script script;
        script.answers = {{offer("2.3.0"), std::nullopt}};
        // Without a scheduler and a period there is no hourly check, so the answers are used up by
        // the check at the start and by those that apply() makes.
        UpdateTracker tracker(script.source(), nullptr, std::nullopt);
        tracker.start();
        test::settle();
        if (c.recheck) {
            // Set after the first check has taken its answer, so it goes to the check apply()
            // makes before installing. Left out, the queue is empty and that check finds nothing.
            script.answers = {*c.recheck};
        }
        tracker.apply();
        test::settle();
        EXPECT_TRUE(tracker.value().busy);
        tracker.apply(); // still busy: nothing more
        test::settle();
        ASSERT_EQ(script.installed, std::vector<std::string>{c.installs});

        script.finishInstall("podpis balíčku neplatí");
        ASSERT_TRUE(test::waitUntil([&] { return !tracker.value().busy; }));
        EXPECT_EQ(tracker.value().error, "podpis balíčku neplatí");
        // The held version is still the one first found, even in the last case, where 2.3.1 was
        // the version given to the installer.
        EXPECT_EQ(tracker.value().version, "2.3.0");
        EXPECT_TRUE(script.restarts.empty());

        // Again, and this time it goes through: the program restarts into the new version.
        tracker.apply();
        // The queue is empty by now, so the second re-check finds nothing and the held 2.3.0 is
        // installed. That is why the expected path below is the same in the three cases.
        test::settle();
        EXPECT_EQ(tracker.value().error, std::nullopt);
        EXPECT_EQ(script.installed.size(), 2u);
        script.finishInstall();
        ASSERT_TRUE(test::waitUntil([&] { return !script.restarts.empty(); }));
        EXPECT_EQ(script.restarts[0], fs::path("/home/u/.local/lib/chronar/2.3.0/bin/chronar"));
        EXPECT_TRUE(tracker.value().busy) << "the program is restarting";
    }
}

TEST(UpdateTracker, ARestartThatCantRunIsAFailure) {
    Script script;
    script.answers = {{offer("2.3.0"), std::nullopt}};
    script.restartWorks = false;
    UpdateTracker tracker(script.source(), nullptr, std::nullopt);
    tracker.start();
    test::settle();
    tracker.apply();
    test::settle();
    script.finishInstall();
    // The install itself succeeded here, so the end of busy and the error come from restart()
    // returning false.
    ASSERT_TRUE(test::waitUntil([&] { return !tracker.value().busy; }));
    EXPECT_EQ(tracker.value().error, std::string(update_text::kRestartFailed));
}

TEST(UpdateBanner, FollowsTheTrackerAndDrivesIt) {
    Script script;
    script.answers = {{offer("2.3.0"), std::nullopt}};
    UpdateTracker tracker(script.source(), nullptr, std::nullopt);
    QWidget parent;
    // The parent owns the banner and the reference is just for the test. The tracker is declared
    // before the parent, so it outlives the banner that refers to it.
    auto& banner = *new UpdateBanner(tracker, 14, &parent);
    parent.resize(380, 120);
    // A child of a hidden widget reports itself as not visible, so without this the check that the
    // banner hides itself would pass for the wrong reason.
    parent.show();
    test::settle();
    EXPECT_FALSE(banner.isVisible());

    tracker.start();
    test::settle();
    ASSERT_TRUE(banner.isVisible());
    EXPECT_EQ(banner.versionLabel()->text(), "v2.3.0");
    EXPECT_EQ(banner.applyButton()->text(), qs(update_text::kApplyAndRestart));
    EXPECT_FALSE(banner.errorLabel()->isVisible());

    banner.applyButton()->click();
    test::settle();
    EXPECT_EQ(banner.applyButton()->text(), qs(update_text::kApplying));
    EXPECT_FALSE(banner.applyButton()->isEnabled());
    EXPECT_FALSE(banner.laterButton()->isEnabled());

    script.finishInstall("balíček se nepodařilo stáhnout");
    ASSERT_TRUE(test::waitUntil([&] { return banner.applyButton()->isEnabled(); }));
    EXPECT_EQ(banner.applyButton()->text(), qs(update_text::kApplyAndRestart));
    EXPECT_TRUE(banner.laterButton()->isEnabled());
    EXPECT_TRUE(banner.errorLabel()->isVisible());
    EXPECT_EQ(banner.errorLabel()->text(), "Aktualizace selhala: balíček se nepodařilo stáhnout");

    banner.laterButton()->click();
    test::settle();
    EXPECT_FALSE(banner.isVisible());
    EXPECT_FALSE(tracker.value().version);
}

namespace {

struct UpdateWindow {
    test::FakeScheduler scheduler{kStart};
    test::FakeWindowOps windows;
    EventBus bus;
    CommandSurface commands;
    std::vector<std::string> calls;
    std::unique_ptr<Page> page;
    std::unique_ptr<QWidget> view;
    Script script;

    explicit UpdateWindow(std::optional<UpdateInfo> found) {
        windows.windows["strip"] = {};
        windows.windows["update"] = {};
        windows.primary = DisplayInfo{"screen", 1.0, {0, 0}, {1920, 1080}};
        windows.displayList = {*windows.primary};
        for (const char* name : {"show_update", "hide_update"}) {
            // The handlers record the command's name and change no window, so calls shows both
            // which commands were given and in what order.
            commands.setSyncHandler(name, [this, name](const Json&) {
                calls.push_back(name);
                return Json();
            });
        }
        page = std::make_unique<Page>("update", PageEnv{&bus, &commands, nullptr, &scheduler, &windows});
        page->start();
        test::settle();
        // Set before the view is made, so that the answer is ready for its first check. With found
        // empty this is an answer that finds nothing.
        script.answers = {{found, std::nullopt}};
        ViewContext context = makeViewContext(*page);
        view = makeUpdateView(context, script.source());
        view->resize(view->sizeHint());
        view->show();
        test::settle();
    }
    // An unchecked cast: it relies on makeUpdateView() returning a DialogWindowHost behind the
    // plain QWidget pointer.
    DialogWindowHost& host() { return static_cast<DialogWindowHost&>(*view); }
    // Null when the host holds no dialog or one of another type, so a test should assert it before
    // use.
    UpdateDialog* dialog() { return qobject_cast<UpdateDialog*>(host().dialog()); }
    // The key press goes straight to the view, so the test doesn't depend on which window has the
    // focus.
    void escape() {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(view.get(), &press);
        test::settle();
    }
};

} // namespace

TEST(UpdateWindow, StaysHiddenWithoutAnUpdate) {
    UpdateWindow w(std::nullopt);
    EXPECT_FALSE(w.host().isOpen());
    EXPECT_EQ(w.host().sizeHint().width(), 1);
    EXPECT_TRUE(w.calls.empty());
}

TEST(UpdateWindow, ShowsItselfWhenTheCheckFindsAnUpdateAndClosingDismissesIt) {
    UpdateWindow w(offer("2.3.0"));
    ASSERT_TRUE(w.host().isOpen());
    EXPECT_EQ(w.calls, std::vector<std::string>{"show_update"});
    ASSERT_NE(w.dialog(), nullptr);
    EXPECT_EQ(w.dialog()->width(), UpdateDialog::kWidth);
    EXPECT_EQ(w.dialog()->offerLabel()->accessibleName(),
              "Je dostupná verze v2.3.0. Chceš ji nainstalovat a restartovat aplikaci?");

    // Escape is refused while installing, and both buttons are off.
    w.dialog()->applyButton()->click();
    test::settle();
    EXPECT_EQ(w.dialog()->applyButton()->text(), qs(update_text::kApplying));
    EXPECT_FALSE(w.dialog()->applyButton()->isEnabled());
    EXPECT_FALSE(w.dialog()->postponeButton()->isEnabled());
    // The install is still waiting at this point, so the dialog must stay to show how it ends.
    w.escape();
    EXPECT_TRUE(w.host().isOpen());

    w.script.finishInstall("podpis balíčku neplatí");
    ASSERT_TRUE(test::waitUntil([&] { return w.dialog()->applyButton()->isEnabled(); }));
    EXPECT_TRUE(w.dialog()->errorLabel()->isVisible());
    EXPECT_EQ(w.dialog()->errorLabel()->text(), "Aktualizace selhala: podpis balíčku neplatí");

    w.escape();
    EXPECT_FALSE(w.host().isOpen());
    EXPECT_EQ(w.calls, (std::vector<std::string>{"show_update", "hide_update"}));
    // The failed install was not started again by closing the window.
    EXPECT_EQ(w.script.installed.size(), 1u);
}

TEST(UpdateWindow, PostponeClosesAndDismisses) {
    UpdateWindow w(offer("2.3.0"));
    ASSERT_TRUE(w.host().isOpen());
    w.dialog()->postponeButton()->click();
    test::settle();
    EXPECT_FALSE(w.host().isOpen());
    EXPECT_EQ(w.calls.back(), "hide_update");
    EXPECT_TRUE(w.script.installed.empty());
}

TEST(UpdateViews, PicturesInBothThemes) {
    for (const std::string& theme : {std::string("dark"), std::string("light")}) {
        Script script;
        script.answers = {{offer("2.3.0"), std::nullopt}};
        UpdateTracker tracker(script.source(), nullptr, std::nullopt);
        tracker.start();
        test::settle();
        // An install that fails leaves the tracker with a version and an error, so both pictures
        // include the error line.
        tracker.apply();
        test::settle();
        script.finishInstall("podpis balíčku neplatí");
        ASSERT_TRUE(test::waitUntil([&] { return !tracker.value().busy; }));

        QWidget frame;
        applyTheme(&frame, theme);
        // A plain child-style widget may leave its background unpainted. Filling it with the
        // theme's surface colour gives the picture the background the banner is meant for.
        frame.setAutoFillBackground(true);
        QPalette palette = frame.palette();
        palette.setColor(QPalette::Window, themeOf(&frame).surfaceSolid);
        frame.setPalette(palette);
        auto* banner = new UpdateBanner(tracker, 14, &frame);
        auto* column = new QVBoxLayout(&frame);
        column->setContentsMargins(10, 10, 10, 10);
        column->addWidget(banner);
        // Like the panel's card: a fixed width, the height the parts ask for.
        column->setSizeConstraint(QLayout::SetFixedSize);
        banner->setFixedWidth(380);
        UpdateDialog dialog(tracker, {}, DialogMode::Bare);
        applyTheme(&dialog, theme);
        dialog.resize(dialog.sizeHint());
        frame.show();
        dialog.show();
        test::settle();
        EXPECT_EQ(dialog.width(), UpdateDialog::kWidth);
        const QByteArray dir = qgetenv("CHRONAR_SHOTS");
        // Pictures are written only when the variable names a directory. The width check above
        // runs either way.
        if (!dir.isEmpty()) {
            QDir().mkpath(QString::fromUtf8(dir));
            frame.grab().save(QString::fromUtf8(dir) + "/update-banner-" + QString::fromStdString(theme) +
                              ".png");
            dialog.grab().save(QString::fromUtf8(dir) + "/update-dialog-" + QString::fromStdString(theme) +
                               ".png");
        }
    }
}
