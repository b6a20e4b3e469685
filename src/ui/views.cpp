#include "ui/views.h"

#include "ui/overlay/alert_view.h"
#include "ui/page.h"
#include "ui/strip/strip_view.h"
#include "ui/widgets/theme_apply.h"

namespace chronar {

void registerViews() {
    registerThemeApplier(applyPageTheme);
    registerView("strip", makeStripView);
    registerView("alert", makeAlertView);
}

} // namespace chronar
