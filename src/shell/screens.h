// The displays as Qt's screens report them, in the physical pixels the window operations speak.
#pragma once

#include "shell/pixels.h"
#include "shell/window_ops.h"

class QScreen;

namespace chronar {

ScreenGeometry geometryOf(const QScreen* screen);
DisplayInfo displayOf(const QScreen* screen);
// The screen whose physical bounds contain the point, or null.
QScreen* screenAtPhysical(QPoint point);
// The screen's work area (bounds less panels and docks) in physical pixels.
QRect physicalWorkArea(const QScreen* screen);

} // namespace chronar
