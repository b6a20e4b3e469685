/*
 * Builds one checkable button per option inside a frame that the parent paints. A click reports
 * the option's value without changing the check mark, while a direct toggle is first undone and
 * then reported. The shown value changes only through setValue(), so the caller has to call it
 * after accepting a request. The showing_ flag separates check changes made by this code from
 * those made outside.
 */
#include "ui/widgets/segmented_choice.h"

#include "ui/widgets/buttons.h"
#include "ui/widgets/painting.h"
#include "ui/widgets/theme_apply.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>

#include <cmath>

namespace chronar {

namespace {
constexpr int kPadV = 5;
constexpr int kPadH = 11;
} // namespace

// One option's button. It finds its value in the owner's list by index, so that list must keep its
// order; first and last choose which corners are rounded.
class SegmentedChoice::Segment : public PaintedButton {
public:
    Segment(SegmentedChoice* owner, int index, bool first, bool last)
        : PaintedButton(owner), owner_(owner), index_(index), first_(first), last_(last) {
        setCheckable(true);
        setLabel(owner->options_[static_cast<std::size_t>(index)].label);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // A screen reader's toggle action sets the state directly: the shown value is put back
        // and choosing this option is reported.
        connect(this, &QAbstractButton::toggled, this, [this](bool checked) {
            if (owner_->showing_) {
                return;
            }
            // Restoring the state emits toggled again; the flag makes that nested call return at
            // once.
            owner_->showing_ = true;
            setChecked(!checked);
            owner_->showing_ = false;
            // Only checking an option counts as a choice; unchecking the shown one is put back
            // without a report.
            if (checked) {
                report();
            }
        });
    }

    static QFont labelFont() { return bodyFont(11.5, 600); }

    QSize sizeHint() const override {
        const QFontMetricsF fm(labelFont());
        return QSize(static_cast<int>(std::ceil(fm.horizontalAdvance(label()))) + 2 * kPadH,
                     static_cast<int>(std::ceil(fm.height())) + 2 * kPadV);
    }

protected:
    // QAbstractButton's own version would flip the check state; here the old option stays shown
    // until setValue() is called.
    void nextCheckState() override { report(); }

    void report() {
        const QString value = owner_->options_[static_cast<std::size_t>(index_)].value;
        if (owner_->onChange_) {
            owner_->onChange_(value);
        }
        Q_EMIT owner_->changeRequested(value);
    }

    void paintEvent(QPaintEvent*) override {
        const ThemeTokens& t = themeOf(this);
        QPainter p(this);
        p.setOpacity(contentOpacity());
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = rect();
        // Inside the frame's 1 px border the corners are one pixel less round.
        const double inner = metrics::radiusSm - 1;
        if (isChecked()) {
            // Only the outer corners are rounded, so the fill follows the frame at the ends and
            // meets the separators squarely.
            p.fillPath(roundedPath(r, first_ ? inner : 0, last_ ? inner : 0), t.accent);
        }
        p.setFont(labelFont());
        p.setPen(isChecked() ? t.accentFg : t.text2);
        p.drawText(r, Qt::AlignCenter, label());
        if (showsFocusRing(this)) {
            paintFocusRing(p, r, 4, t);
        }
    }

private:
    SegmentedChoice* owner_;
    int index_;
    bool first_;
    bool last_;
};

SegmentedChoice::SegmentedChoice(std::vector<SegmentOption> options, const QString& value,
                                 std::function<void(const QString&)> onChange, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), onChange_(std::move(onChange)) {
    auto* row = new QHBoxLayout(this);
    // The frame's border around, the separator lines between.
    row->setContentsMargins(1, 1, 1, 1);
    row->setSpacing(1);
    const int count = static_cast<int>(options_.size());
    for (int i = 0; i < count; ++i) {
        auto* segment = new Segment(this, i, i == 0, i == count - 1);
        segments_.push_back(segment);
        row->addWidget(segment);
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setValue(value);
}

void SegmentedChoice::setValue(const QString& value) {
    value_ = value;
    // While this is up the segments' toggled handlers return early, so showing a value is not
    // reported as a choice. A value that matches no option gets no segment checked.
    showing_ = true;
    for (std::size_t i = 0; i < segments_.size(); ++i) {
        segments_[i]->setChecked(options_[i].value == value);
    }
    showing_ = false;
    update();
}

QAbstractButton* SegmentedChoice::optionButton(int index) const {
    return index >= 0 && index < static_cast<int>(segments_.size())
               ? segments_[static_cast<std::size_t>(index)]
               : nullptr;
}

void SegmentedChoice::paintEvent(QPaintEvent*) {
    const ThemeTokens& t = themeOf(this);
    QPainter p(this);
    p.setOpacity(isEnabled() ? 1.0 : 0.5);
    paintBox(p, rect(), metrics::radiusSm, QColor(0, 0, 0, 0), t.border2);
    for (std::size_t i = 1; i < segments_.size(); ++i) {
        // The row's 1 px spacing leaves a gap just left of each segment after the first, so three
        // options get two lines. The top and bottom pixels belong to the frame.
        const int x = segments_[i]->geometry().left() - 1;
        p.fillRect(QRect(x, 1, 1, height() - 2), t.border2);
    }
}

} // namespace chronar
