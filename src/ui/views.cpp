#include "ui/views.h"

#include "ui/overlay/alert_view.h"
#include "ui/strip/strip_view.h"
#include "ui/view_context.h"

namespace chronar {

void registerViews() {
    registerView("strip", makeStripView);
    registerView("alert", makeAlertView);
}

} // namespace chronar
