/*
 * Draws an update offer and keeps it in step with an UpdateTracker. The buttons only call the
 * tracker; its changed() signal leads back to refresh(), which rewrites texts, button states and
 * visibility from the tracker's value. Because the content wraps, the needed height depends on the
 * width, so resizeEvent() records the width given and sizeHint() answers with the height for it.
 */
#include "ui/dialogs/update_banner.h"

#include "ui/dialogs/update_texts.h"
#include "ui/dialogs/update_tracker.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/painting.h"
#include "ui/widgets/qt_text.h"
#include "ui/widgets/theme_apply.h"
#include "ui/widgets/themed_label.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace chronar {

UpdateBanner::UpdateBanner(UpdateTracker& tracker, int gapBelow, QWidget* parent)
    : QWidget(parent), tracker_(tracker), gapBelow_(gapBelow) {
    setAccessibleName(QStringLiteral("update banner"));
    auto* column = new QVBoxLayout(this);
    // The gap is part of the widget's own bottom margin: with a gap of 8 it is 11 + 8 = 19.
    // paintEvent() ends the box above that strip.
    column->setContentsMargins(14, 11, 14, 11 + gapBelow_);
    column->setSpacing(8);

    auto* flow = new FlowLayout(nullptr, 12, 8);
    // The three labels share one widget without spacing, so the flow layout moves the sentence as
    // a unit; the blanks between the words are in the texts themselves.
    auto* text = new QWidget(this);
    auto* textRow = new QHBoxLayout(text);
    textRow->setContentsMargins(0, 0, 0, 0);
    textRow->setSpacing(0);
    textRow->addWidget(
        new ThemedLabel(qs(update_text::kBannerBefore), textStyle::body(12), ColorRole::Text, text));
    version_ = new ThemedLabel(QString(), textStyle::mono(12, 600), ColorRole::Accent, text);
    textRow->addWidget(version_);
    textRow->addWidget(
        new ThemedLabel(qs(update_text::kBannerAfter), textStyle::body(12), ColorRole::Text, text));
    flow->addWidget(text);

    apply_ = new DialogButton(DialogButton::Kind::Primary, qs(update_text::kApplyAndRestart), this);
    connect(apply_, &QAbstractButton::clicked, this, [this] { tracker_.apply(); });
    flow->addWidget(apply_);
    later_ = new DialogButton(DialogButton::Kind::Secondary, qs(update_text::kLater), this);
    connect(later_, &QAbstractButton::clicked, this, [this] { tracker_.dismiss(); });
    flow->addWidget(later_);
    column->addLayout(flow);

    error_ = new ThemedLabel(QString(), textStyle::body(11), ColorRole::Danger, this);
    error_->setWordWrap(true);
    error_->hide();
    column->addWidget(error_);

    connect(&tracker_, &UpdateTracker::changed, this, &UpdateBanner::refresh);
    refresh();
}

void UpdateBanner::refresh() {
    const UpdateTrackerValue& value = tracker_.value();
    // Without a version the whole banner hides, an error included, and the labels keep their old
    // texts until the next version arrives.
    setVisible(value.version.has_value());
    if (!value.version) {
        return;
    }
    version_->setText(qs(update_text::kVersionPrefix) + qs(*value.version));
    apply_->setText(qs(value.busy ? update_text::kApplying : update_text::kApplyAndRestart));
    // Both buttons stay off while an update is being applied.
    apply_->setEnabled(!value.busy);
    later_->setEnabled(!value.busy);
    if (value.error) {
        error_->setText(qs(update_text::kFailedPrefix) + qs(*value.error));
    }
    error_->setVisible(value.error.has_value());
    // A shown or hidden error line changes the height, so the parent layout has to ask for the
    // hints again.
    updateGeometry();
}

QSize UpdateBanner::minimumSizeHint() const {
    const int width = layout()->minimumSize().width();
    return {width, heightForWidth(width)};
}

QSize UpdateBanner::sizeHint() const {
    const int width = layout()->minimumSize().width();
    // laidOutWidth_ is 0 until the first resize, and then the minimum width counts. With a minimum
    // of 200 and a laid-out width of 320, the hint is 200 wide and as high as the content needs at
    // 320.
    return {width, heightForWidth(std::max(width, laidOutWidth_))};
}

void UpdateBanner::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A change of height alone must not ask for a new layout, since the new hint itself causes
    // such resizes.
    if (width() != laidOutWidth_) {
        laidOutWidth_ = width();
        updateGeometry();
    }
}

void UpdateBanner::paintEvent(QPaintEvent*) {
    const ThemeTokens& t = themeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The 1 px border lies inside the box; the padding (10 x 13) begins after it.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5 - gapBelow_);
    paintBox(p, box, metrics::radiusSm, t.accentDim, t.accent);
}

} // namespace chronar
