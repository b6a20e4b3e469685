/*
 * Starts a complete shell on a temporary directory and lets its start hooks create the windows and
 * the pages. Each page is then matched by label to a shell window, which must host that page's
 * view. The event loop finally runs until a quit command ends it, and by then the views must be
 * destroyed.
 */
#include "shell/app.h"
#include "shell/windows.h"
#include "support/qt_wait.h"
#include "ui/page_set.h"

#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace chronar;
namespace fs = std::filesystem;

// Every window shows its page's view; the page still reaches the view, and the page gets the shell's
// window operations and start-at-login facility.
TEST(WindowHosting, EachWindowHostsItsPagesView) {
    // Declared before the shell, so the directory is removed only after the shell that uses its
    // data and logs paths is gone.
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
    // A QPointer turns null when its widget is destroyed, so the views can still be checked after
    // the loop ends.
    std::vector<QPointer<QWidget>> views;
    for (Page* page : pages) {
        SCOPED_TRACE(*page->win());
        ShellWindow* window = shell.shellWindows()->window(*page->win());
        ASSERT_NE(window, nullptr);
        ASSERT_NE(page->view(), nullptr);
        EXPECT_EQ(window->hostedView(), page->view());
        EXPECT_EQ(page->view()->window(), window);
        EXPECT_EQ(page->view()->objectName().toStdString(), page->viewName());
        EXPECT_EQ(page->windows(), shell.windowOps());
        EXPECT_EQ(page->autostart(), shell.autostart());
        views.emplace_back(page->view());
    }

    QObject guard;
    QTimer::singleShot(0, &guard, [&] { test::await(shell.commands().invoke("quit_app")); });
    // If the quit command never ends the loop, this exits with 3 after three seconds, so the test
    // fails instead of hanging.
    QTimer::singleShot(3000, &guard, [] { QCoreApplication::exit(3); });
    EXPECT_EQ(shell.exec(), 0);
    for (const auto& view : views) {
        EXPECT_TRUE(view.isNull()) << "the views go with their windows, before the pages";
    }
}
