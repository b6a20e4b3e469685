// What the whole-program tests read off the virtual display: a window's place as the X server
// shows it, and the colour of a pixel.
#pragma once

#include "support/virtual_display.h"

#include <QColor>
#include <QRect>
#include <QRegularExpression>
#include <QStringList>

#include <optional>

namespace chronar::test {

// A top-level window's place, when the X server shows it (mapped and viewable). `which` selects it
// as xwininfo does: {"-name", title} or {"-id", id}.
inline std::optional<QRect> viewableWindow(const VirtualDisplay& display, const QStringList& which) {
    const auto info = display.run("xwininfo", which);
    if (!info) {
        return std::nullopt;
    }
    const QString text = QString::fromUtf8(*info);
    if (!text.contains("Map State: IsViewable")) {
        return std::nullopt;
    }
    const auto number = [&](const char* field) {
        const QRegularExpression re(QString(field) + R"(:\s+(-?\d+))");
        return re.match(text).captured(1).toInt();
    };
    return QRect(number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"),
                 number("Height"));
}

// A pixel of the danger red (the alert frame, a paused button), whatever the theme's shade.
inline bool reddish(QRgb pixel) {
    return qRed(pixel) > 150 && qGreen(pixel) < 120 && qBlue(pixel) < 120;
}

} // namespace chronar::test
