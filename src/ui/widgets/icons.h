// The program's line icons: small SVG drawings of our own (resources/icons), drawn in whatever
// colour the caller gives, normally the current text colour.
#pragma once

#include <QColor>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

namespace chronar {

// "external-link", "calendar", "bin", "pin", "refresh", "gear", "link", "document", "sign-out",
// "power", "person", "warning", "magnifier", "check", "play", "pause", "arrow".
const QStringList& iconNames();
bool hasIcon(const QString& name);

// The icon at `size` logical pixels in `color`, for a device pixel ratio; null for an unknown name.
QPixmap iconPixmap(const QString& name, int size, const QColor& color, qreal devicePixelRatio = 1.0);
// Draws the icon centred in `rect`, `size` pixels square.
void paintIcon(QPainter& painter, const QRectF& rect, const QString& name, int size, const QColor& color);

} // namespace chronar
