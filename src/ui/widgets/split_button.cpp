/*
 * Places two fixed-size painted buttons side by side so that they look like one control with a
 * divider. Both read their fonts and tone from the spec held by the owner, so the spec must be
 * stored before the parts are made. A click on either part runs its callback, if there is one, and
 * then emits the matching signal.
 */
#include "ui/widgets/split_button.h"

#include "ui/widgets/icons.h"
#include "ui/widgets/painting.h"
#include "ui/widgets/theme_apply.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>

#include <cmath>

namespace chronar {

// One half of the control; solo_ selects its font, its outline and whether an icon may replace the
// label.
class SplitButton::Part : public PaintedButton {
public:
    Part(const SplitButton* owner, bool solo, QWidget* parent)
        : PaintedButton(parent), owner_(owner), solo_(solo) {}

    QFont labelFont() const {
        const auto& spec = owner_->spec();
        return solo_ ? bodyFont(spec.soloFontPx.value_or(12), 800) : bodyFont(spec.fontPx, 600);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const auto& spec = owner_->spec();
        const ThemeTokens& t = themeOf(this);
        const bool accent = spec.tone == SplitButtonSpec::Tone::Accent;
        const QColor border = accent ? t.accent : t.border2;
        const QColor fill = accent ? t.accentDim : QColor(0, 0, 0, 0);
        const QColor ink = accent ? t.accent : t.text2;
        const double radius = metrics::radiusSm;

        QPainter p(this);
        p.setOpacity(contentOpacity());
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = rect();
        if (solo_) {
            paintBox(p, r, 0, radius, fill, border);
        } else {
            // Rounded on the left only and without a right border: the solo part's left border
            // is the line between the two.
            p.fillPath(roundedPath(r, radius, 0), fill);
            // The right side is pushed past the box and cut off by the clip, which leaves it open:
            // in a 40 px wide part it lies at 41.5. The half-pixel insets centre the 1 px pen so
            // that the other sides fill whole pixels.
            QPainterPath outline = roundedPath(r.adjusted(0.5, 0.5, 1.5, -0.5), radius - 0.5, 0);
            p.save();
            p.setClipRect(r);
            p.setPen(QPen(border, 1));
            p.drawPath(outline);
            p.restore();
        }
        if (!solo_ && !spec.mainIcon.isEmpty()) {
            const int iconPx = static_cast<int>(std::ceil(spec.fontPx + 1));
            paintIcon(p, r, spec.mainIcon, iconPx, ink);
        } else {
            p.setFont(labelFont());
            p.setPen(ink);
            p.drawText(r, Qt::AlignCenter, label());
        }
        if (showsFocusRing(this)) {
            paintFocusRing(p, r, 4, t);
        }
    }

private:
    const SplitButton* owner_;
    bool solo_;
};

SplitButton::SplitButton(SplitButtonSpec spec, std::function<void()> mainAction,
                         std::function<void()> soloAction, QWidget* parent)
    : QWidget(parent), spec_(std::move(spec)) {
    main_ = new Part(this, false, this);
    solo_ = new Part(this, true, this);
    main_->setLabel(spec_.main);
    main_->setToolTipText(spec_.mainTooltip);
    solo_->setLabel(QStringLiteral("!"));
    solo_->setToolTipText(spec_.soloTooltip);

    int mainWidth = spec_.mainWidth.value_or(0);
    // Without a given width the content decides: a label 50.3 px wide with padding 10 gives 51 +
    // 20 + 1 = 72 px. An icon counts with the size it is painted at, 12 px for a 10.5 px font.
    if (!spec_.mainWidth) {
        const double content = spec_.mainIcon.isEmpty()
                                   ? QFontMetricsF(main_->labelFont()).horizontalAdvance(spec_.main)
                                   : std::ceil(spec_.fontPx + 1);
        mainWidth = static_cast<int>(std::ceil(content)) + 2 * spec_.mainPadding + 1;
    }
    main_->setFixedSize(mainWidth, spec_.height);
    solo_->setFixedSize(spec_.soloWidth, spec_.height);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(main_);
    row->addWidget(solo_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    // The connection owns the callback from here on. An empty one is skipped, and the signal still
    // goes out.
    connect(main_, &QAbstractButton::clicked, this, [this, action = std::move(mainAction)] {
        if (action) {
            action();
        }
        Q_EMIT mainClicked();
    });
    connect(solo_, &QAbstractButton::clicked, this, [this, action = std::move(soloAction)] {
        if (action) {
            action();
        }
        Q_EMIT soloClicked();
    });
}

QAbstractButton* SplitButton::mainButton() const {
    return main_;
}

QAbstractButton* SplitButton::soloButton() const {
    return solo_;
}

// The parts' widths are fixed in the constructor, so the sum holds before any layout has run: 72
// and 17 give 89 px.
QSize SplitButton::sizeHint() const {
    return QSize(main_->width() + solo_->width(), spec_.height);
}

} // namespace chronar
