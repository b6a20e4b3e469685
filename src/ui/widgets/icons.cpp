/*
 * Turns named SVG resources into coloured pixmaps and draws them. paintIcon() asks iconPixmap()
 * for the pixmap, which in turn takes the parsed drawing from renderer(). Both steps keep their
 * results in static caches, so repeated paints neither parse nor render again.
 */
#include "ui/widgets/icons.h"

#include <QFile>
#include <QHash>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>
#include <memory>

// The icon resources live in this static library; make sure they are linked and registered.
static void initIconResources() {
    // Q_INIT_RESOURCE has to be used outside any namespace, which is why this function stands
    // above chronar.
    Q_INIT_RESOURCE(icons);
}

namespace chronar {

namespace {

QSvgRenderer* renderer(const QString& name) {
    static QHash<QString, std::shared_ptr<QSvgRenderer>> renderers;
    if (auto it = renderers.constFind(name); it != renderers.constEnd()) {
        return it->get();
    }
    // Registration runs once, before the first resource path is opened.
    static const bool registered = [] {
        initIconResources();
        return true;
    }();
    (void)registered;
    std::shared_ptr<QSvgRenderer> svg;
    if (iconNames().contains(name)) {
        auto loaded = std::make_shared<QSvgRenderer>(QStringLiteral(":/icons/%1.svg").arg(name));
        if (loaded->isValid()) {
            svg = loaded;
        }
    }
    // A null is stored for unknown or invalid drawings too, so a failed name is not tried again.
    // Entries are not removed, so the raw pointers handed out stay valid.
    renderers.insert(name, svg);
    return svg.get();
}

} // namespace

const QStringList& iconNames() {
    static const QStringList names = {"external-link", "calendar", "bin",     "pin",       "pin-filled",
                                      "refresh",       "gear",     "link",    "document",  "sign-out",
                                      "power",         "person",   "warning", "magnifier", "check",
                                      "play",          "pause",    "arrow"};
    return names;
}

bool hasIcon(const QString& name) {
    return renderer(name) != nullptr;
}

QPixmap iconPixmap(const QString& name, int size, const QColor& color, qreal devicePixelRatio) {
    QSvgRenderer* svg = renderer(name);
    if (!svg || size <= 0) {
        return {};
    }
    static QHash<QString, QPixmap> cache;
    const QString key =
        QStringLiteral("%1/%2/%3/%4").arg(name).arg(size).arg(color.rgba()).arg(devicePixelRatio);
    if (auto it = cache.constFind(key); it != cache.constEnd()) {
        return *it;
    }
    // Rounded up to whole device pixels: size 13 at a ratio of 1.5 gives 19.5, so 20.
    const int device = static_cast<int>(std::ceil(size * devicePixelRatio));
    QImage image(device, device, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        svg->render(&p, QRectF(0, 0, device, device));
        // The drawings are black; keep their shape and take the colour.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(image.rect(), color);
    }
    // Set only after painting, because the painter above works in device pixels.
    image.setDevicePixelRatio(devicePixelRatio);
    QPixmap pixmap = QPixmap::fromImage(image);
    if (cache.size() > 256) {
        cache.clear();
    }
    cache.insert(key, pixmap);
    return pixmap;
}

void paintIcon(QPainter& painter, const QRectF& rect, const QString& name, int size, const QColor& color) {
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QPixmap pixmap = iconPixmap(name, size, color, dpr);
    if (pixmap.isNull()) {
        return;
    }
    const QPointF topLeft(rect.center().x() - size / 2.0, rect.center().y() - size / 2.0);
    // Rounding keeps the pixmap off half pixels: a 13 px icon in a 32 px high rectangle starts at
    // 9.5 and is moved to 10.
    painter.drawPixmap(QPointF(std::round(topLeft.x()), std::round(topLeft.y())), pixmap);
}

} // namespace chronar
