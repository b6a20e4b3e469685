/*
 * Supplies the shapes that painted widgets share: boxes, shadows and focus rings. Boxes are built
 * from roundedPath(), which the fill and the border each call with their own rectangle. A shadow
 * starts as a black mask that shadowMask() blurs and caches, and paintShadow() then tints and
 * enlarges it. The painter's state is saved and restored around each of these drawings, so callers
 * keep their pen, brush and hints.
 */
#include "ui/widgets/painting.h"

#include "ui/widgets/theme_apply.h"

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <vector>

namespace chronar {

QPainterPath roundedPath(const QRectF& r, double leftRadius, double rightRadius) {
    // No corner may exceed half the shorter side, or opposite arcs would overlap: a 40 x 20
    // rectangle asked for 15 gets 10.
    const double maxR = std::min(r.width(), r.height()) / 2;
    const double lr = std::clamp(leftRadius, 0.0, maxR);
    const double rr = std::clamp(rightRadius, 0.0, maxR);
    QPainterPath path;
    path.moveTo(r.left() + lr, r.top());
    path.lineTo(r.right() - rr, r.top());
    if (rr > 0) {
        // The path runs clockwise from the top left. Qt measures angles counter-clockwise from
        // three o'clock, so each corner sweeps -90 degrees; a radius of 0 skips the arc and leaves
        // a square corner.
        path.arcTo(QRectF(r.right() - 2 * rr, r.top(), 2 * rr, 2 * rr), 90, -90);
    }
    path.lineTo(r.right(), r.bottom() - rr);
    if (rr > 0) {
        path.arcTo(QRectF(r.right() - 2 * rr, r.bottom() - 2 * rr, 2 * rr, 2 * rr), 0, -90);
    }
    path.lineTo(r.left() + lr, r.bottom());
    if (lr > 0) {
        path.arcTo(QRectF(r.left(), r.bottom() - 2 * lr, 2 * lr, 2 * lr), 270, -90);
    }
    path.lineTo(r.left(), r.top() + lr);
    if (lr > 0) {
        path.arcTo(QRectF(r.left(), r.top(), 2 * lr, 2 * lr), 180, -90);
    }
    path.closeSubpath();
    return path;
}

void paintBox(QPainter& painter, const QRectF& rect, double radius, const QColor& fill,
              const QColor& border) {
    paintBox(painter, rect, radius, radius, fill, border);
}

void paintBox(QPainter& painter, const QRectF& rect, double leftRadius, double rightRadius,
              const QColor& fill, const QColor& border) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (fill.alpha() > 0) {
        painter.fillPath(roundedPath(rect, leftRadius, rightRadius), fill);
    }
    if (border.alpha() > 0) {
        // The border lies inside the rectangle, as with CSS border-box sizing.
        const QRectF inner = rect.adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(border, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(
            roundedPath(inner, std::max(0.0, leftRadius - 0.5), std::max(0.0, rightRadius - 0.5)));
    }
    painter.restore();
}

namespace {

// One pass of a box blur over the alpha channel, along rows (horizontal) or columns.
void boxBlur(std::vector<float>& a, int w, int h, int radius, bool horizontal) {
    if (radius <= 0) {
        return;
    }
    std::vector<float> out(a.size());
    const int lines = horizontal ? h : w;
    const int len = horizontal ? w : h;
    const float scale = 1.0f / static_cast<float>(2 * radius + 1);
    for (int line = 0; line < lines; ++line) {
        auto at = [&](int i) -> float& {
            return horizontal ? a[static_cast<std::size_t>(line * w + i)]
                              : a[static_cast<std::size_t>(i * w + line)];
        };
        auto put = [&](int i) -> float& {
            return horizontal ? out[static_cast<std::size_t>(line * w + i)]
                              : out[static_cast<std::size_t>(i * w + line)];
        };
        // The window holds 2 * radius + 1 values and slides along the line, so the cost per pixel
        // does not grow with the radius. Positions beyond the ends count as 0, which lets the
        // shadow fade out at the image's edge.
        float sum = 0;
        for (int i = -radius; i <= radius; ++i) {
            sum += (i >= 0 && i < len) ? at(i) : 0.0f;
        }
        for (int i = 0; i < len; ++i) {
            // Results go to a second buffer because the sum still needs the unblurred values when
            // they leave the window.
            put(i) = sum * scale;
            const int leaving = i - radius;
            const int entering = i + radius + 1;
            sum -= (leaving >= 0 && leaving < len) ? at(leaving) : 0.0f;
            sum += (entering >= 0 && entering < len) ? at(entering) : 0.0f;
        }
    }
    a.swap(out);
}

// The blurred alpha mask of a box, made at a quarter of the size (a wide blur loses nothing) and
// kept for the next paint of the same box.
QImage shadowMask(QSize box, double radius, double blur) {
    static QHash<QString, QImage> cache;
    const QString key =
        QStringLiteral("%1x%2/%3/%4").arg(box.width()).arg(box.height()).arg(radius).arg(blur);
    if (auto it = cache.constFind(key); it != cache.constEnd()) {
        return *it;
    }
    constexpr int kScale = 4;
    // paintShadow() computes the same margin with a literal 4 and enlarges by 4.0; a change to
    // kScale or to this line must be made there too, or the shadow shifts away from its box.
    const int margin = static_cast<int>(std::ceil(blur)) + kScale;
    // A box 200 wide with blur 24 has a margin of 28, so the mask is 256 / 4 + 1 = 65 pixels wide;
    // the extra pixel covers the division's remainder.
    const int w = (box.width() + 2 * margin) / kScale + 1;
    const int h = (box.height() + 2 * margin) / kScale + 1;
    QImage shape(w, h, QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    {
        QPainter p(&shape);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(1.0 / kScale, 1.0 / kScale);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawRoundedRect(QRectF(margin, margin, box.width(), box.height()), radius, radius);
    }
    std::vector<float> alpha(static_cast<std::size_t>(w * h));
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(shape.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            alpha[static_cast<std::size_t>(y * w + x)] = static_cast<float>(qAlpha(line[x])) / 255.0f;
        }
    }
    // CSS blur b is a Gaussian of sigma b/2; three box passes come close to it.
    const double sigma = blur / 2.0 / kScale;
    // For blur 24 sigma is 3 mask pixels, and sqrt(37) / 2 = 3.04 gives a radius of 3, a window of
    // 7.
    const int boxRadius = std::max(0, static_cast<int>(std::lround(std::sqrt(4 * sigma * sigma + 1) / 2)));
    for (int pass = 0; pass < 3; ++pass) {
        boxBlur(alpha, w, h, boxRadius, true);
        boxBlur(alpha, w, h, boxRadius, false);
    }
    QImage mask(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(mask.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int a = std::clamp(
                static_cast<int>(std::lround(alpha[static_cast<std::size_t>(y * w + x)] * 255)), 0, 255);
            // Black with any alpha is already premultiplied, so the value can be written straight
            // into this format.
            line[x] = qRgba(0, 0, 0, a);
        }
    }
    if (cache.size() > 32) {
        cache.clear();
    }
    cache.insert(key, mask);
    return mask;
}

} // namespace

void paintShadow(QPainter& painter, const QRectF& box, double radius, const Shadow& shadow) {
    if (shadow.color.alpha() == 0 || box.isEmpty()) {
        return;
    }
    const QImage mask = shadowMask(box.size().toSize(), radius, shadow.blur);
    const int margin = static_cast<int>(std::ceil(shadow.blur)) + 4;
    // The copy shares its pixels with the cached mask until the painter opens on it; then it
    // detaches and the cache stays black.
    QImage tinted = mask;
    {
        QPainter p(&tinted);
        // The shadow colour's own alpha is multiplied by the mask's, so a half-transparent colour
        // gives a half-strength shadow.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(tinted.rect(), shadow.color);
    }
    const QRectF target(box.left() - margin, box.top() - margin + shadow.offsetY, tinted.width() * 4.0,
                        tinted.height() * 4.0);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, tinted);
    painter.restore();
}

void paintFocusRing(QPainter& painter, const QRectF& rect, double radius, const ThemeTokens& tokens) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor ring = tokens.accent;
    ring.setAlphaF(0.7f);
    painter.setPen(QPen(ring, 1.5));
    painter.setBrush(Qt::NoBrush);
    // The inset is half of the 1.5 px pen, which keeps the ring inside the widget, where it is not
    // clipped.
    painter.drawRoundedRect(rect.adjusted(0.75, 0.75, -0.75, -0.75), radius, radius);
    painter.restore();
}

bool showsFocusRing(const QWidget* widget) {
    // A widget on which the property was never set yields an invalid QVariant, which reads as
    // false: no ring.
    return widget->hasFocus() && widget->property("chronarKeyboardFocus").toBool();
}

void ThemedBox::paintEvent(QPaintEvent*) {
    const ThemeTokens& t = themeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The roles become colours here, at each paint, so a repaint is enough to follow a changed
    // theme.
    paintBox(p, QRectF(rect()), radius_, t.color(fill_), t.color(border_));
}

} // namespace chronar
