/*
 * Checks the program's windows on two levels: real Qt windows made from windowSet(), and
 * FakeWindowOps, which records the calls made on it. Commands are registered on a CommandSurface
 * with a function that supplies the WindowOps to act on, and invoked by name, so a test follows
 * the path from command to window. Window state is often read after test::settle() or waitUntil(),
 * because showing, focus and painting finish through the event loop. The later tests cover
 * physical against logical pixels, the announcement of display changes, the placement at startup
 * and the raising of the overlays.
 */
#include "shell/shell_window.h"
#include "shell/startup_placement.h"
#include "shell/window_commands.h"
#include "shell/window_set.h"
#include "support/fake_window_ops.h"
#include "support/qt_wait.h"

#include <QBackingStore>
#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

using namespace chronar;
using test::FakeWindowOps;

namespace {

double screenScale() {
    return QGuiApplication::primaryScreen()->devicePixelRatio();
}

// The labels come in the order of windowSet(), so two results can be compared as plain vectors.
// Each configured window must exist, since the pointer is used without a check.
std::vector<std::string> visibleLabels(const ShellWindows& windows) {
    std::vector<std::string> labels;
    for (const auto& config : windowSet()) {
        if (windows.window(config.label)->isVisible()) {
            labels.push_back(config.label);
        }
    }
    return labels;
}

} // namespace

// The table repeats the configuration in full, so a changed window has to be changed here as well.
// Everything is read before the first show, when the windows exist but nothing is visible.
TEST(ShellWindows, AreMadeFromTheConfiguration) {
    struct Case {
        const char* label;
        const char* title;
        QSize size;
        QSize minSize; // empty: none
        bool onTop;
        bool tool; // kept off the taskbar
        bool focused;
        bool resizable;
        bool centred;
    };
    // clang-format off
    const Case cases[] = {
        {"strip",    "Chronar",            {760, 24},   {},         true,  true,  false, false, false},
        {"hotspot",  "hotspot",            {120, 3},    {},         true,  true,  false, false, false},
        {"panel",    "panel",              {580, 340},  {},         true,  true,  false, false, false},
        {"finish",   "Dokončit požadavek", {480, 420},  {},         true,  true,  true,  false, true},
        {"send",     "Odeslat čas",        {820, 560},  {},         true,  true,  true,  false, true},
        {"add",      "Přidat požadavek",   {1320, 720}, {720, 480}, false, false, true,  true,  true},
        {"settings", "Nastavení",          {480, 560},  {},         false, true,  true,  false, true},
        {"update",   "Nová verze",         {440, 220},  {},         true,  true,  true,  false, true},
        {"alert",    "alert",              {100, 100},  {},         true,  true,  false, false, false},
        {"main",     "Chronar",            {900, 640},  {560, 420}, false, false, true,  true,  true},
    };
    // clang-format on
    ShellWindows windows(windowSet(), nullptr);
    // Without this a window added to the configuration but not to the table would go unnoticed. It
    // also stops the test before the rows are used.
    ASSERT_EQ(windowSet().size(), std::size(cases));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ShellWindow* w = windows.window(c.label);
        ASSERT_NE(w, nullptr);
        const Qt::WindowFlags flags = w->windowFlags();
        EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
        EXPECT_TRUE(flags.testFlag(Qt::NoDropShadowWindowHint));
        EXPECT_EQ(flags.testFlag(Qt::WindowStaysOnTopHint), c.onTop);
        // The type is compared whole: Qt::Tool is made of several bits that other window types
        // share, so testing for a flag would not tell them apart.
        EXPECT_EQ(w->windowType() == Qt::Tool, c.tool);
        EXPECT_TRUE(w->testAttribute(Qt::WA_TranslucentBackground));
        // The attribute is the reverse of the table's column: a window that must not take the
        // keyboard when shown carries it.
        EXPECT_EQ(w->testAttribute(Qt::WA_ShowWithoutActivating), !c.focused);
        EXPECT_EQ(w->windowTitle().toStdString(), c.title);
        EXPECT_EQ(w->size(), c.size);
        // The rows without a minimum leave the size at its default, which QSize counts as empty.
        if (!c.minSize.isEmpty()) {
            EXPECT_EQ(w->minimumSize(), c.minSize);
        }
        // Not resizable: the window manager is told the size is fixed.
        EXPECT_EQ(w->minimumSize() == w->maximumSize(), !c.resizable);
        if (c.centred) {
            // Centres are compared, not positions, so the row needs no coordinates and holds for
            // whatever size the screen has.
            EXPECT_EQ(w->frameGeometry().center(), QGuiApplication::primaryScreen()->geometry().center());
        } else {
            // The strip, the hotspot and the panel get their real place from startupPlacement,
            // which is tested further down with a fake.
            EXPECT_EQ(w->pos(), QPoint(0, 0));
        }
        EXPECT_FALSE(w->isVisible()) << "created hidden; shown by showInitial or a command";
    }
    windows.showInitial();
    EXPECT_EQ(visibleLabels(windows), (std::vector<std::string>{"strip", "hotspot"}));
}

// What each show and hide command leaves on real windows: which window is shown, which has the
// keyboard, which stays above the others, and that no other window changed.
TEST(ShellWindows, ShowAndHideCommandsLeaveTheWindowsAsTheySay) {
    enum class Focus { Taken, Kept }; // the window takes the keyboard, or the focused one keeps it
    struct Case {
        const char* command;
        const char* label;
        bool shown;
        Focus focus;
        bool onTop;
    };
    const Case cases[] = {
        {"show_panel", "panel", true, Focus::Kept, true},
        {"show_finish", "finish", true, Focus::Taken, true},
        {"show_send", "send", true, Focus::Taken, true},
        {"show_update", "update", true, Focus::Taken, true},
        {"show_add", "add", true, Focus::Taken, false},
        {"show_settings", "settings", true, Focus::Taken, false},
        {"show_main", "main", true, Focus::Taken, false},
        {"hide_panel", "panel", false, Focus::Kept, true},
        {"hide_finish", "finish", false, Focus::Kept, true},
        {"hide_send", "send", false, Focus::Kept, true},
        {"hide_add", "add", false, Focus::Kept, false},
        {"hide_settings", "settings", false, Focus::Kept, false},
        {"hide_update", "update", false, Focus::Kept, true},
    };
    // Each command gets a fresh set of windows, so what one leaves shown, focused or raised can't
    // carry over to the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        ShellWindows windows(windowSet(), nullptr);
        CommandSurface commands;
        // The commands get a function that returns the windows, not the windows themselves, so
        // they can be registered before the windows exist; the end of this test uses that.
        registerWindowCommands(commands, [&] { return static_cast<WindowOps*>(&windows); });
        windows.showInitial();
        ShellWindow* window = windows.window(c.label);
        // Another window has the keyboard; a hide command's window is open, and the windows a
        // person minimizes (the main window, the settings) start minimized.
        const char* other = std::string(c.label) == "settings" ? "main" : "settings";
        if (!c.shown) {
            window->show();
        } else if (std::string(c.label) == "main" || std::string(c.label) == "settings") {
            window->showMinimized();
        }
        windows.window(other)->show();
        // The focus has to rest somewhere known before the command runs; otherwise "keeps the
        // keyboard" would have nothing to compare with.
        windows.setFocus(other);
        test::settle();
        ASSERT_TRUE(test::waitUntil([&] { return QGuiApplication::focusWindow() != nullptr; }));
        std::vector<std::string> before = visibleLabels(windows);
        // The window under test is taken out of both lists, because its own change is wanted;
        // whatever is left must be equal before and after.
        std::erase(before, std::string(c.label));

        // The commands have nothing to report, so their answer is JSON null, also when they do
        // nothing, as at the end of this test.
        EXPECT_EQ(test::await(commands.invoke(c.command)), Json(nullptr));
        test::settle();
        EXPECT_EQ(window->isVisible(), c.shown);
        if (c.shown) {
            // isVisible() is also true for a minimized window, so being restored has to be checked
            // separately. The main window and the settings start this way.
            EXPECT_FALSE(window->isMinimized());
        }
        QWindow* focused = QGuiApplication::focusWindow();
        if (c.focus == Focus::Taken) {
            // Activation is up to the window system and may come after the events already handled,
            // so this waits for it instead of looking once.
            EXPECT_TRUE(test::waitUntil([&] {
                return QGuiApplication::focusWindow() == window->windowHandle();
            })) << "the window has the keyboard";
        } else if (c.shown && QGuiApplication::platformName() == QLatin1String("offscreen")) {
            // The offscreen platform gives the keyboard to every window it shows; that a shown
            // panel leaves it where it was is for a real window system to show.
        } else {
            EXPECT_EQ(focused, windows.window(other)->windowHandle())
                << "the keyboard stays where it was, not at "
                << (focused ? focused->title().toStdString() : std::string("none"));
        }
        // Holds for hidden windows as well: hiding must not drop the flag, or the window would
        // come back underneath the others.
        EXPECT_EQ(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint), c.onTop);
        std::vector<std::string> after = visibleLabels(windows);
        std::erase(after, std::string(c.label));
        EXPECT_EQ(after, before) << "no other window is shown or hidden";
    }
    // A window that isn't there, or no window set at all (before it exists, after it is gone): the
    // commands answer and do nothing.
    FakeWindowOps ops;
    CommandSurface fake;
    registerWindowCommands(fake, [&] { return &ops; });
    // Naming the key creates the entry. No command in the table is for the strip, so for each of
    // them its window is missing here.
    ops.windows["strip"];
    for (const auto& c : cases) {
        EXPECT_EQ(test::await(fake.invoke(c.command)), Json(nullptr)) << c.command;
    }
    // The commands must find out for themselves that the window isn't there, before they ask
    // anything of it.
    EXPECT_TRUE(ops.calls.empty());
    CommandSurface early;
    registerWindowCommands(early, [] { return static_cast<WindowOps*>(nullptr); });
    EXPECT_EQ(test::await(early.invoke("show_main")), Json(nullptr));
}

// Runs the commands one after another on a single set of windows, unlike the table above, to see
// what a repeated show does to a window already open or minimized.
TEST(ShellWindows, ShowCommandsOnRealWindows) {
    ShellWindows windows(windowSet(), nullptr);
    CommandSurface commands;
    registerWindowCommands(commands, [&] { return static_cast<WindowOps*>(&windows); });
    windows.showInitial();

    test::await(commands.invoke("show_settings"));
    test::settle();
    EXPECT_TRUE(windows.window("settings")->isVisible());
    EXPECT_EQ(QGuiApplication::focusWindow(), windows.window("settings")->windowHandle());

    QWindow* panelNative = nullptr;
    test::await(commands.invoke("show_panel"));
    test::settle();
    ShellWindow* panel = windows.window("panel");
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(panel->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) << "off and on again is a raise";
    // The native window is remembered to see that it survives. Changing window flags the ordinary
    // way in Qt can hide the widget and replace its native window, which would show as a flicker.
    panelNative = panel->windowHandle();
    // The panel is already visible now, so this show can only raise it.
    test::await(commands.invoke("show_panel"));
    test::settle();
    EXPECT_EQ(panel->windowHandle(), panelNative) << "the window is never re-created";
    EXPECT_TRUE(panel->isVisible());

    test::await(commands.invoke("show_main"));
    // Minimized behind the command's back, so that the second show has something to restore.
    windows.window("main")->showMinimized();
    test::settle();
    test::await(commands.invoke("show_main"));
    test::settle();
    EXPECT_FALSE(windows.window("main")->isMinimized());
    EXPECT_TRUE(windows.window("main")->isVisible());

    test::await(commands.invoke("hide_panel"));
    test::await(commands.invoke("hide_settings"));
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(windows.window("settings")->isVisible());
    EXPECT_TRUE(windows.window("strip")->isVisible()) << "hiding one window leaves the others";
}

// The window's own close request hides it (or goes to the view that intercepts it); the window
// stays, and the next show brings it back.
TEST(ShellWindows, AClosedWindowIsHiddenAndOpensAgain) {
    ShellWindows windows(windowSet(), nullptr);
    CommandSurface commands;
    registerWindowCommands(commands, [&] { return static_cast<WindowOps*>(&windows); });

    QObject settingsView;
    int closeRequests = 0;
    // The handler takes the place of the default hiding: it has to hide the window itself.
    // `update` has no handler and shows the default next to it.
    windows.interceptCloseRequest("settings", &settingsView, [&] {
        ++closeRequests;
        windows.hide("settings");
    });
    test::await(commands.invoke("show_settings"));
    test::await(commands.invoke("show_update"));
    // This is QWidget::close(), the same way in as a close request from the window system, and not
    // the shell's own close() used further down.
    windows.window("settings")->close();
    windows.window("update")->close();
    test::settle();

    // Exactly one: hiding the window from inside the handler must not raise another request.
    EXPECT_EQ(closeRequests, 1);
    ASSERT_TRUE(windows.exists("settings"));
    EXPECT_FALSE(windows.window("settings")->isVisible());
    ASSERT_TRUE(windows.exists("update")) << "a window the user closes is only hidden";
    EXPECT_FALSE(windows.window("update")->isVisible());
    test::await(commands.invoke("show_update"));
    EXPECT_TRUE(windows.window("update")->isVisible()) << "asked for again, it opens again";
    windows.window("main")->show();
    // Closing by label from the program ends the same way as a close by the user: the window is
    // hidden, not destroyed.
    windows.close("main");
    test::settle();
    ASSERT_TRUE(windows.exists("main"));
    EXPECT_FALSE(windows.window("main")->isVisible());
}

// A view made later comes at the latest when its window is first shown, through the show command
// too, and only once; a window that hosts a view already keeps it.
TEST(ShellWindows, AViewMadeLaterIsThereBeforeItsWindowShows) {
    ShellWindows windows(windowSet(), nullptr);
    CommandSurface commands;
    registerWindowCommands(commands, [&] { return static_cast<WindowOps*>(&windows); });
    int made = 0;
    // Returns a function that builds a view when it is called. `made` counts real constructions,
    // so a view that is only promised doesn't show in it.
    const auto later = [&made](const char* name) {
        return [&made, name] {
            ++made;
            auto view = std::make_unique<QWidget>();
            view->setObjectName(name);
            return view;
        };
    };

    ShellWindow* settings = windows.window("settings");
    settings->hostLater(later("settings view"));
    // Handing over the function must not call it yet; that is the point of making the view later.
    EXPECT_EQ(settings->hostedView(), nullptr);
    bool hostedWhenShown = false;
    // An event filter sees the event before the window's own handler does. If the view is hosted
    // at this moment, it was made before the window was shown and not in response to it.
    struct ShowWatch : QObject {
        std::function<void()> onShow;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Show) {
                onShow();
            }
            // Returning false passes the event on; true would keep the window from handling its
            // own Show event.
            return false;
        }
    } watch;
    watch.onShow = [&] { hostedWhenShown = settings->hostedView() != nullptr; };
    settings->installEventFilter(&watch);
    test::await(commands.invoke("show_settings"));
    ASSERT_NE(settings->hostedView(), nullptr);
    EXPECT_EQ(settings->hostedView()->objectName(), "settings view");
    EXPECT_TRUE(hostedWhenShown) << "the window never shows empty";
    // The view has been made, so nothing is pending and this must do nothing; neither may the hide
    // and the second show that follow.
    settings->makePendingView();
    windows.hide("settings");
    test::await(commands.invoke("show_settings"));
    EXPECT_EQ(made, 1);

    ShellWindow* update = windows.window("update");
    update->hostLater(later("update view"));
    // Makes the view without showing the window, the other way for a pending view to come about.
    update->makePendingView();
    EXPECT_EQ(made, 2);
    update->hostLater(later("another"));
    test::await(commands.invoke("show_update"));
    EXPECT_EQ(update->hostedView()->objectName(), "update view");
    // Still two: the function for "another" was never called, because the window already had a
    // view when it was offered.
    EXPECT_EQ(made, 2);
}

// A hidden window keeps no picture of itself; shown again, it is painted again in full.
TEST(ShellWindows, AHiddenWindowLetsGoOfItsPictureAndIsPaintedAgainWhenShown) {
    ShellWindows windows(windowSet(), nullptr);
    ShellWindow* settings = windows.window("settings");
    auto view = std::make_unique<QWidget>();
    // Without this a child widget doesn't paint its palette's background, and the colour the test
    // looks for would never appear.
    view->setAutoFillBackground(true);
    QPalette palette = view->palette();
    palette.setColor(QPalette::Window, QColor(12, 200, 34));
    view->setPalette(palette);
    settings->host(std::move(view));
    settings->resize(300, 200);
    const auto picture = [&] {
        // The picture can be read only where the platform paints into a QImage; elsewhere the cast
        // gives null and an empty image stands for "no picture".
        auto* image = dynamic_cast<QImage*>(settings->backingStore()->paintDevice());
        return image ? *image : QImage();
    };

    settings->show();
    // Painting comes after the show, through the event loop, so the pixel is waited for. At scale
    // 1 the point is the middle of the 300 x 200 window; at scale 2 the picture is larger and the
    // point still lies inside it.
    ASSERT_TRUE(test::waitUntil(
        [&] { return !picture().isNull() && picture().pixelColor(150, 100) == QColor(12, 200, 34); }, 3000));
    settings->hide();
    test::settle();
    EXPECT_EQ(settings->backingStore()->size(), ShellWindow::kHiddenPicture)
        << "one pixel, never an invalid size";
    settings->show();
    EXPECT_TRUE(test::waitUntil(
        [&] {
            // The size is tested first and stops the expression early, so the pixel is not asked
            // of the tiny picture kept while hidden. The right colour shows that the new,
            // full-size picture was painted and not just allocated.
            return settings->backingStore()->size() == settings->size() &&
                   picture().pixelColor(150, 100) == QColor(12, 200, 34);
        },
        3000));
}

// The flag has to reach both the widget and its native window without the widget being hidden or
// its native window replaced, so each step looks at both sets of flags, the visibility and the
// handle.
TEST(ShellWindows, AlwaysOnTopNeverHidesAVisibleWindow) {
    ShellWindows windows(windowSet(), nullptr);
    windows.show("panel");
    test::settle();
    ShellWindow* panel = windows.window("panel");
    QWindow* native = panel->windowHandle();

    // Off and on with no events handled in between: the later call must win, with nothing left
    // over from the first when the events are handled.
    windows.setAlwaysOnTop("panel", false);
    windows.setAlwaysOnTop("panel", true);
    test::settle();
    EXPECT_TRUE(panel->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(native->flags().testFlag(Qt::WindowStaysOnTopHint));

    windows.setAlwaysOnTop("panel", false);
    test::settle();
    EXPECT_FALSE(panel->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(native->flags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->windowHandle(), native);

    windows.setAlwaysOnTop("panel", true);
    // Read without test::settle(), so switching on has to reach the native window before the call
    // returns.
    EXPECT_TRUE(native->flags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(panel->isVisible());

    // A hidden window takes the change at once.
    windows.setAlwaysOnTop("send", false);
    EXPECT_FALSE(windows.window("send")->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST(ShellWindows, ClickThroughOnAVisibleWindow) {
    ShellWindows windows(windowSet(), nullptr);
    windows.showInitial();
    test::settle();
    ShellWindow* strip = windows.window("strip");
    windows.setIgnoreCursorEvents("strip", true);
    test::settle();
    EXPECT_TRUE(strip->isVisible());
    // Like the on-top flag, this one is checked on the widget and on the native window, and the
    // strip must stay visible through the change.
    EXPECT_TRUE(strip->windowFlags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(strip->windowHandle()->flags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(strip->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) << "other flags stay";
}

// The same expectations hold at any scale factor; ctest runs this at 1 and at 2.
TEST(ShellWindows, PhysicalPixelsAreLogicalTimesTheScale) {
    ShellWindows windows(windowSet(), nullptr);
    windows.showInitial();
    test::settle();
    const double s = screenScale();
    // Makes sure that the factor given by the environment really took effect; otherwise the run at
    // 2 could pass as a second run at 1.
    if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR")) {
        EXPECT_DOUBLE_EQ(s, qEnvironmentVariable("QT_SCALE_FACTOR").toDouble()) << "the run at another scale";
    }
    EXPECT_DOUBLE_EQ(windows.scaleFactor("strip"), s);

    // The run at scale 2 halves every physical length.
    const bool doubled = s == 2.0;
    // At scale 2 the 1400 x 48 physical pixels become 700 x 24 logical ones. Reading the size back
    // must give 1400 x 48 again, so nothing may be lost on the way there and back.
    windows.setPhysicalSize("strip", QSize(1400, 48));
    EXPECT_EQ(windows.window("strip")->size(), doubled ? QSize(700, 24) : QSize(1400, 48));
    EXPECT_EQ(windows.outerSize("strip"), QSize(1400, 48));
    // The windows have no frame, so the inner and the outer size are the same.
    EXPECT_EQ(windows.innerSize("strip"), QSize(1400, 48));

    windows.setPhysicalPosition("strip", QPoint(120, 40));
    EXPECT_EQ(windows.window("strip")->pos(), doubled ? QPoint(60, 20) : QPoint(120, 40));
    EXPECT_EQ(windows.outerPosition("strip"), QPoint(120, 40));

    // Logical values are not scaled, so the expected results from here to the main window's size
    // don't depend on `doubled`. Widgets sit on whole pixels, so 10.5 has to be rounded, here to
    // 11.
    windows.setLogicalPosition("panel", QPointF(10.5, 0));
    EXPECT_EQ(windows.window("panel")->pos(), QPoint(11, 0)) << "halves round up";
    windows.setLogicalSize("main", QSize(900, 640));
    EXPECT_EQ(windows.window("main")->size(), QSize(900, 640));

    // The offscreen screen has 800 x 800 physical pixels (at scale 2, 400 x 400 logical ones).
    const auto primary = windows.primaryDisplay();
    ASSERT_TRUE(primary);
    // DisplayInfo gives the size in physical pixels, unlike QScreen below, whose geometry is
    // logical. Mixing the two up would show only at scale 2.
    EXPECT_EQ(primary->size, QSize(800, 800));
    EXPECT_EQ(QGuiApplication::primaryScreen()->geometry().size(),
              doubled ? QSize(400, 400) : QSize(800, 800));
    EXPECT_DOUBLE_EQ(primary->scaleFactor, s);
    EXPECT_EQ(windows.displays(), std::vector<DisplayInfo>{*primary});
    // The strip was moved to (120, 40) above, which is still on the one display there is.
    EXPECT_EQ(windows.currentDisplay("strip"), primary);
}

TEST(ShellWindows, WorkAreaCommandsAnswerInPhysicalPixels) {
    CommandSurface commands;
    // There are no windows at all here: the work area commands must answer from the screens alone.
    registerWindowCommands(commands, [] { return static_cast<WindowOps*>(nullptr); });
    // The offscreen screen has no panels: its work area is all of its 800 x 800 physical pixels,
    // at either scale.
    const QSize physical(800, 800);
    // The answer is an array of x, y, width and height.
    const Json expected = Json::array({0, 0, physical.width(), physical.height()});

    EXPECT_EQ(test::await(commands.invoke("primary_work_area")), expected);
    // The point (400, 400) tells the units apart: in physical pixels it is the middle of the
    // display, but taken as logical at scale 2 it would lie just outside the 400 x 400 screen.
    EXPECT_EQ(test::await(commands.invoke("monitor_work_area",
                                          {{"x", physical.width() / 2}, {"y", physical.height() / 2}})),
              expected);
    // 799 is the last pixel of the 800. At scale 2 it is 399.5 in logical units, and rounding that
    // up to 400 would put the point off the screen.
    EXPECT_EQ(test::await(commands.invoke("monitor_work_area", {{"x", physical.width() - 1}, {"y", 0}})),
              expected)
        << "the far edge of the physical area still lies on the display";
    // A point outside is an ordinary question, answered with four zeros and no failure; a missing
    // coordinate, as in the last line, is a failure.
    EXPECT_EQ(test::await(commands.invoke("monitor_work_area", {{"x", physical.width() + 5}, {"y", 0}})),
              Json::array({0, 0, 0, 0}))
        << "a point on no display";
    EXPECT_THROW(test::await(commands.invoke("monitor_work_area", {{"x", 5}})), CommandFailure);
}

// The signals are raised by hand, so the screen itself never changes. What is tested is that a
// burst gives a single announcement and that a later change gives another.
TEST(ShellWindows, DisplayChangesAreAnnouncedOnce) {
    EventBus bus;
    int announced = 0;
    // The returned subscription is kept in a variable for the whole test, because the counter has
    // to go on hearing events until the end.
    auto subscription = bus.listen("cs:displays-changed", [&](const Payload& p) {
        // The event only says that something changed; it carries no data, so a listener has to ask
        // for the displays itself.
        EXPECT_TRUE(p->json().is_null());
        ++announced;
    });
    ShellWindows windows(windowSet(), &bus);
    QScreen* screen = QGuiApplication::primaryScreen();
    // A monitor change arrives as a burst of signals.
    QMetaObject::invokeMethod(screen, "geometryChanged", Q_ARG(QRect, QRect(0, 0, 1024, 768)));
    QMetaObject::invokeMethod(screen, "availableGeometryChanged", Q_ARG(QRect, QRect(0, 0, 1024, 740)));
    QMetaObject::invokeMethod(qApp, "primaryScreenChanged", Q_ARG(QScreen*, screen));
    ASSERT_TRUE(test::waitUntil([&] { return announced > 0; }));
    // The condition is never true, so this is just a wait of 400 ms with events handled, long
    // enough for a second announcement from the same burst to show up.
    test::waitUntil([] { return false; }, 400);
    EXPECT_EQ(announced, 1);

    // Once the burst is over the next signal must count again, so the gathering of signals may not
    // stay blocked after its first announcement.
    QMetaObject::invokeMethod(qApp, "screenRemoved", Q_ARG(QScreen*, screen));
    EXPECT_TRUE(test::waitUntil([&] { return announced == 2; }));
}

TEST(StartupPlacement, CentresTheOverlaysAtTheTopOfThePrimaryDisplay) {
    struct Case {
        const char* what;
        std::optional<DisplayInfo> primary;
        // The place is half of what the window leaves free of the logical width. On 1920 pixels
        // the strip, 760 wide, gets (1920 - 760) / 2 = 580, the hotspot 900 and the panel 670;
        // 3840 at scale 2 is 1920 again. On 640 pixels the strip would start at -60 and is held at
        // 0, while the hotspot gets 260 and the panel 30.
        double strip, hotspot, panel; // logical x; negative: not moved
    };
    const std::vector<Case> cases = {
        {"full HD", DisplayInfo{"A", 1.0, {0, 0}, {1920, 1080}}, 580, 900, 670},
        {"scale 2: logical width", DisplayInfo{"A", 2.0, {0, 0}, {3840, 2160}}, 580, 900, 670},
        {"scale 1.5", DisplayInfo{"A", 1.5, {0, 0}, {2880, 1620}}, 580, 900, 670},
        {"narrower than the strip", DisplayInfo{"A", 1.0, {0, 0}, {640, 480}}, 0, 260, 30},
        {"no primary display", std::nullopt, -1, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeWindowOps ops;
        for (const char* label : {"strip", "hotspot", "panel", "main"}) {
            // The fake knows only the windows named here. `main` is among them to show that it is
            // left where it is.
            ops.windows[label];
        }
        ops.primary = c.primary;
        startupPlacement(ops);
        const auto expect = [&](const std::string& label, double x) {
            std::vector<std::string> moves;
            for (const auto& call : ops.callsOn(label)) {
                // True when the call starts with this text; other calls on the same window are of
                // no interest here.
                if (call.rfind("logical move", 0) == 0) {
                    moves.push_back(call);
                }
            }
            if (x < 0) {
                EXPECT_TRUE(moves.empty()) << label;
            } else {
                // One move and no more, in logical units, with y at 0, the top edge of the
                // display.
                EXPECT_EQ(moves,
                          (std::vector<std::string>{"logical move " + FakeWindowOps::number(x) + ",0"}))
                    << label;
            }
        };
        expect("strip", c.strip);
        expect("hotspot", c.hotspot);
        expect("panel", c.panel);
        EXPECT_TRUE(ops.callsOn("main").empty());
        EXPECT_TRUE(ops.at("strip").ignoreCursor) << "the strip is click-through in every case";
        // Click-through comes last, after the moves, and also when there was no display to place
        // the windows on.
        EXPECT_EQ(ops.calls.back(), "strip ignore mouse");
    }
}

TEST(StartupPlacement, MissingWindowsAndFailures) {
    FakeWindowOps noStrip;
    // The hotspot is there and the strip is not, so the failure comes from the strip alone and not
    // from an empty window set.
    noStrip.windows["hotspot"];
    try {
        startupPlacement(noStrip);
        FAIL() << "a window set without the strip is fatal";
    } catch (const FatalConfigError& e) {
        EXPECT_STREQ(e.what(), "strip window");
    }

    FakeWindowOps ops;
    ops.windows["strip"];
    ops.displaysFail = true;
    // Not knowing the displays costs only the placement: the error must not come out, and the
    // strip must still let the mouse through.
    EXPECT_NO_THROW(startupPlacement(ops));
    EXPECT_EQ(ops.calls, (std::vector<std::string>{"strip ignore mouse"}));
}

// The panel has no window here and is passed over without an error. `main` is on top as well but
// isn't an overlay, so no call may touch it.
TEST(ReassertTopmost, TurnsEachOverlayOffAndOnInOrder) {
    FakeWindowOps ops;
    for (const char* label : {"strip", "hotspot", "alert", "main"}) {
        ops.windows[label].onTop = true;
    }
    reassertTopmost(ops);
    // Turning a window off and on again raises it, so the order decides which lies highest: each
    // overlay is finished before the next begins, and the alert, raised last, ends above the strip
    // and the hotspot.
    EXPECT_EQ(ops.calls, (std::vector<std::string>{"strip top off", "strip top on", "hotspot top off",
                                                   "hotspot top on", "alert top off", "alert top on"}));

    // Where they lie on top in order already, nothing is asked of them.
    ops.calls.clear();
    ops.overlaysOnTop = true;
    reassertTopmost(ops);
    EXPECT_TRUE(ops.calls.empty());
}
