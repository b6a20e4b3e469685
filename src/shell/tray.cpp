#include "shell/tray.h"

#include "core/failure.h"

#include "core/log.h"
#include "shell/services.h"

#include <QAction>
#include <QCursor>
#include <QImageReader>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>

#include <stdexcept>

// The icon lives in a static library, whose resources the linker would drop unless asked for.
static void initTrayResources() {
    Q_INIT_RESOURCE(tray);
}

namespace chronar {

namespace {

// Each window step of an item ignores its own failure.
void openWindow(const std::string& id, WindowOps* windows, const std::string& label) {
    if (!windows || !windows->exists(label)) {
        return;
    }
    ignoreFailure(id, [&] { windows->show(label); });
    ignoreFailure(id, [&] { windows->unminimize(label); });
    ignoreFailure(id, [&] { windows->setFocus(label); });
}

} // namespace

const std::vector<TrayItem>& trayMenuItems() {
    static const std::vector<TrayItem> items = {
        {"open", "Otevřít aplikaci"},
        {"toggle_pause", "Pauza / Pokračovat"},
        {"reset_positions", "Reset pozic oken"},
        {"reassert_topmost", "Vrátit lišty navrch (always-on-top)"},
        {"settings", "Nastavení"},
        {"", ""},
        {"quit", "Konec"},
    };
    return items;
}

QIcon trayIcon() {
    initTrayResources();
    // Read as PNG by name: a file of unknown kind would be offered to every image plugin first,
    // loading them all (and their libraries) at start-up.
    QIcon icon;
    for (const QString& file :
         {QStringLiteral(":/tray/stopwatch-64.png"), QStringLiteral(":/tray/stopwatch-128.png")}) {
        QImageReader reader(file, "png");
        reader.setAutoDetectImageFormat(false);
        if (const QImage image = reader.read(); !image.isNull()) {
            icon.addPixmap(QPixmap::fromImage(image));
        }
    }
    return icon;
}

void handleTrayItem(const std::string& id, WindowOps* windows, EventBus& bus) {
    if (id == "open") {
        openWindow(id, windows, "main");
    } else if (id == "toggle_pause") {
        bus.emit(events::kAction, Json{{"name", "togglePause"}, {"args", Json::object()}});
    } else if (id == "reset_positions") {
        bus.emit(events::kResetPositions);
    } else if (id == "reassert_topmost") {
        if (windows) {
            reassertTopmost(*windows);
        }
    } else if (id == "settings") {
        openWindow(id, windows, "settings");
    } else if (id == "quit") {
        log::shell.info("quit from the tray");
        requestQuit();
    }
}

Tray::Tray(WindowOps* windows, EventBus& bus) : menu_(std::make_unique<QMenu>()) {
    const QIcon image = trayIcon();
    if (image.isNull() || image.availableSizes().isEmpty()) {
        throw std::runtime_error("tray icon image");
    }
    for (const TrayItem& item : trayMenuItems()) {
        if (item.id.empty()) {
            menu_->addSeparator();
            continue;
        }
        QAction* action = menu_->addAction(QString::fromStdString(item.text));
        if (!action) {
            throw std::runtime_error("tray menu item " + item.id);
        }
        action->setObjectName(QString::fromStdString(item.id));
        QObject::connect(action, &QAction::triggered, action,
                         [id = item.id, windows, &bus] { handleTrayItem(id, windows, bus); });
    }

    icon_ = std::make_unique<QSystemTrayIcon>(image);
    icon_->setToolTip(QStringLiteral("Chronar"));
    icon_->setContextMenu(menu_.get());
#ifndef Q_OS_MACOS
    // A click on the icon opens the menu, as it does in menu bars; Linux trays would only report it.
    QObject::connect(icon_.get(), &QSystemTrayIcon::activated, menu_.get(),
                     [menu = menu_.get()](QSystemTrayIcon::ActivationReason reason) {
                         if (reason == QSystemTrayIcon::Trigger) {
                             menu->popup(QCursor::pos());
                         }
                     });
#endif
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        log::shell.warn("the desktop offers no system tray; running without a tray icon");
    }
    icon_->show();
}

Tray::~Tray() {
    // The icon goes before the menu it shows.
    icon_.reset();
    menu_.reset();
}

} // namespace chronar
