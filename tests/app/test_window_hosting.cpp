#include "app/page_set.h"
#include "shell/app.h"
#include "shell/window_set.h"
#include "support/qt_wait.h"
#include "ui/views.h"
#include "ui/widgets/theme_apply.h"

#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <set>

using namespace chronar;
namespace fs = std::filesystem;

// Each window with a registered view shows it, dressed in its page's theme: the overlays at once,
// the dialogs and the main window shortly after the event loop starts. The views go with their windows,
// before the pages.
TEST(WindowHosting, EachWindowHostsItsPagesView) {
    registerViews();
    QTemporaryDir tmp;
    const fs::path root = tmp.path().toStdString();
    Shell shell({Config::fromLookup([](const char*) { return std::nullopt; }),
                 [root] { return root / "data"; }, [root] { return root / "logs"; },
                 [](const std::string&) {}, false});
    std::vector<Page*> pages;
    StartHooks hooks;
    hooks.createWindows = [](Shell& s) { s.createWindowSet(); };
    hooks.createPages = [&](Shell& s) { pages = createPageSet(s); };
    shell.start(hooks);

    ASSERT_EQ(pages.size(), shell.windows().size());
    // The overlays have their views before the event loop runs; the dialogs and the main window get
    // theirs shortly after it starts.
    for (const auto& config : shell.windows()) {
        ShellWindow* window = shell.shellWindows()->window(config.label);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->hostedView() != nullptr, config.visibleAtStart || !config.focused) << config.label;
    }
    ASSERT_TRUE(test::waitUntil([&] {
        for (const auto& config : shell.windows()) {
            if (!shell.shellWindows()->window(config.label)->hostedView()) {
                return false;
            }
        }
        return true;
    }));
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
