// The tray icon and its menu: the program's permanent handle (open, pause, put the overlays back,
// settings, quit).
#pragma once

#include "shell/event_bus.h"
#include "shell/window_ops.h"

#include <QIcon>

#include <memory>
#include <string>
#include <vector>

class QMenu;
class QSystemTrayIcon;

namespace chronar {

struct TrayItem {
    std::string id; // empty: a separator
    std::string text;
};

// The menu, top to bottom.
const std::vector<TrayItem>& trayMenuItems();

// The amber stopwatch, 64 × 64 and 128 × 128 for HiDPI.
QIcon trayIcon();

// What a chosen item does; an unknown id does nothing. `windows` may be null (no window set).
void handleTrayItem(const std::string& id, WindowOps* windows, EventBus& bus);

class Tray {
public:
    // Throws std::runtime_error when the icon's image or the menu can't be made. Where the desktop
    // offers no tray the icon is still made (it appears if a tray turns up later) and a warning
    // is logged.
    Tray(WindowOps* windows, EventBus& bus);
    ~Tray();
    Tray(const Tray&) = delete;
    Tray& operator=(const Tray&) = delete;

    QSystemTrayIcon& icon() { return *icon_; }
    QMenu& menu() { return *menu_; }

private:
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QSystemTrayIcon> icon_;
};

} // namespace chronar
