// The program's tray icon in real tray hosts. Under X11 with trayer (an XEmbed system tray) the
// stopwatch sits inside the tray, also when the tray comes up after the program, and a click on it
// opens the menu, whose items are clicked with the pointer. Where a StatusNotifierItem watcher is
// on the session bus (KDE Plasma's panel), Qt registers an item with it instead; that item is read
// and worked through its own D-Bus objects, as the panel would.
#include "ledger/ledger_json.h"
#include "ledger/persistence.h"
#include "shell/local_store.h"
#include "support/chronar_process.h"
#include "support/private_bus.h"
#include "support/qt_wait.h"
#include "support/requests.h"
#include "support/screen_checks.h"
#include "support/status_notifier_watcher.h"
#include "support/virtual_display.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace chronar;

namespace {

const QString kMainTitle = QStringLiteral("^Chronar [0-9]");
const char* const kNoTrayWarning = "the desktop offers no system tray";

// The menu as the program builds it, top to bottom ("-": a separator).
const std::vector<std::string> kMenu = {"Otevřít aplikaci",
                                        "Pauza / Pokračovat",
                                        "Reset pozic oken",
                                        "Vrátit lišty navrch (always-on-top)",
                                        "Nastavení",
                                        "-",
                                        "Konec"};

LedgerState savedState(const test::ChronarProcess& chronar) {
    return parseLedgerState(test::readFile(chronar.dataDir() / "state.json"));
}

// A ledger with one request that collects time.
bool seedLedger(const test::ChronarProcess& chronar) {
    fs::create_directories(chronar.dataDir());
    LocalStore store(chronar.dataDir() / kLocalStoreFileName);
    LedgerState state;
    state.requests = {test::request("124721", "active", 600).named("Intranet", "Opravy formulářů")};
    return store.set(kStateKey, toJsonText(state));
}

void saveShot(const QImage& image, const QString& name) {
    if (const QByteArray dir = qgetenv("CHRONAR_SHOTS"); !dir.isEmpty()) {
        QDir().mkpath(QString::fromUtf8(dir));
        image.save(QString::fromUtf8(dir) + "/" + name + ".png");
    }
}

// The stopwatch's amber: strongly red and green, little blue.
bool amber(QRgb pixel) {
    return qRed(pixel) > 200 && qGreen(pixel) > 120 && qGreen(pixel) < 220 && qBlue(pixel) < 100;
}

int amberPixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            count += amber(image.pixel(x, y)) ? 1 : 0;
        }
    }
    return count;
}

// --- XEmbed: trayer -------------------------------------------------------------------------

// trayer's tray: its visible window of class "trayer".
std::optional<QString> trayWindow(const test::VirtualDisplay& display) {
    const auto ids = display.run("xdotool", {"search", "--onlyvisible", "--class", "trayer"});
    if (!ids || ids->trimmed().isEmpty()) {
        return std::nullopt;
    }
    return QString::fromUtf8(ids->trimmed()).split('\n').first();
}

// The program's window inside the tray's window tree (Qt's icon window, embedded by the tray),
// with its place on the screen when it is mapped there.
std::optional<QRect> iconInTray(const test::VirtualDisplay& display, const QString& tray) {
    const auto tree = display.run("xwininfo", {"-tree", "-id", tray});
    if (!tree) {
        return std::nullopt;
    }
    const QRegularExpression line(R"re(^\s*(0x[0-9a-f]+) .*\("chronar" )re",
                                  QRegularExpression::MultilineOption);
    const auto match = line.match(QString::fromUtf8(*tree));
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    return test::viewableWindow(display, {"-id", match.captured(1)});
}

bool mainWindowShown(const test::VirtualDisplay& display) {
    const auto ids = display.run("xdotool", {"search", "--onlyvisible", "--name", kMainTitle});
    return ids && !ids->trimmed().isEmpty();
}

void clickAt(const test::VirtualDisplay& display, QPoint at) {
    display.run("xdotool", {"mousemove", QString::number(at.x()), QString::number(at.y())});
    display.run("xdotool", {"click", "1"});
}

// The program's visible windows.
QStringList programWindows(const test::VirtualDisplay& display) {
    const auto ids = display.run("xdotool", {"search", "--onlyvisible", "--class", "chronar"});
    return ids ? QString::fromUtf8(ids->trimmed()).split('\n', Qt::SkipEmptyParts) : QStringList();
}

// The program's window that shows up after the list `before` was taken.
std::optional<QRect> windowAfter(const test::VirtualDisplay& display, const QStringList& before) {
    std::optional<QRect> shown;
    test::waitUntil(
        [&] {
            for (const QString& id : programWindows(display)) {
                if (!before.contains(id) && (shown = test::viewableWindow(display, {"-id", id}))) {
                    return true;
                }
            }
            return false;
        },
        5000);
    return shown;
}

// A click on the tray icon opens the menu.
std::optional<QRect> openMenu(const test::VirtualDisplay& display, const QRect& icon) {
    const QStringList before = programWindows(display);
    clickAt(display, icon.center());
    return windowAfter(display, before);
}

// The rows of text in a picture of the menu, top to bottom, as the middle of each: bands of rows
// with dark ink between its side margins (the separator's light line is no ink).
std::vector<int> textRows(const QImage& menu) {
    std::vector<int> rows;
    int first = -1;
    int last = -1;
    for (int y = 0; y <= menu.height(); ++y) {
        bool ink = false;
        for (int x = 4; y < menu.height() && x < menu.width() - 4 && !ink; ++x) {
            ink = qGray(menu.pixel(x, y)) < 110;
        }
        if (ink) {
            first = first < 0 ? y : first;
            last = y;
        } else if (first >= 0 && y - last > 2) {
            rows.push_back((first + last) / 2);
            first = -1;
        }
    }
    return rows;
}

// The menu's item of that text, as the picture of the open menu shows it: the n-th row of text.
std::optional<QPoint> itemOnScreen(const test::VirtualDisplay& display, const QRect& menu,
                                   const std::string& item) {
    std::vector<std::string> items;
    std::copy_if(kMenu.begin(), kMenu.end(), std::back_inserter(items),
                 [](const std::string& i) { return i != "-"; });
    std::vector<int> rows;
    // The menu is drawn soon after it is mapped.
    test::waitUntil([&] { return (rows = textRows(display.screenshot().copy(menu))).size() == items.size(); },
                    3000);
    const auto at = std::find(items.begin(), items.end(), item);
    if (rows.size() != items.size() || at == items.end()) {
        return std::nullopt;
    }
    return QPoint(menu.center().x(), menu.top() + rows[at - items.begin()]);
}

// Opens the menu from the tray icon and clicks the item.
bool chooseFromTray(const test::VirtualDisplay& display, const QRect& icon, const std::string& item) {
    const std::optional<QRect> menu = openMenu(display, icon);
    if (!menu) {
        return false;
    }
    const std::optional<QPoint> at = itemOnScreen(display, *menu, item);
    if (!at) {
        return false;
    }
    clickAt(display, *at);
    return true;
}

// --- StatusNotifierItem --------------------------------------------------------------------

struct Pixmap {
    int width = 0;
    int height = 0;
    QByteArray argb; // ARGB32 in network byte order, as the protocol sends it
};

// An a(iiay) of the protocol, read where the argument stands.
std::vector<Pixmap> readPixmaps(const QDBusArgument& argument) {
    std::vector<Pixmap> pixmaps;
    argument.beginArray();
    while (!argument.atEnd()) {
        Pixmap p;
        argument.beginStructure();
        argument >> p.width >> p.height >> p.argb;
        argument.endStructure();
        pixmaps.push_back(p);
    }
    argument.endArray();
    return pixmaps;
}

QImage imageOf(const Pixmap& p) {
    QImage image(p.width, p.height, QImage::Format_ARGB32);
    const auto* bytes = reinterpret_cast<const uchar*>(p.argb.constData());
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const uchar* b = bytes + 4 * (y * p.width + x);
            image.setPixel(x, y, qRgba(b[1], b[2], b[3], b[0]));
        }
    }
    return image;
}

struct MenuEntry {
    int id = 0;
    std::string label; // "-" for a separator
};

// The top level of a com.canonical.dbusmenu layout: (ia{sv}av).
std::vector<MenuEntry> menuEntriesOf(const QDBusArgument& layout) {
    std::vector<MenuEntry> entries;
    int rootId = 0;
    QVariantMap rootProperties;
    layout.beginStructure();
    layout >> rootId >> rootProperties;
    layout.beginArray();
    while (!layout.atEnd()) {
        QDBusVariant child;
        layout >> child;
        const QDBusArgument item = child.variant().value<QDBusArgument>();
        MenuEntry entry;
        QVariantMap properties;
        item.beginStructure();
        item >> entry.id >> properties;
        item.endStructure();
        entry.label = properties.value("type").toString() == "separator"
                          ? "-"
                          : properties.value("label").toString().toStdString();
        entries.push_back(entry);
    }
    layout.endArray();
    layout.endStructure();
    return entries;
}

} // namespace

// trayer, an XEmbed tray, comes up after the program (the warning is logged), takes the icon
// in, and shows the stopwatch; the menu opens on a click and its items act: the main window
// shows, the ledger pauses, the program quits. Started again with the tray there, the program
// finds it at once.
TEST(TrayHosts, TheIconSitsInAnXEmbedTrayAndItsMenuActs) {
    test::VirtualDisplay display;
    ASSERT_TRUE(display.ready()) << display.error();
    // No session bus, and so no StatusNotifierItem watcher: Qt takes the XEmbed tray.
    test::ChronarProcess chronar;
    chronar.useDisplay(display.name());
    ASSERT_TRUE(seedLedger(chronar));
    ASSERT_TRUE(chronar.start()) << chronar.log();
    EXPECT_NE(chronar.log().find(kNoTrayWarning), std::string::npos) << "no tray yet:\n" << chronar.log();

    // At the bottom right, away from the strip: a panel of its own, as a dock.
    ASSERT_TRUE(display.startClient("trayer", {"--edge", "bottom", "--align", "right", "--widthtype", "pixel",
                                               "--width", "160", "--height", "32", "--SetDockType", "true"}));
    std::optional<QString> tray;
    ASSERT_TRUE(test::waitUntil([&] { return (tray = trayWindow(display)).has_value(); }, 10000))
        << "trayer shows no tray";
    const std::optional<QRect> trayArea = test::viewableWindow(display, {"-id", *tray});
    ASSERT_TRUE(trayArea.has_value());
    std::optional<QRect> icon;
    ASSERT_TRUE(test::waitUntil([&] { return (icon = iconInTray(display, *tray)).has_value(); }, 10000))
        << "the icon never went into the tray:\n"
        << display.run("xwininfo", {"-tree", "-id", *tray}).value_or("").toStdString();
    EXPECT_TRUE(trayArea->contains(*icon)) << "the icon lies inside the tray";
    EXPECT_GE(icon->width(), 16);
    EXPECT_GE(icon->height(), 16);

    // The stopwatch is drawn there: amber inside the icon, none in the rest of the tray.
    QImage screen;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            screen = display.screenshot();
            return amberPixels(screen.copy(*icon)) > icon->width() * icon->height() / 10;
        },
        5000))
        << "no stopwatch in the tray (" << amberPixels(screen.copy(*icon)) << " amber pixels)";
    QImage trayShot = screen.copy(*trayArea);
    saveShot(trayShot, "tray-xembed");
    saveShot(screen.copy(icon->adjusted(-8, -8, 8, 8)).scaled(icon->size() * 6), "tray-xembed-icon");
    EXPECT_EQ(amberPixels(trayShot), amberPixels(screen.copy(*icon))) << "amber only where the icon is";

    // The menu's items by pointer: the main window shows.
    ASSERT_FALSE(mainWindowShown(display));
    ASSERT_TRUE(chooseFromTray(display, *icon, "Otevřít aplikaci"));
    EXPECT_TRUE(test::waitUntil([&] { return mainWindowShown(display); }, 10000))
        << "the main window did not show";
    saveShot(display.screenshot(), "tray-xembed-after-open");

    // "Pauza / Pokračovat" pauses the ledger, which is saved paused.
    ASSERT_FALSE(savedState(chronar).paused);
    ASSERT_TRUE(chooseFromTray(display, *icon, "Pauza / Pokračovat"));
    EXPECT_TRUE(test::waitUntil([&] { return savedState(chronar).paused; }, 5000)) << "not paused";

    // The menu once more, in a picture with the tray, then "Konec" ends the program with 0.
    const std::optional<QRect> menu = openMenu(display, *icon);
    ASSERT_TRUE(menu.has_value()) << "no menu on a click on the icon";
    const std::optional<QPoint> quit = itemOnScreen(display, *menu, "Konec");
    ASSERT_TRUE(quit.has_value()) << "the menu shows " << textRows(display.screenshot().copy(*menu)).size()
                                  << " rows of text";
    saveShot(display.screenshot().copy(menu->united(*trayArea).adjusted(-20, -20, 0, 0)), "tray-xembed-menu");
    clickAt(display, *quit);
    ASSERT_TRUE(test::waitUntil([&] { return !chronar.running(); }, 5000)) << "still running after Konec";
    EXPECT_EQ(chronar.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(chronar.process().exitCode(), 0);
    EXPECT_NE(chronar.log().find("quit from the tray"), std::string::npos) << chronar.log();

    // Started with the tray there: no warning, and the icon is in the tray again.
    ASSERT_TRUE(chronar.start()) << chronar.log();
    ASSERT_TRUE(test::waitUntil([&] { return (icon = iconInTray(display, *tray)).has_value(); }, 10000));
    const std::string secondRun = chronar.log().substr(chronar.log().rfind("starting"));
    EXPECT_EQ(secondRun.find(kNoTrayWarning), std::string::npos) << secondRun;
    EXPECT_TRUE(chronar.stop());
}

// With a StatusNotifierItem watcher and host on the session bus, the program's icon is an item
// registered by the program's own connection; its properties carry the stopwatch and the tooltip,
// its menu (com.canonical.dbusmenu) has the tray menu's items, and clicking them through the
// protocol acts like the XEmbed menu's.
TEST(TrayHosts, TheIconRegistersWithAStatusNotifierWatcherAndItsMenuActs) {
    test::VirtualDisplay display;
    ASSERT_TRUE(display.ready()) << display.error();
    QTemporaryDir busHome;
    test::PrivateBus bus(test::PrivateBus::environmentIn(busHome.path()));
    ASSERT_TRUE(bus.ok()) << bus.error();
    test::StatusNotifierWatcher watcher(bus.control());
    ASSERT_TRUE(watcher.ok());

    test::ChronarProcess chronar;
    chronar.useDisplay(display.name());
    chronar.useSessionBus(bus.address());
    ASSERT_TRUE(seedLedger(chronar));
    ASSERT_TRUE(chronar.start()) << chronar.log();

    ASSERT_TRUE(test::waitUntil([&] { return !watcher.registrations().empty(); }, 10000))
        << "no item registered with the watcher\n"
        << chronar.log();
    ASSERT_EQ(watcher.registrations().size(), 1u);
    const QString item = watcher.registrations().front().item;
    const QString sender = watcher.registrations().front().sender;
    EXPECT_EQ(bus.control().interface()->serviceOwner(item).value(), sender)
        << "the item is the program's own";
    EXPECT_EQ(bus.control().interface()->servicePid(sender).value(),
              static_cast<uint>(chronar.process().processId()));
    EXPECT_EQ(chronar.log().find(kNoTrayWarning), std::string::npos) << chronar.log();

    // The item as the host reads it.
    const QDBusMessage all = bus.call(item, "/StatusNotifierItem", "org.freedesktop.DBus.Properties",
                                      "GetAll", {QStringLiteral("org.kde.StatusNotifierItem")});
    ASSERT_EQ(all.type(), QDBusMessage::ReplyMessage) << all.errorMessage().toStdString();
    const QVariantMap properties = qdbus_cast<QVariantMap>(all.arguments().constFirst());
    EXPECT_EQ(properties.value("Status").toString(), "Active");
    EXPECT_EQ(properties.value("Category").toString(), "ApplicationStatus");
    {
        const QDBusArgument toolTip = properties.value("ToolTip").value<QDBusArgument>();
        QString iconName;
        QString title;
        QString text;
        toolTip.beginStructure();
        toolTip >> iconName;
        readPixmaps(toolTip);
        toolTip >> title >> text;
        toolTip.endStructure();
        EXPECT_EQ(title, "Chronar");
    }
    const std::vector<Pixmap> pixmaps = readPixmaps(properties.value("IconPixmap").value<QDBusArgument>());
    const auto large =
        std::find_if(pixmaps.begin(), pixmaps.end(), [](const Pixmap& p) { return p.width == 64; });
    ASSERT_NE(large, pixmaps.end()) << pixmaps.size() << " pixmaps, none 64 px wide";
    ASSERT_EQ(large->height, 64);
    ASSERT_EQ(large->argb.size(), 64 * 64 * 4);
    const QImage image = imageOf(*large);
    saveShot(image.scaled(256, 256), "tray-status-notifier-icon");
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << "transparent around the stopwatch";
    EXPECT_TRUE(amber(image.pixel(32, 59))) << "amber at the bottom of the face";
    EXPECT_GT(amberPixels(image), 64 * 64 / 10);

    // Its menu, and its items clicked through the protocol.
    const QString menuPath = properties.value("Menu").value<QDBusObjectPath>().path();
    ASSERT_FALSE(menuPath.isEmpty());
    const QString dbusmenu = QStringLiteral("com.canonical.dbusmenu");
    const QDBusMessage layout = bus.call(item, menuPath, dbusmenu, "GetLayout", {0, -1, QStringList()});
    ASSERT_EQ(layout.type(), QDBusMessage::ReplyMessage) << layout.errorMessage().toStdString();
    ASSERT_EQ(layout.arguments().size(), 2);
    const std::vector<MenuEntry> entries = menuEntriesOf(layout.arguments().at(1).value<QDBusArgument>());
    std::vector<std::string> labels;
    for (const MenuEntry& e : entries) {
        labels.push_back(e.label);
    }
    EXPECT_EQ(labels, kMenu);
    const auto click = [&](const std::string& label) {
        for (const MenuEntry& e : entries) {
            if (e.label == label) {
                bus.call(item, menuPath, dbusmenu, "AboutToShow", {0});
                const QDBusMessage reply =
                    bus.call(item, menuPath, dbusmenu, "Event",
                             {e.id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
                return reply.type() == QDBusMessage::ReplyMessage;
            }
        }
        return false;
    };

    // A host's left click (Activate) opens the same menu on the screen, where the pointer is.
    {
        const QStringList before = programWindows(display);
        ASSERT_EQ(bus.call(item, "/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate", {960, 540})
                      .type(),
                  QDBusMessage::ReplyMessage);
        const std::optional<QRect> menu = windowAfter(display, before);
        ASSERT_TRUE(menu.has_value()) << "no menu on Activate";
        EXPECT_TRUE(itemOnScreen(display, *menu, "Konec").has_value()) << "not the tray menu";
        display.run("xdotool", {"key", "Escape"});
        EXPECT_TRUE(test::waitUntil([&] { return programWindows(display).size() == before.size(); }, 3000))
            << "the menu stayed open";
    }

    ASSERT_FALSE(savedState(chronar).paused);
    ASSERT_TRUE(click("Pauza / Pokračovat"));
    EXPECT_TRUE(test::waitUntil([&] { return savedState(chronar).paused; }, 5000)) << "not paused";

    ASSERT_FALSE(mainWindowShown(display));
    ASSERT_TRUE(click("Otevřít aplikaci"));
    EXPECT_TRUE(test::waitUntil([&] { return mainWindowShown(display); }, 10000))
        << "the main window did not show";

    ASSERT_TRUE(click("Konec"));
    ASSERT_TRUE(test::waitUntil([&] { return !chronar.running(); }, 5000)) << "still running after Konec";
    EXPECT_EQ(chronar.process().exitCode(), 0);
    EXPECT_NE(chronar.log().find("quit from the tray"), std::string::npos) << chronar.log();
}
