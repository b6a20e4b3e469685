// The add window's view: closed until "open-add", then a fresh add-request dialog that fills the
// window on every opening. Closing ("✕", Escape, the window's close request, a successful lookup)
// hides the window and stops a sign-in that still waits for the browser.
#pragma once

#include "ui/view_context.h"

#include <QWidget>

#include <functional>
#include <memory>

namespace chronar {

std::unique_ptr<QWidget> makeAddView(ViewContext& context);

// The dialog inside a page (the preview desk): over `view`, on a backdrop; a later call replaces
// an open one by a fresh dialog.
void openAddInPage(QWidget* view, Page& page, ServerServices* server);

} // namespace chronar
