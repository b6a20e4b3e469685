// Steps the whole-program tests take on the virtual display: finding a window of the program,
// saving a picture of it, opening the panel over the strip.
#pragma once

#include "support/qt_wait.h"
#include "support/virtual_display.h"

#include <QDir>
#include <QImage>
#include <QRegularExpression>

#include <functional>
#include <optional>

namespace chronar::test {

// The on-screen geometry of a visible top-level window whose title matches `title` (a regular
// expression, as xdotool takes it).
inline std::optional<QRect> visibleWindow(const VirtualDisplay& display, const QString& title) {
    const auto ids = display.run("xdotool", {"search", "--onlyvisible", "--name", title});
    if (!ids || ids->trimmed().isEmpty()) {
        return std::nullopt;
    }
    const QString id = QString::fromUtf8(ids->trimmed()).split('\n').first();
    const auto info = display.run("xwininfo", {"-id", id});
    if (!info) {
        return std::nullopt;
    }
    const QString text = QString::fromUtf8(*info);
    const auto number = [&](const char* field) {
        return QRegularExpression(QString(field) + R"(:\s+(-?\d+))").match(text).captured(1).toInt();
    };
    return QRect(number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"),
                 number("Height"));
}

// Waits for the window to be shown where `where` says; the last place seen goes to `seen`.
inline bool windowWhere(const VirtualDisplay& display, const QString& title, std::optional<QRect>& seen,
                        const std::function<bool(const QRect&)>& where) {
    return waitUntil(
        [&] {
            seen = visibleWindow(display, title);
            return seen && where(*seen);
        },
        10000);
}

// The X window id of that window, for xdotool.
inline QString windowId(const VirtualDisplay& display, const QString& title) {
    const auto ids = display.run("xdotool", {"search", "--onlyvisible", "--name", title});
    return ids ? QString::fromUtf8(ids->trimmed()).split('\n').first() : QString();
}

// Saves the area of the screen as <name>.png in $CHRONAR_SHOTS, when that is set.
inline void saveShot(const VirtualDisplay& display, const QRect& area, const QString& name) {
    if (const QByteArray dir = qgetenv("CHRONAR_SHOTS"); !dir.isEmpty()) {
        QDir().mkpath(QString::fromUtf8(dir));
        display.screenshot().copy(area).save(QString::fromUtf8(dir) + "/" + name + ".png");
    }
}

// The pointer goes to the hotspot over the strip and the panel comes up.
inline bool openPanel(const VirtualDisplay& display) {
    std::optional<QRect> hotspot;
    if (!waitUntil([&] { return (hotspot = visibleWindow(display, "hotspot")).has_value(); }, 10000)) {
        return false;
    }
    display.run("xdotool", {"mousemove", "960", "700"});
    display.run("xdotool", {"mousemove", QString::number(hotspot->center().x()),
                            QString::number(hotspot->center().y())});
    return waitUntil([&] { return visibleWindow(display, "panel").has_value(); }, 10000);
}

// The pointer leaves the strip, as it would on its way to another window.
inline void pointerAway(const VirtualDisplay& display) {
    display.run("xdotool", {"mousemove", "960", "1000"});
}

} // namespace chronar::test
