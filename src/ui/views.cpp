/*
 * Registers a factory under each view name, so that createView can later build the view a page
 * asks for. It has to run before the first createView, which gives no view for a name without a
 * factory. Two views are built only when their window is first shown.
 */
#include "ui/views.h"

#include "server/server_services.h"
#include "ui/dialogs/add_view.h"
#include "ui/dialogs/dialog_windows.h"
#include "ui/dialogs/update_view.h"
#include "ui/main/main_view.h"
#include "ui/main/main_window_place.h"
#include "ui/overlay/alert_view.h"
#include "ui/panel/desk_view.h"
#include "ui/panel/hotspot_view.h"
#include "ui/panel/panel_view.h"
#include "ui/settings/settings_view.h"
#include "ui/strip/strip_view.h"
#include "ui/view_context.h"

namespace chronar {

void registerViews() {
    registerView("strip", makeStripView);
    registerView("alert", makeAlertView);
    registerView("hotspot", makeHotspotView);
    registerView("panel", makePanelView);
    registerView("add", makeAddView);
    registerView("send", makeSendView);
    registerView("finish", makeFinishView);
    // The main window and the settings wait for a person to open them.
    registerView("main", makeMainView, ViewMaking::WhenShown, makeMainStandIn);
    registerView("settings", makeSettingsView, ViewMaking::WhenShown);
    registerView("update", [](ViewContext& context) { return makeUpdateView(context); });
    registerView("preview", [](ViewContext& context) -> std::unique_ptr<QWidget> {
        auto desk = std::make_unique<DeskView>(context);
        // "+" on the desk shows the add dialog inside the page.
        DeskView* view = desk.get();
        // The add action runs after this factory has returned, so it captures plain pointers by
        // value and not the context reference; the page must still live when it runs.
        Page* page = &context.page;
        ServerServices* server = context.server;
        view->setAddAction([view, page, server] { openAddInPage(view, *page, server); });
        return desk;
    });
}

} // namespace chronar
