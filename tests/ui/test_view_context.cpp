#include "shell/logging.h"
#include "support/fake_window_ops.h"
#include "support/qt_wait.h"
#include "ui/view_context.h"
#include "ui/widgets/dialog_window_host.h"

#include <QLabel>

#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include <gtest/gtest.h>

using namespace chronar;

namespace {

DisplayInfo display(const char* name, double scale, QPoint position, QSize size) {
    return {name, scale, position, size};
}

// The window shell of a program with two displays, the second right of the primary at scale 2,
// and the show and hide commands a dialog window uses.
struct Shell {
    test::FakeWindowOps windows;
    EventBus bus;
    CommandSurface commands;

    Shell() {
        windows.displayList = {display("left", 1.0, {0, 0}, {1920, 1080}),
                               display("right", 2.0, {1920, 0}, {2560, 1440})};
        windows.primary = windows.displayList[0];
        for (const char* label : {"send", "strip"}) {
            windows.windows[label] = {};
        }
        commands.setSyncHandler("show_send", [this](const Json&) {
            windows.show("send");
            return Json();
        });
        commands.setSyncHandler("hide_send", [this](const Json&) {
            windows.hide("send");
            return Json();
        });
        commands.setSyncHandler("monitor_work_area", [](const Json&) { return Json::array({0, 0, 0, 0}); });
    }
    PageEnv env() { return PageEnv{&bus, &commands, nullptr, nullptr, &windows}; }
};

} // namespace

// A dialog window in the program: sized to its content in the physical pixels of the chosen
// display and centred on it, shown and hidden by its commands, its close request closing the view.
TEST(ViewContext, ADialogWindowIsPlacedInThePhysicalPixelsOfTheChosenDisplay) {
    Shell shell;
    Page page("send", shell.env());
    page.start();
    page.settings().update({{"preferredDisplay", "right"}});
    ViewContext context = makeViewContext(page);
    DialogHostConfig config;
    config.openEvent = "open-send";
    config.showCommand = "show_send";
    config.hideCommand = "hide_send";
    DialogWindowHost host(
        config,
        [](DialogWindowHost&, const Json&) {
            auto content = std::make_unique<QLabel>("obsah");
            content->setFixedSize(300, 200);
            return content;
        },
        context);
    host.show();

    shell.bus.emit(events::kOpenSend);
    ASSERT_TRUE(test::waitUntil([&] { return shell.windows.at("send").visible; }));
    EXPECT_TRUE(host.isOpen());
    // 300 x 200 page pixels at scale 2, centred on the display at (1920, 0) of 2560 x 1440.
    EXPECT_EQ(shell.windows.at("send").size, QSize(600, 400));
    EXPECT_EQ(shell.windows.at("send").position, QPoint(2900, 520));

    shell.windows.close("send");
    ASSERT_TRUE(test::waitUntil([&] { return !host.isOpen(); }));
    EXPECT_TRUE(test::waitUntil([&] { return !shell.windows.at("send").visible; })) << "hidden, not gone";
    EXPECT_TRUE(shell.windows.exists("send"));

    // Asked for again, it opens again.
    shell.bus.emit(events::kOpenSend);
    EXPECT_TRUE(test::waitUntil([&] { return shell.windows.at("send").visible && host.isOpen(); }));
}

// The view's window operations act on its own label, and outside the shell on nothing.
TEST(ViewContext, TheWindowIsBoundToItsLabelAndDoesNothingOutsideTheShell) {
    Shell shell;
    Page strip("strip", shell.env());
    ViewContext context = makeViewContext(strip);
    context.window.show();
    context.window.setPhysicalPosition({10, 20});
    context.window.setMask(QRegion(0, 0, 5, 5));
    EXPECT_EQ(shell.windows.callsOn("strip"),
              (std::vector<std::string>{"show", "move 10,20", "mask 1 rects"}));
    EXPECT_TRUE(shell.windows.callsOn("send").empty());
    shell.windows.compositor = false;
    EXPECT_FALSE(context.window.compositing());

    // A window that is missing: the failure stays inside.
    shell.windows.windows.erase("strip");
    EXPECT_NO_THROW(context.window.show());

    Page outside("strip", PageEnv{});
    ViewContext bare = makeViewContext(outside);
    EXPECT_EQ(bare.window.ops(), nullptr);
    EXPECT_NO_THROW(bare.window.show());
    EXPECT_TRUE(bare.window.compositing());
}

// A window label whose view does not exist gives no view and says so in the log.
TEST(ViewContext, ALabelWithoutARegisteredViewIsLoggedAsAnError) {
    auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(16);
    auto logger = std::make_shared<spdlog::logger>(kUiTarget, sink);
    spdlog::drop(kUiTarget);
    spdlog::register_logger(logger);

    registerView("strip", [](ViewContext&) { return std::make_unique<QWidget>(); });
    Page strip("strip", PageEnv{});
    ViewContext stripContext = makeViewContext(strip);
    std::unique_ptr<QWidget> view = createView(stripContext);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->objectName(), "strip");

    Page settings("settings", PageEnv{});
    ViewContext settingsContext = makeViewContext(settings);
    EXPECT_EQ(createView(settingsContext), nullptr);
    const auto lines = sink->last_formatted();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("[error]"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("window settings: no view is registered for \"settings\""), std::string::npos)
        << lines[0];
    spdlog::drop(kUiTarget);
}
