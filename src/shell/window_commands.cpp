/*
 * Connects command names to window operations and answers the two work-area queries as JSON. Each
 * show or hide command is a row in a table: a name, a window label and the steps to run in order.
 * One handler serves all rows; it asks for the window set at the time of the call, so registration
 * may come before the windows exist. The queries use the screen helpers and don't need the window
 * set.
 */
#include "shell/window_commands.h"

#include "core/failure.h"
#include "shell/screens.h"

#include <QGuiApplication>
#include <QScreen>

namespace chronar {

namespace {

// Callers rely on the order x, y, width, height.
Json rectJson(const QRect& r) {
    return Json::array({r.x(), r.y(), r.width(), r.height()});
}

} // namespace

Json monitorWorkArea(QPoint physicalPoint) {
    const QScreen* screen = screenAtPhysical(physicalPoint);
    return rectJson(screen ? physicalWorkArea(screen) : QRect(0, 0, 0, 0));
}

Json primaryWorkArea() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return rectJson(screen ? physicalWorkArea(screen) : QRect(0, 0, 0, 0));
}

void registerWindowCommands(CommandSurface& commands, std::function<WindowOps*()> windowSet) {
    enum class Step { Show, Hide, TopOff, TopOn, Unminimize, Focus };
    struct ShowCommand {
        const char* name;
        const char* label;
        std::vector<Step> steps;
    };
    using enum Step;
    // Must stay static: the handlers keep references to its rows and run long after this function
    // has returned. The order of steps matters, as in the panel's off and on again, which raises
    // it above other floating windows.
    static const std::vector<ShowCommand> table = {
        // The panel comes to the front without taking the keyboard focus.
        {"show_panel", "panel", {Show, TopOff, TopOn}},
        {"show_finish", "finish", {Show, TopOn, Focus}},
        {"show_send", "send", {Show, TopOn, Focus}},
        {"show_update", "update", {Show, TopOn, Focus}},
        {"show_add", "add", {TopOff, Show, Focus}},
        {"show_settings", "settings", {Show, Unminimize, Focus}},
        {"show_main", "main", {Show, Unminimize, Focus}},
        {"hide_panel", "panel", {Hide}},
        {"hide_finish", "finish", {Hide}},
        {"hide_send", "send", {Hide}},
        {"hide_add", "add", {Hide}},
        {"hide_settings", "settings", {Hide}},
        {"hide_update", "update", {Hide}},
    };
    for (const ShowCommand& command : table) {
        commands.setSyncHandler(command.name, [windowSet, &command](const Json&) -> Json {
            WindowOps* ops = windowSet ? windowSet() : nullptr;
            const std::string label = command.label;
            // An unknown window is no error; the command answers null, just as it does after its
            // steps.
            if (!ops || !ops->exists(label)) {
                return nullptr;
            }
            WindowOps& windows = *ops;
            for (const Step step : command.steps) {
                // Each step is wrapped by itself, so when unminimizing fails the window still gets
                // the focus.
                ignoreFailure(command.name, [&] {
                    switch (step) {
                    case Show:
                        windows.show(label);
                        break;
                    case Hide:
                        windows.hide(label);
                        break;
                    case TopOff:
                        windows.setAlwaysOnTop(label, false);
                        break;
                    case TopOn:
                        windows.setAlwaysOnTop(label, true);
                        break;
                    case Unminimize:
                        windows.unminimize(label);
                        break;
                    case Focus:
                        windows.setFocus(label);
                        break;
                    }
                });
            }
            return nullptr;
        });
    }
    commands.setSyncHandler("monitor_work_area", [](const Json& args) -> Json {
        // Both keys are required: at() throws when one is absent.
        return monitorWorkArea({args.at("x").get<int>(), args.at("y").get<int>()});
    });
    commands.setSyncHandler("primary_work_area", [](const Json&) -> Json { return primaryWorkArea(); });
}

} // namespace chronar
