#include "ui/views.h"

#include "ui/dialogs/dialog_windows.h"
#include "ui/main/main_view.h"
#include "ui/overlay/alert_view.h"
#include "ui/panel/desk_view.h"
#include "ui/panel/hotspot_view.h"
#include "ui/panel/panel_view.h"
#include "ui/strip/strip_view.h"
#include "ui/view_context.h"

namespace chronar {

void registerViews() {
    registerView("strip", makeStripView);
    registerView("alert", makeAlertView);
    registerView("hotspot", makeHotspotView);
    registerView("panel", makePanelView);
    registerView("preview", makeDeskView);
    registerView("send", makeSendView);
    registerView("finish", makeFinishView);
    registerView("main", makeMainView);
}

} // namespace chronar
