/*
 * Lays out a warning triangle, a column of three wrapping labels and, if the spec has an action, a
 * button, on a box painted behind them. The constructor decides once whether there is a button;
 * the setters change the texts and the busy state afterwards and do without it when there is none.
 * spec_ keeps the action and the busy flag that a click reads.
 */
#include "ui/widgets/attention_card.h"

#include "ui/widgets/buttons.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/painting.h"
#include "ui/widgets/theme_apply.h"
#include "ui/widgets/themed_label.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace chronar {

namespace {

// The warning triangle, 20 px, stroked in the accent colour.
class WarningIcon : public QWidget {
public:
    explicit WarningIcon(QWidget* parent) : QWidget(parent) { setFixedSize(20, 20); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        paintIcon(p, rect(), QStringLiteral("warning"), 20, themeOf(this).accent);
    }
};

constexpr int kPadV = 10;
constexpr int kPadH = 12;

} // namespace

AttentionCard::AttentionCard(AttentionCardSpec spec, QWidget* parent)
    : QWidget(parent), spec_(std::move(spec)) {
    auto* row = new QHBoxLayout(this);
    // The extra spacing joins the bottom margin, so the contents stay centred in the painted card
    // and not in the whole widget.
    row->setContentsMargins(kPadH, kPadV, kPadH, kPadV + spec_.extraSpacing);
    row->setSpacing(10);
    auto* icon = new WarningIcon(this);
    row->addWidget(icon, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout();
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    title_ = new ThemedLabel(spec_.title, textStyle::body(11.5, 700), ColorRole::Text, this);
    description_ = new ThemedLabel(spec_.description, textStyle::body(10), ColorRole::Text2, this);
    error_ = new ThemedLabel(spec_.error.value_or(QString()), textStyle::body(10), ColorRole::Danger, this);
    for (ThemedLabel* label : {title_, description_, error_}) {
        label->setWordWrap(true);
        texts->addWidget(label);
    }
    // An empty error text counts as no error: the label hides and takes no room in the column.
    error_->setVisible(spec_.error.has_value() && !spec_.error->isEmpty());
    row->addLayout(texts, 1);

    if (spec_.action) {
        button_ = new DialogButton(DialogButton::Kind::Primary, spec_.actionLabel, this);
        button_->setFontPx(11);
        button_->setWeight(700);
        button_->setPadding(6, 12);
        button_->setToolTipText(spec_.actionTooltip);
        // The flag is read at the click and not when connecting, so a later setBusy holds the
        // action back.
        connect(button_, &QAbstractButton::clicked, this, [this] {
            if (spec_.action && !spec_.busy) {
                spec_.action();
            }
        });
        row->addWidget(button_, 0, Qt::AlignVCenter);
        button_->setBusy(spec_.busy);
    }
}

void AttentionCard::setTitle(const QString& title) {
    title_->setText(title);
}

void AttentionCard::setDescription(const QString& description) {
    description_->setText(description);
}

void AttentionCard::setError(const std::optional<QString>& error) {
    spec_.error = error;
    error_->setText(error.value_or(QString()));
    error_->setVisible(error.has_value() && !error->isEmpty());
}

void AttentionCard::setActionLabel(const QString& label) {
    spec_.actionLabel = label;
    if (button_) {
        button_->setLabel(label);
    }
}

void AttentionCard::setBusy(bool busy) {
    // The flag is kept even without a button, since busy() answers from it.
    spec_.busy = busy;
    if (button_) {
        button_->setBusy(busy);
    }
}

void AttentionCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The box stops above the extra spacing: a height of 60 with 8 extra paints 52 and leaves the
    // rest bare.
    const QRectF card(0, 0, width(), height() - spec_.extraSpacing);
    paintBox(p, card, metrics::radiusSm, fixed::amberFill(), fixed::amberBorder());
}

} // namespace chronar
