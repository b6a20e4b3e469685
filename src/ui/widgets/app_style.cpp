/*
 * A proxy over Qt's Fusion style that takes over scroll bars, sliders and number fields and leaves
 * the rest to Fusion. scrollThumb and sliderHandle work out where the moving part lies;
 * subControlRect answers Qt's geometry questions from them and drawComplexControl paints from
 * them, so the part that is seen is also the part that takes the mouse. Colours come from the
 * widget's theme at each paint, and the style itself holds no state.
 */
#include "ui/widgets/app_style.h"

#include "ui/widgets/theme_apply.h"

#include <QApplication>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <QStyleOptionSpinBox>

#include <algorithm>

namespace chronar {

namespace {

constexpr int kScrollBarExtent = 9;
constexpr int kScrollThumbMin = 24;
constexpr double kScrollThumbRadius = 6;
constexpr int kSliderTrack = 4;
constexpr int kSliderThumb = 14;
constexpr int kSliderRing = 3;
// The handle includes its ring: 14 + 2 * 3 = 20 px.
constexpr int kSliderHandle = kSliderThumb + 2 * kSliderRing;

// Qt may call a style without a widget; there is no window theme to look up then, so the dark
// tokens are used.
const ThemeTokens& tokensFor(const QWidget* widget) {
    return widget ? themeOf(widget) : darkTheme();
}

// Where the thumb of a scroll bar lies along its groove.
QRect scrollThumb(const QStyleOptionSlider* bar) {
    const bool horizontal = bar->orientation == Qt::Horizontal;
    const int groove = horizontal ? bar->rect.width() : bar->rect.height();
    const int range = bar->maximum - bar->minimum;
    int length = groove;
    if (range > 0) {
        // The thumb gets the share of the groove that one page has of the whole content: groove
        // 200, range 300 and page 100 give 100 * 200 / 400 = 50. The product is formed in 64 bits
        // so that a large page step can't overflow an int.
        const long long page = std::max(1, bar->pageStep);
        length = static_cast<int>(page * groove / (range + page));
        // A long range keeps a thumb that can be grabbed: range 9900 and page 100 in a groove of
        // 200 give 2, raised to 24. In a groove shorter than 24 the lower bound drops to the
        // groove, because std::clamp must not get a lower bound above its upper one.
        length = std::clamp(length, std::min(kScrollThumbMin, groove), groove);
    }
    // Only groove - length is left for travel: with 200 and 50, the middle of the range lies at
    // 75. Without a range the thumb fills the groove and the offset is 0.
    const int offset = QStyle::sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition,
                                                       groove - length, bar->upsideDown);
    return horizontal ? QRect(bar->rect.left() + offset, bar->rect.top(), length, bar->rect.height())
                      : QRect(bar->rect.left(), bar->rect.top() + offset, bar->rect.width(), length);
}

QRect sliderHandle(const QStyleOptionSlider* slider) {
    const bool horizontal = slider->orientation == Qt::Horizontal;
    const QRect r = slider->rect;
    // The handle stays whole inside the slider: a width of 120 leaves 100 px of travel, so the
    // middle value puts its left edge at 50 and its centre at 60.
    const int span = (horizontal ? r.width() : r.height()) - kSliderHandle;
    const int offset = QStyle::sliderPositionFromValue(
        slider->minimum, slider->maximum, slider->sliderPosition, std::max(0, span), slider->upsideDown);
    // QRect::center rounds down, hence the + 1: for a height of 20 from top 0 the centre is 9, and
    // 9 - 10 + 1 puts the handle at 0.
    return horizontal ? QRect(r.left() + offset, r.center().y() - kSliderHandle / 2 + 1, kSliderHandle,
                              kSliderHandle)
                      : QRect(r.center().x() - kSliderHandle / 2 + 1, r.top() + offset, kSliderHandle,
                              kSliderHandle);
}

} // namespace

ChronarStyle::ChronarStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

int ChronarStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
    switch (metric) {
    case PM_ScrollBarExtent:
        return kScrollBarExtent;
    case PM_ScrollBarSliderMin:
        return kScrollThumbMin;
    case PM_SliderThickness:
    case PM_SliderControlThickness:
    case PM_SliderLength:
        return kSliderHandle;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

int ChronarStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                            QStyleHintReturn* returnData) const {
    if (hint == SH_ScrollBar_ContextMenu) {
        return 0;
    }
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

QRect ChronarStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                                   const QWidget* widget) const {
    if (control == CC_ScrollBar) {
        if (const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option)) {
            const QRect thumb = scrollThumb(bar);
            const bool horizontal = bar->orientation == Qt::Horizontal;
            switch (sub) {
            case SC_ScrollBarGroove:
                return bar->rect;
            case SC_ScrollBarSlider:
                return thumb;
            case SC_ScrollBarSubPage:
                return horizontal ? QRect(bar->rect.left(), bar->rect.top(), thumb.left() - bar->rect.left(),
                                          bar->rect.height())
                                  : QRect(bar->rect.left(), bar->rect.top(), bar->rect.width(),
                                          thumb.top() - bar->rect.top());
            case SC_ScrollBarAddPage:
                // QRect's right edge is inclusive, so the page area starts one pixel past it. A
                // bar of 200 with its thumb at 75 and 50 long has thumb.right() at 124: 75 px
                // before the thumb, 75 px from 125 on, no gap and no overlap.
                return horizontal ? QRect(thumb.right() + 1, bar->rect.top(),
                                          bar->rect.right() - thumb.right(), bar->rect.height())
                                  : QRect(bar->rect.left(), thumb.bottom() + 1, bar->rect.width(),
                                          bar->rect.bottom() - thumb.bottom());
            default:
                // No arrow buttons.
                return QRect();
            }
        }
    }
    if (control == CC_Slider) {
        if (const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option)) {
            switch (sub) {
            case SC_SliderGroove:
                return slider->rect;
            case SC_SliderHandle:
                return sliderHandle(slider);
            default:
                return QRect();
            }
        }
    }
    if (control == CC_SpinBox) {
        switch (sub) {
        // An empty rectangle contains no point, so no click can land on a button.
        case SC_SpinBoxUp:
        case SC_SpinBoxDown:
            // Number fields show no spin buttons.
            return QRect();
        case SC_SpinBoxEditField:
            return option->rect.adjusted(4, 1, -4, -1);
        case SC_SpinBoxFrame:
            return option->rect;
        default:
            break;
        }
    }
    return QProxyStyle::subControlRect(control, option, sub, widget);
}

void ChronarStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                      QPainter* painter, const QWidget* widget) const {
    if (control == CC_ScrollBar) {
        if (const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option)) {
            // With nothing to scroll no thumb is painted, but the branch still returns, or Fusion
            // would draw its own bar.
            if (bar->maximum > bar->minimum) {
                const ThemeTokens& t = tokensFor(widget);
                painter->save();
                painter->setRenderHint(QPainter::Antialiasing);
                painter->setPen(Qt::NoPen);
                painter->setBrush(t.border2);
                const QRectF thumb = scrollThumb(bar);
                // The radius can't exceed half the shorter side: a thumb 9 px wide gets 4.5, which
                // makes its ends half circles.
                const double radius =
                    std::min(kScrollThumbRadius, std::min(thumb.width(), thumb.height()) / 2);
                painter->drawRoundedRect(thumb, radius, radius);
                painter->restore();
            }
            return;
        }
    }
    if (control == CC_Slider) {
        if (const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option)) {
            const ThemeTokens& t = tokensFor(widget);
            const bool horizontal = slider->orientation == Qt::Horizontal;
            const QRectF r = slider->rect;
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setOpacity(slider->state & State_Enabled ? 1.0 : 0.5);
            painter->setPen(Qt::NoPen);
            const QRectF track =
                horizontal
                    ? QRectF(r.left(), r.center().y() - kSliderTrack / 2.0 + 0.5, r.width(), kSliderTrack)
                    : QRectF(r.center().x() - kSliderTrack / 2.0 + 0.5, r.top(), kSliderTrack, r.height());
            painter->setBrush(t.border2);
            painter->drawRoundedRect(track, kSliderTrack / 2.0, kSliderTrack / 2.0);
            // The 20 px disc goes first and the 14 px thumb over it, which leaves 3 px of the disc
            // visible as the ring.
            const QRectF handle = sliderHandle(slider);
            painter->setBrush(t.accentDim);
            painter->drawEllipse(handle);
            painter->setBrush(t.accent);
            painter->drawEllipse(handle.adjusted(kSliderRing, kSliderRing, -kSliderRing, -kSliderRing));
            painter->restore();
            return;
        }
    }
    if (control == CC_SpinBox) {
        if (const auto* spin = qstyleoption_cast<const QStyleOptionSpinBox*>(option)) {
            QStyleOptionSpinBox plain = *spin;
            // The option is const, so a copy loses its buttons before Fusion draws the frame from
            // it.
            plain.subControls &= ~(SC_SpinBoxUp | SC_SpinBoxDown);
            plain.buttonSymbols = QAbstractSpinBox::NoButtons;
            QProxyStyle::drawComplexControl(control, &plain, painter, widget);
            return;
        }
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

void installChronarStyle() {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    // The cast gives null when there is no application or it is not a QApplication; then there is
    // nothing to style. A style that is already ours stays, which makes repeated calls harmless.
    // QApplication takes ownership of the new one.
    if (!app || qobject_cast<ChronarStyle*>(QApplication::style())) {
        return;
    }
    QApplication::setStyle(new ChronarStyle());
}

} // namespace chronar
