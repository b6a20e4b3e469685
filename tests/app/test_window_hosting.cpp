#include "app/page_set.h"
#include "core/json.h"
#include "shell/app.h"
#include "shell/events.h"
#include "shell/local_store.h"
#include "shell/window_set.h"
#include "support/qt_wait.h"
#include "ui/main/main_content.h"
#include "ui/views.h"
#include "ui/widgets/theme_apply.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <set>

using namespace chronar;
namespace fs = std::filesystem;

namespace {

// The windows whose views wait until a person opens them.
bool madeWhenShown(const std::string& label) {
    return label == "main" || label == "settings";
}

// The shell started with its window set and pages (given to `pages`), with no server, under `root`.
std::unique_ptr<Shell> startedShell(const fs::path& root, std::vector<Page*>* pages = nullptr) {
    registerViews();
    auto shell = std::make_unique<Shell>(Shell::Options{
        Config::fromLookup([](const char*) { return std::nullopt; }), [root] { return root / "data"; },
        [root] { return root / "logs"; }, [](const std::string&) {}, false});
    StartHooks hooks;
    hooks.createWindows = [](Shell& s) { s.createWindowSet(); };
    hooks.createPages = [pages](Shell& s) {
        std::vector<Page*> made = createPageSet(s);
        if (pages) {
            *pages = std::move(made);
        }
    };
    shell->start(hooks);
    return shell;
}

} // namespace

// Each window with a registered view shows it, dressed in its page's theme: the overlays at once,
// the dialogs shortly after the event loop starts, the main window and the settings when they are
// first shown. The views go with their windows, before the pages.
TEST(WindowHosting, EachWindowHostsItsPagesView) {
    QTemporaryDir tmp;
    std::vector<Page*> pages;
    auto started = startedShell(tmp.path().toStdString(), &pages);
    Shell& shell = *started;

    ASSERT_EQ(pages.size(), shell.windows().size());
    // The overlays have their views before the event loop runs; the dialogs get theirs shortly after
    // it starts.
    for (const auto& config : shell.windows()) {
        ShellWindow* window = shell.shellWindows()->window(config.label);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->hostedView() != nullptr, config.visibleAtStart || !config.focused) << config.label;
    }
    ASSERT_TRUE(test::waitUntil([&] {
        for (const auto& config : shell.windows()) {
            if (!madeWhenShown(config.label) && !shell.shellWindows()->window(config.label)->hostedView()) {
                return false;
            }
        }
        return true;
    }));
    // A while later, the main window and the settings still have none: nobody opened them.
    (void)test::waitUntil([] { return false; }, 300);
    for (const char* label : {"main", "settings"}) {
        EXPECT_EQ(shell.shellWindows()->window(label)->hostedView(), nullptr) << label;
    }
    // Opened as the panel and the main window's menu open them: the view is there as the window shows.
    for (const char* command : {"show_main", "show_settings"}) {
        test::await(shell.commands().invoke(command));
    }
    for (const char* label : {"main", "settings"}) {
        ShellWindow* window = shell.shellWindows()->window(label);
        EXPECT_TRUE(window->isVisible()) << label;
        EXPECT_NE(window->hostedView(), nullptr) << label;
    }
    std::vector<QPointer<QWidget>> views;
    for (Page* page : pages) {
        SCOPED_TRACE(*page->win());
        ShellWindow* window = shell.shellWindows()->window(*page->win());
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(page->windows(), shell.windowOps());
        EXPECT_EQ(page->autostart(), shell.autostart());
        EXPECT_EQ(page->updater(), shell.updater());
        QWidget* view = window->hostedView();
        const std::string& label = *page->win();
        // Every window of the set shows its page's view.
        ASSERT_NE(view, nullptr) << label;
        EXPECT_EQ(view->objectName().toStdString(), page->viewName());
        EXPECT_EQ(&themeOf(view), &darkTheme());
        views.emplace_back(view);
    }
    ASSERT_EQ(views.size(), 10u);

    QObject guard;
    QTimer::singleShot(0, &guard, [&] { test::await(shell.commands().invoke("quit_app")); });
    QTimer::singleShot(3000, &guard, [] { QCoreApplication::exit(3); });
    EXPECT_EQ(shell.exec(), 0);
    for (const auto& view : views) {
        EXPECT_TRUE(view.isNull()) << "the views go with their windows, before the pages";
    }
}

// The tray's reset of the windows' places, before anyone opened the main window: the kept place is
// forgotten and the window shows centred at its first size, with its view.
TEST(WindowHosting, AResetBeforeTheMainWindowWasOpenedShowsItAtItsFirstPlace) {
    QTemporaryDir tmp;
    auto started = startedShell(tmp.path().toStdString());
    Shell& shell = *started;
    ASSERT_TRUE(shell.store().set(kMainGeometryKey, R"({"x":10,"y":20,"w":700,"h":500})"));
    ShellWindow* main = shell.shellWindows()->window("main");
    ASSERT_NE(main, nullptr);
    ASSERT_EQ(main->hostedView(), nullptr);

    shell.bus().emit(events::kResetPositions);
    ASSERT_TRUE(test::waitUntil([&] { return main->isVisible(); }));
    EXPECT_NE(main->hostedView(), nullptr);
    EXPECT_EQ(main->size(), QSize(kMainDefaultWidth, kMainDefaultHeight));
    const QRect display = QGuiApplication::primaryScreen()->geometry();
    EXPECT_LE((main->frameGeometry().center() - display.center()).manhattanLength(), 2);
    const StoreRead kept = shell.store().get(kMainGeometryKey);
    // Gone, or the place it shows at now (the view keeps its window's place as it moves).
    EXPECT_NE(kept.status, StoreRead::Status::Failed);
    if (kept.ok()) {
        EXPECT_EQ(Json::parse(kept.value)["w"], kMainDefaultWidth) << kept.value;
    }
    // A second reset, now with the view made, does the same once more.
    main->hide();
    main->move(0, 0);
    shell.bus().emit(events::kResetPositions);
    ASSERT_TRUE(test::waitUntil([&] { return main->isVisible(); }));
    EXPECT_LE((main->frameGeometry().center() - display.center()).manhattanLength(), 2);
}
