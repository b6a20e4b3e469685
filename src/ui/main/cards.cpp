/*
 * Builds the cards from groups that a flow layout can wrap as units, and reports clicks through
 * callbacks, so the cards themselves change no ledger data. The two accounting kinds share one
 * class and differ in texts, colours and the pulsing dot. An accounting card's amount is worked
 * out from the last total and the slider whenever it is needed, so the label and the applied value
 * come from the same calculation. Showing and hiding the card starts and stops its dot.
 */
#include "ui/main/cards.h"

#include "ledger/format.h"
#include "ui/main/badge_button.h"
#include "ui/main/main_content.h"
#include "ui/main/main_texts.h"
#include "ui/theme/animation.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/painting.h"
#include "ui/widgets/qt_text.h"
#include "ui/widgets/slider.h"
#include "ui/widgets/theme_apply.h"
#include "ui/widgets/themed_label.h"

#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QPainter>
#include <QSlider>
#include <QTimer>

namespace chronar {

namespace {

// A group of items kept together on one line of a wrapping card.
QWidget* group(QWidget* parent, std::initializer_list<QWidget*> items, int spacing = 8) {
    // The items may come without a parent; the box adopts them here and so owns them.
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    for (QWidget* item : items) {
        item->setParent(box);
        row->addWidget(item, 0, Qt::AlignVCenter);
    }
    return box;
}

// Each fill and its border share one hue at different alpha: 26 of 255 is about 10 %, 82 about 32
// %, so the background shows through in any theme.
const QColor kPausedFill(255, 60, 60, 26);
const QColor kPausedBorder(255, 60, 60, 82);
const QColor kIdleFill(255, 157, 60, 26);
const QColor kIdleBorder(255, 157, 60, 82);
const QColor kAwayFill(77, 124, 255, 26);
const QColor kAwayBorder(77, 124, 255, 82);
const QColor kDarkInk(0x1a, 0x14, 0x00);

} // namespace

PausedCard::PausedCard(std::function<void(int minutes)> snooze, QWidget* parent) : QWidget(parent) {
    auto* flow = new FlowLayout(this, 10, 6);
    flow->setContentsMargins(13, 10, 13, 10);
    flow->setLastAtRight(true);
    auto* mark = new ThemedLabel(qs(main_text::kPausedMark), textStyle::mono(13, 700), ColorRole::Danger);
    label_ = new ThemedLabel(QString(), textStyle::body(12, 600), ColorRole::Text);
    auto* snoozedText = new ThemedLabel(qs(main_text::kSnoozed), textStyle::body(11), ColorRole::Text3);
    countdown_ = new TimeLabel(textStyle::mono(11, 600), ColorRole::Idle);
    // Grouped so that set() can hide the words and the time with one call.
    snoozed_ = group(this, {snoozedText, countdown_}, 0);
    flow->addWidget(group(this, {mark, label_}));
    flow->addWidget(snoozed_);
    auto* choices = new QWidget(this);
    auto* choiceRow = new QHBoxLayout(choices);
    choiceRow->setContentsMargins(0, 0, 0, 0);
    choiceRow->setSpacing(5);
    choiceRow->addWidget(
        new ThemedLabel(qs(main_text::kSnooze), textStyle::body(10.5), ColorRole::Text3, choices));
    for (const SnoozeChoice& choice : snoozeChoices()) {
        FlatLook look;
        look.border = ColorRole::Border2;
        look.ink = ColorRole::Text2;
        look.fontPx = 11;
        look.weight = 600;
        look.padV = 4;
        look.padH = 8;
        auto* button = new FlatButton(qs(choice.label), look, choices);
        // Copied out because the click comes long after the loop, when the reference to the choice
        // is no longer valid.
        const int minutes = choice.minutes;
        connect(button, &QAbstractButton::clicked, this, [snooze, minutes] {
            if (snooze) {
                snooze(minutes);
            }
        });
        choiceRow->addWidget(button);
    }
    flow->addWidget(choices);
}

// Without a countdown the snooze group disappears and its time is emptied, so no old time is left
// in it.
void PausedCard::set(const StatusSummary& status, const std::optional<std::string>& countdown) {
    label_->setText(qs(status.label));
    snoozed_->setVisible(countdown.has_value());
    countdown_->setTime(countdown ? qs(*countdown) : QString());
}

void PausedCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintBox(p, rect(), metrics::radiusSm, kPausedFill, kPausedBorder);
}

// The card's dot: 8 px in the card's colour; the idle one pulses (1.4 s) while it is on screen,
// stepping on a coarse timer.
class AccountingCard::Dot : public QWidget {
public:
    static constexpr int kStepMs = 100;
    static constexpr int kPulseMs = 1400;

    Dot(bool pulse, QWidget* parent) : QWidget(parent), pulse_(pulse) {
        setFixedSize(8, 8);
        timer_.setInterval(kStepMs);
        timer_.setTimerType(Qt::CoarseTimer);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] {
            // The place in the pulse comes from the clock and not from a count of ticks, so late
            // ticks of the coarse timer don't slow it down. After 3500 ms: 3500 % 1400 = 700, and
            // 700 / 1400 = 0.5, the middle of the pulse.
            const double progress = static_cast<double>(clock_.elapsed() % kPulseMs) / kPulseMs;
            opacity_ = animationFrame(AnimationName::Pulse, progress, cssEaseInOut()).opacity;
            update();
        });
    }
    void setColor(const QColor& color) { color_ = color; }
    void run(bool on) {
        // A dot without a pulse never starts its timer. A repeated call with the same state is
        // ignored, so it doesn't throw a running pulse back to its start.
        if (!pulse_ || on == timer_.isActive()) {
            return;
        }
        if (on) {
            clock_.start();
            timer_.start();
        } else {
            timer_.stop();
            // The next time it is shown, the dot begins at full opacity and not at the one it
            // stopped on.
            opacity_ = 1;
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(opacity_);
        p.setPen(Qt::NoPen);
        // With no colour set, the theme's idle colour is read at each paint, so the dot follows a
        // change of theme.
        p.setBrush(color_.isValid() ? color_ : themeOf(this).idle);
        p.drawEllipse(QRectF(rect()));
    }

private:
    bool pulse_;
    QColor color_;
    QTimer timer_;
    QElapsedTimer clock_;
    double opacity_ = 1;
};

AccountingCard::AccountingCard(Kind kind, Actions actions, QWidget* parent)
    : QWidget(parent), kind_(kind), actions_(std::move(actions)) {
    const bool idle = kind_ == Kind::Idle;
    auto* flow = new FlowLayout(this, 14, 8);
    flow->setContentsMargins(13, 10, 13, 10);

    // Made without a parent; group() below gives it one. Only the idle dot pulses and takes its
    // colour from the theme.
    dot_ = new Dot(idle, nullptr);
    if (!idle) {
        dot_->setColor(awayColor());
    }
    auto* name = new ThemedLabel(qs(idle ? main_text::kIdle : main_text::kAway), textStyle::body(12, 600),
                                 ColorRole::Text);
    total_label_ = new ThemedLabel(QString(), textStyle::mono(12, 600), ColorRole::Idle);
    auto* hint = new ThemedLabel(qs(idle ? main_text::kIdleHint : main_text::kAwayHint), textStyle::body(11),
                                 ColorRole::Text3);
    if (!idle) {
        total_label_->setFixedColor(awayColor());
    }
    QWidget* head = group(this, {dot_, name, total_label_, hint}, 0);
    // The row has no spacing of its own, so gaps go in just where wanted. The first makes it dot,
    // gap, name, total, hint, which moves the hint to index 4; the second goes in front of it.
    // Swapping the two calls would put the second gap in the wrong place.
    static_cast<QHBoxLayout*>(head->layout())->insertSpacing(1, 8);
    static_cast<QHBoxLayout*>(head->layout())->insertSpacing(4, 8);
    flow->addWidget(head);

    auto* sliderBox = new QWidget(this);
    auto* sliderRow = new QHBoxLayout(sliderBox);
    sliderRow->setContentsMargins(0, 0, 0, 0);
    sliderRow->setSpacing(8);
    sliderRow->addWidget(new ThemedLabel(qs(idle ? main_text::kIdleSlider : main_text::kAwaySlider),
                                         textStyle::body(11), ColorRole::Text3, sliderBox));
    slider_ = new Slider(sliderBox);
    slider_->setRange(0, 100);
    // Set before valueChanged is connected at the end of the constructor: refreshAmount() writes
    // to amount_, which doesn't exist yet here.
    slider_->setValue(100);
    slider_->setMinimumWidth(180);
    slider_->setAccessibleName(qs(idle ? main_text::kIdleSlider : main_text::kAwaySlider));
    sliderRow->addWidget(slider_, 1);
    amount_ = new ThemedLabel(QString(), textStyle::mono(12, 600), ColorRole::Idle, sliderBox);
    if (!idle) {
        amount_->setFixedColor(awayColor());
    }
    // A fixed width keeps the slider from changing its length under the pointer as the amount gets
    // longer or shorter.
    amount_->setFixedWidth(60);
    amount_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    sliderRow->addWidget(amount_);
    sliderBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    flow->addWidget(sliderBox);

    auto* editButton = new IconButton(QStringLiteral("calendar"), qs(main_text::kDaysTip));
    editButton->setFixedSize(32, 28);
    // The badge button takes over the icon button as its child, so the icon button needs no parent
    // above.
    days_ = new BadgeButton(editButton, this);
    // The idle badge in the idle colour with dark ink, the away one in the away colour with white.
    if (idle) {
        days_->setColors(ColorRole::Idle, kDarkInk);
    } else {
        days_->setColors(awayColor(), fixed::white());
    }
    connect(editButton, &QAbstractButton::clicked, this, [this] {
        if (actions_.editDays) {
            actions_.editDays();
        }
    });

    FlatLook applyLook;
    applyLook.fontPx = 12;
    applyLook.weight = 600;
    applyLook.padV = 7;
    applyLook.padH = 14;
    if (idle) {
        applyLook.fill = ColorRole::Idle;
        applyLook.fixedInk = kDarkInk;
    } else {
        applyLook.fixedFill = awayColor();
        applyLook.fixedInk = fixed::white();
    }
    auto* apply = new FlatButton(qs(idle ? main_text::kIdleApply : main_text::kAwayApply), applyLook);
    FlatLook outline;
    outline.border = ColorRole::Border2;
    outline.ink = ColorRole::Text2;
    outline.fontPx = 12;
    outline.weight = 600;
    outline.padV = 7;
    outline.padH = 14;
    auto* dismiss = new FlatButton(qs(idle ? main_text::kIdleKeep : main_text::kAwayDismiss), outline);
    connect(apply, &QAbstractButton::clicked, this, [this] {
        if (actions_.apply) {
            // The amount is computed at the click, from the current total and slider position.
            actions_.apply(amount());
        }
    });
    connect(dismiss, &QAbstractButton::clicked, this, [this] {
        if (actions_.dismiss) {
            actions_.dismiss();
        }
    });
    flow->addWidget(group(this, {days_, apply, dismiss}));
    // Moving the slider changes only the text; nothing is applied before the button is clicked.
    connect(slider_, &QSlider::valueChanged, this, [this] { refreshAmount(); });
}

// Takes new figures without moving the slider, so a chosen percentage survives updates. The badge
// appears from two days up: 3 days show "3", while 1 or 0 hide it. The amount is refreshed by hand
// because a new total doesn't make the slider signal.
void AccountingCard::set(double total, int days) {
    total_ = total;
    total_label_->setText(qs(formatClock(total)));
    days_->setCount(days > 1 ? std::optional<int>(days) : std::nullopt);
    refreshAmount();
}

int AccountingCard::percent() const {
    return slider_->value();
}

// Used both for the label and for the apply callback, so the two can't follow different rules.
double AccountingCard::amount() const {
    return cardAmount(total_, percent());
}

void AccountingCard::refreshAmount() {
    const QString sign = qs(kind_ == Kind::Idle ? main_text::kIdleSign : main_text::kAwaySign);
    amount_->setText(sign + qs(formatClock(amount())));
    // The slider's own value is only a percentage; the description gives assistive tools the
    // resulting time as well.
    slider_->setAccessibleDescription(amount_->text());
}

void AccountingCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool idle = kind_ == Kind::Idle;
    paintBox(p, rect(), metrics::radiusSm, idle ? kIdleFill : kAwayFill, idle ? kIdleBorder : kAwayBorder);
}

void AccountingCard::showEvent(QShowEvent*) {
    // Also comes when a parent, such as the card's slot, is shown. Together with hideEvent() it
    // keeps the dot's timer from running while the card is hidden.
    dot_->run(true);
}

void AccountingCard::hideEvent(QHideEvent*) {
    dot_->run(false);
}

void AccountingCard::restart() {
    // A slider already at 100 sends no signal, so the amount text isn't refreshed then. If it does
    // move, the text is worked out from the previous total. Either way, a set() with the new total
    // has to follow.
    slider_->setValue(100);
}

} // namespace chronar
