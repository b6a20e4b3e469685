// The send and finish windows: each shows one dialog, opened by its event ("open-send",
// "open-finish" with the request's id) with a fresh dialog each time; the day calendar a dialog
// asks for takes the dialog's place and gives it back unchanged.
#pragma once

#include "ui/view_context.h"

#include <QWidget>

#include <memory>

namespace chronar {

std::unique_ptr<QWidget> makeSendView(ViewContext& context);
std::unique_ptr<QWidget> makeFinishView(ViewContext& context);

} // namespace chronar
