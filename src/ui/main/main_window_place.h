// Where the main window stands, kept in the local store under kMainGeometryKey in logical pixels:
// put back when the window's view is made, kept again a moment after each move or resize, and
// forgotten by the tray's reset of the windows' places.
#pragma once

#include "ui/view_context.h"

#include <QObject>

#include <memory>

namespace chronar {

class LocalStore;

// Puts back the kept size, and the kept position when it is on a display that is still there (else
// the window is centred on its display). Without a kept place nothing changes.
void restoreWindowPlace(ViewWindow& window, LocalStore* store);
// Keeps the window's place as it is now.
void keepWindowPlace(ViewWindow& window, LocalStore* store);
// Forgets the kept place and shows the window centred on its display, at its first size.
void resetWindowPlace(ViewWindow& window, LocalStore* store);

// What answers for the main window's view until the window is first shown: the tray's reset of the
// windows' places forgets the kept place and shows the window centred, at its first size.
std::unique_ptr<QObject> makeMainStandIn(ViewContext& context);

} // namespace chronar
