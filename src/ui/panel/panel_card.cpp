#include "ui/panel/panel_card.h"

#include "ui/panel/status_dot.h"
#include "ui/theme/animation.h"
#include "ui/widgets/attention_card.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/color_dot.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/painting.h"
#include "ui/widgets/qt_text.h"
#include "ui/widgets/request_link.h"
#include "ui/widgets/scroll_body.h"
#include "ui/widgets/split_button.h"
#include "ui/widgets/theme_apply.h"
#include "ui/widgets/themed_label.h"

#include <QEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace chronar {

namespace {

// Room for the theme shadow (blur 50 px, 18 px down) so that it fades out inside the window.
constexpr int kShadowSide = 54;
constexpr int kShadowBottom = 72;
constexpr int kSlideMs = 140;

// A call to an action the host may have left empty.
template <class... Params, class... Args>
std::function<void()> callOf(const std::function<void(Params...)>& action, Args... args) {
    return [action, args...] {
        if (action) {
            action(args...);
        }
    };
}

} // namespace

// 18 x 18, radius 6: the pin in the card's top right corner.
class PanelCard::Pin : public PaintedButton {
public:
    explicit Pin(QWidget* parent) : PaintedButton(parent) {
        setFixedSize(18, 18);
        setPinned(false);
    }
    void setPinned(bool pinned) {
        pinned_ = pinned;
        setToolTipText(qs(pinned ? panel_text::kUnpinTip : panel_text::kPinTip));
        update();
    }
    bool pinned() const { return pinned_; }

protected:
    void paintEvent(QPaintEvent*) override {
        const ThemeTokens& t = themeOf(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = rect();
        paintBox(p, r, 6, pinned_ ? t.accentDim : t.surface2, pinned_ ? t.accent : t.border2);
        // Pinned, the pin is drawn filled; not pinned, in outline.
        paintIcon(p, r, pinned_ ? QStringLiteral("pin-filled") : QStringLiteral("pin"), 11,
                  pinned_ ? t.accent : t.text3);
        if (showsFocusRing(this)) {
            paintFocusRing(p, r, 6, t);
        }
    }

private:
    bool pinned_ = false;
};

// The red box of the snooze row.
class PanelCard::SnoozeBox : public QWidget {
public:
    explicit SnoozeBox(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintBox(p, QRectF(rect()), metrics::radiusSm, fixed::snoozeBoxFill(), fixed::snoozeBoxBorder());
    }
};

// The mini share bar: 8 px high, radius 4, one segment per open request.
class PanelCard::ShareBar : public QWidget {
public:
    explicit ShareBar(QWidget* parent) : QWidget(parent) {
        setFixedHeight(8);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    void set(const std::vector<ShareSegment>& segments) {
        if (segments == segments_) {
            return;
        }
        segments_ = segments;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const ThemeTokens& t = themeOf(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 4, 4);
        p.setClipPath(clip);
        p.fillRect(rect(), t.surface3);
        const double w = width();
        for (const auto& s : segments_) {
            QColor c = requestColor(s.colorIndex);
            c.setAlphaF(s.active ? 1.0f : 0.4f);
            p.fillRect(QRectF(s.start / 100 * w, 0, s.width / 100 * w, height()), c);
        }
    }

private:
    std::vector<ShareSegment> segments_;
};

// One request row: open button, dot, fields, held, share, pause or split button, "Hotovo".
class PanelCard::Row : public QWidget {
public:
    Row(const PanelRow& row, const PanelActions& actions, CommandSurface* commands,
        const std::string& brixWebBase, QWidget* parent)
        : QWidget(parent), id_(row.id) {
        auto* line = new QHBoxLayout(this);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        open_ = new OpenRequestButton(row.tno, brixWebBase, commands, qs(panel_text::kOpenTip), this);
        open_->setFixedSize(20, 20);
        line->addWidget(open_);
        dot_ = new ColorDot(7, this);
        line->addWidget(dot_);
        main_ = new ThemedLabel(QString(), textStyle::body(11, 600), ColorRole::Text, this);
        main_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        line->addWidget(main_);
        others_ = new ElidedLabel(QString(), textStyle::body(11), ColorRole::Text3, this);
        others_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        line->addWidget(others_, 1);
        held_ = new TimeLabel(textStyle::mono(11), ColorRole::Text2, this);
        line->addWidget(held_);
        share_ = new ThemedLabel(QString(), textStyle::body(10), ColorRole::Text3, this);
        share_->setFixedWidth(30);
        share_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        line->addWidget(share_);

        const std::string id = row.id;
        pause_ = IconButton::withSign(qs(panel_text::kRowPause), qs(panel_text::kRowPauseTip), 9, 400, this);
        pause_->setFixedSize(36, 17);
        QObject::connect(pause_, &QAbstractButton::clicked, this, callOf(actions.pauseRow, id));
        line->addWidget(pause_);
        SplitButtonSpec spec;
        spec.main = qs(panel_text::kRowResume);
        spec.mainTooltip = qs(panel_text::kRowResumeTip);
        spec.soloTooltip = qs(panel_text::kRowSoloTip);
        spec.tone = SplitButtonSpec::Tone::Accent;
        spec.height = 17;
        spec.mainWidth = 22;
        spec.soloWidth = 14;
        spec.fontPx = 9;
        spec.soloFontPx = 11;
        resume_ = new SplitButton(spec, callOf(actions.resumeRow, id), callOf(actions.soloRow, id), this);
        line->addWidget(resume_);

        FlatLook doneLook;
        doneLook.border = ColorRole::Border2;
        doneLook.ink = ColorRole::Text2;
        doneLook.fontPx = 10;
        doneLook.weight = 600;
        doneLook.padV = 0;
        doneLook.padH = 9;
        done_ = new FlatButton(qs(panel_text::kDone), doneLook, this);
        done_->setToolTipText(qs(panel_text::kDoneTip));
        done_->setFixedHeight(20);
        QObject::connect(done_, &QAbstractButton::clicked, this, callOf(actions.done, id));
        line->addWidget(done_);
        set(row, true);
    }

    void set(const PanelRow& row, bool first = false) {
        if (!first && row == row_) {
            return;
        }
        const auto setText = [](QLabel* label, const std::string& text) {
            const QString value = qs(text);
            if (label->text() != value) {
                label->setText(value);
            }
        };
        setText(main_, row.mainField);
        main_->setVisible(!row.mainField.empty());
        setText(others_, row.otherFields);
        others_->setToolTip(qs(row.otherFields));
        held_->setTime(qs(row.held));
        setText(share_, row.share);
        dot_->set(row.colorIndex, row.active);
        if (first || row.active != row_.active) {
            pause_->setVisible(row.active);
            resume_->setVisible(!row.active);
        }
        if (first || row.tno != row_.tno) {
            open_->link()->setTno(row.tno);
        }
        row_ = row;
    }

private:
    std::string id_;
    PanelRow row_;
    OpenRequestButton* open_;
    ColorDot* dot_;
    ThemedLabel* main_;
    ElidedLabel* others_;
    TimeLabel* held_;
    ThemedLabel* share_;
    IconButton* pause_;
    SplitButton* resume_;
    FlatButton* done_;
};

QMargins PanelCard::shadowMargins() {
    return {kShadowSide, 0, kShadowSide, kShadowBottom};
}

PanelCard::PanelCard(PanelActions actions, CommandSurface* commands, std::string brixWebBase, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)), commands_(commands),
      brixWebBase_(std::move(brixWebBase)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(QStringLiteral("panel"));
    const QMargins shadow = shadowMargins();
    setFixedWidth(kWidth + shadow.left() + shadow.right());

    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(shadow.left() + 14, 12, shadow.right() + 14, shadow.bottom() + 13);
    column_->setSpacing(11);
    column_->setSizeConstraint(QLayout::SetFixedSize);

    pin_ = new Pin(this);
    QObject::connect(pin_, &QAbstractButton::clicked, this, callOf(actions_.togglePin));

    banner_ = new QVBoxLayout();
    banner_->setContentsMargins(0, 0, 0, 0);
    column_->addLayout(banner_);

    signInCard_ = new AttentionCard({qs(panel_text::kSignInTitle), qs(panel_text::kSignInText), std::nullopt,
                                     qs(panel_text::kSignInAction), qs(panel_text::kSignInTip),
                                     callOf(actions_.signIn)},
                                    this);
    signInCard_->hide();
    column_->addWidget(signInCard_);
    schemeCard_ = new AttentionCard({qs(panel_text::kSchemeTitle), qs(panel_text::kSchemeText), std::nullopt,
                                     qs(panel_text::kSchemeAction), qs(panel_text::kSchemeTip),
                                     callOf(actions_.registerScheme)},
                                    this);
    schemeCard_->hide();
    column_->addWidget(schemeCard_);

    // Status row; 22 px kept free on the right for the pin.
    auto* status = new QHBoxLayout();
    status->setContentsMargins(0, 0, 22, 0);
    status->setSpacing(10);
    dot_ = new StatusDot(this);
    status->addWidget(dot_);
    statusLabel_ = new ThemedLabel(QString(), TextStyle{.px = 11, .weight = 600, .letterSpacingEm = 0.02},
                                   ColorRole::Danger, this);
    status->addWidget(statusLabel_);
    status->addStretch(1);
    total_ = new TimeLabel(TextStyle{.px = 22, .weight = 600, .mono = true, .letterSpacingEm = -0.02},
                           ColorRole::Text, this);
    total_->setTime(QStringLiteral("0:00"));
    total_->setAccessibleName(QStringLiteral("nezalogováno"));
    status->addWidget(total_);
    status->addWidget(
        new ThemedLabel(qs(panel_text::kNotLogged), textStyle::body(10), ColorRole::Text3, this));
    column_->addLayout(status);

    shares_ = new ShareBar(this);
    shares_->setFixedWidth(kWidth - 28);
    column_->addWidget(shares_);

    // The rows scroll when there are more than the display can show with the rest of the card.
    rowsScroll_ = new ScrollBody(QMargins(0, 0, 0, 0), 4, this);
    rowsBox_ = rowsScroll_->column();
    rowsScroll_->setMaximumHeight(rowsLimitForScreen());
    column_->addWidget(rowsScroll_);

    // Snooze row: the red box with its label, the countdown and one button per choice.
    snoozeBox_ = new SnoozeBox(this);
    snoozeBox_->setObjectName(QStringLiteral("snoozeBox"));
    auto* snooze = new QHBoxLayout(snoozeBox_);
    snooze->setContentsMargins(9, 7, 9, 7);
    snooze->setSpacing(6);
    snooze->addWidget(
        new ThemedLabel(qs(panel_text::kSnooze), textStyle::body(10.5, 600), ColorRole::Danger, snoozeBox_));
    countdownPrefix_ =
        new ThemedLabel(qs(panel_text::kRemaining), textStyle::body(10), ColorRole::Text2, snoozeBox_);
    snooze->addWidget(countdownPrefix_);
    countdown_ = new TimeLabel(textStyle::mono(10), ColorRole::Idle, snoozeBox_);
    snooze->addWidget(countdown_);
    snooze->addStretch(1);
    auto* choices = new QHBoxLayout();
    choices->setSpacing(5);
    for (const SnoozeChoice& choice : snoozeChoices()) {
        FlatLook look;
        look.fill = ColorRole::Surface2;
        look.border = ColorRole::Border2;
        look.ink = ColorRole::Text2;
        look.fontPx = 10;
        look.weight = 600;
        look.padV = 3;
        look.padH = 8;
        auto* button = new FlatButton(qs(choice.label), look, snoozeBox_);
        const int minutes = choice.minutes;
        QObject::connect(button, &QAbstractButton::clicked, this, callOf(actions_.snooze, minutes));
        choices->addWidget(button);
    }
    snooze->addLayout(choices);
    column_->addWidget(snoozeBox_);

    // Button row.
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(7);
    pause_ = new FlatButton(qs(panel_text::kResume), ledgerPauseLook(true), this);
    pause_->setDisabledOpacity(0.45);
    QObject::connect(pause_, &QAbstractButton::clicked, this, callOf(actions_.togglePause));
    buttons->addWidget(pause_);
    FlatLook plain;
    plain.fill = ColorRole::Surface2;
    plain.border = ColorRole::Border2;
    plain.ink = ColorRole::Text;
    FlatLook addLook = plain;
    addLook.fontPx = 15;
    addLook.padH = 12;
    auto* add = new FlatButton(qs(panel_text::kAdd), addLook, this);
    add->setToolTipText(qs(panel_text::kAddTip));
    QObject::connect(add, &QAbstractButton::clicked, this, callOf(actions_.add));
    buttons->addWidget(add);
    FlatLook sendLook;
    sendLook.fill = ColorRole::Accent;
    sendLook.ink = ColorRole::AccentFg;
    sendLook.fontPx = 11.5;
    sendLook.padV = 8;
    sendLook.padH = 8;
    auto* send = new FlatButton(qs(panel_text::kSend), sendLook, this);
    send->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QObject::connect(send, &QAbstractButton::clicked, this, callOf(actions_.send));
    buttons->addWidget(send, 1);
    FlatLook expandLook = plain;
    expandLook.fontPx = 13;
    expandLook.weight = 400;
    expandLook.padH = 11;
    auto* expand = new FlatButton(qs(panel_text::kExpand), expandLook, this);
    expand->setToolTipText(qs(panel_text::kExpandTip));
    QObject::connect(expand, &QAbstractButton::clicked, this, callOf(actions_.expand));
    buttons->addWidget(expand);
    column_->addLayout(buttons);

    setContent(PanelContent{});
}

PanelCard::~PanelCard() = default;

void PanelCard::setNativeFrames(NativeFramesMaker make) {
    dot_->setNativeFrames(std::move(make));
}

void PanelCard::setContent(const PanelContent& content) {
    if (hasContent_ && content == content_) {
        return;
    }
    const bool first = !hasContent_;
    hasContent_ = true;
    if (first || content.status != content_.status) {
        dot_->set(content.status.color, content.status.paused);
        statusLabel_->setText(qs(content.status.label));
        statusLabel_->setColorRole(content.status.color);
    }
    if (first || content.total != content_.total) {
        total_->setTime(qs(content.total));
    }
    shares_->set(content.shares);
    syncRows(content);
    updateSnooze(content);
    updateButtons(content);
    content_ = content;
}

void PanelCard::syncRows(const PanelContent& content) {
    // Rows that went.
    for (auto it = rows_.begin(); it != rows_.end();) {
        const bool kept = std::any_of(content.rows.begin(), content.rows.end(),
                                      [&](const PanelRow& row) { return row.id == it->first; });
        if (kept) {
            ++it;
            continue;
        }
        rowsBox_->removeWidget(it->second);
        it->second->deleteLater();
        it = rows_.erase(it);
    }
    // New rows and changed ones, then the order of the ledger.
    for (std::size_t i = 0; i < content.rows.size(); ++i) {
        const PanelRow& row = content.rows[i];
        auto it = rows_.find(row.id);
        if (it == rows_.end()) {
            it =
                rows_.emplace(row.id, new Row(row, actions_, commands_, brixWebBase_, rowsScroll_->content()))
                    .first;
            // Made after the card took its theme: it takes it now, and follows the card from then on.
            adoptTheme(it->second);
        } else {
            it->second->set(row);
        }
        if (rowsBox_->indexOf(it->second) != static_cast<int>(i)) {
            rowsBox_->removeWidget(it->second);
            rowsBox_->insertWidget(static_cast<int>(i), it->second);
        }
    }
}

void PanelCard::updateSnooze(const PanelContent& content) {
    snoozeBox_->setVisible(content.snoozeRow);
    countdownPrefix_->setVisible(content.countdown.has_value());
    countdown_->setVisible(content.countdown.has_value());
    const QString countdown = qs(content.countdown.value_or(""));
    countdown_->setTime(countdown);
}

void PanelCard::updateButtons(const PanelContent& content) {
    if (pause_->label() != qs(content.pauseLabel)) {
        pause_->setLabel(qs(content.pauseLabel));
    }
    pause_->setLook(ledgerPauseLook(content.status.paused));
    pause_->setEnabled(!content.status.pauseDisabled);
}

void PanelCard::setPinned(bool pinned) {
    pin_->setPinned(pinned);
}

void PanelCard::setSignIn(std::optional<bool> loggedIn, bool busy, const std::optional<std::string>& error) {
    signInCard_->setVisible(loggedIn.has_value() && !*loggedIn);
    signInCard_->setBusy(busy);
    signInCard_->setActionLabel(qs(busy ? panel_text::kSignInBusy : panel_text::kSignInAction));
    signInCard_->setError(error ? std::optional<QString>(qs(*error)) : std::nullopt);
}

void PanelCard::setScheme(std::optional<bool> registered, bool busy,
                          const std::optional<std::string>& error) {
    schemeCard_->setVisible(registered.has_value() && !*registered);
    schemeCard_->setBusy(busy);
    schemeCard_->setActionLabel(qs(busy ? panel_text::kSchemeBusy : panel_text::kSchemeAction));
    schemeCard_->setError(error ? std::optional<QString>(qs(*error)) : std::nullopt);
}

QWidget* PanelCard::rowOf(const std::string& id) const {
    auto it = rows_.find(id);
    return it == rows_.end() ? nullptr : it->second;
}

void PanelCard::setShadowShown(bool shown) {
    if (shown == shadowShown_) {
        return;
    }
    shadowShown_ = shown;
    background_ = QPixmap();
    update();
}

void PanelCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    background_ = QPixmap();
    // The pin sits 4 px from the card's top and right edges, above the other content.
    pin_->move(width() - shadowMargins().right() - 4 - pin_->width(), 4);
    pin_->raise();
}

bool PanelCard::event(QEvent* event) {
    if (event->type() == themeChangedEventType()) {
        background_ = QPixmap();
        update();
    }
    return QWidget::event(event);
}

void PanelCard::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    Q_EMIT entered();
}

void PanelCard::setRowsMaxHeight(int height) {
    rowsMaxHeight_ = height;
    rowsScroll_->setMaximumHeight(std::max(0, height));
}

int PanelCard::rowsLimitForScreen() const {
    const QScreen* on = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!on) {
        return QWIDGETSIZE_MAX;
    }
    // The rest of the card with the room of its window's shadow, and a margin.
    return std::max(kMinRowsHeight, on->availableGeometry().height() - kCardWithoutRows);
}

void PanelCard::hideEvent(QHideEvent* event) {
    // The panel is hidden most of the day: its picture (as tall as the card, a few MB with many
    // requests) is drawn again when it opens.
    background_ = QPixmap();
    QWidget::hideEvent(event);
}

void PanelCard::showEvent(QShowEvent* event) {
    if (rowsMaxHeight_ == 0) {
        // The card may have moved to another display since.
        rowsScroll_->setMaximumHeight(rowsLimitForScreen());
    }
    QWidget::showEvent(event);
    if (slidIn_) {
        return;
    }
    slidIn_ = true;
    // Slidedown once, when first drawn: the effect goes again at the end, so ticks never pay for it.
    auto* effect = new QGraphicsOpacityEffect(this);
    effect->setOpacity(0);
    setGraphicsEffect(effect);
    QPointer<PanelCard> self(this);
    auto* slide = startAnimation(this, AnimationName::SlideDown, kSlideMs, cssEaseOut(), 1,
                                 [self, effect](const AnimationFrame& frame) {
                                     if (self && self->graphicsEffect() == effect) {
                                         effect->setOpacity(frame.opacity);
                                     }
                                 });
    QObject::connect(slide, &QVariantAnimation::finished, this, [self] {
        if (self) {
            self->setGraphicsEffect(nullptr);
        }
    });
}

void PanelCard::paintEvent(QPaintEvent* event) {
    // The card's box and shadow are drawn once per size and theme; a tick repaints only the
    // labels that changed, over this picture.
    const qreal dpr = devicePixelRatioF();
    if (background_.isNull() || background_.size() != size() * dpr) {
        const ThemeTokens& t = themeOf(this);
        background_ = QPixmap(size() * dpr);
        background_.setDevicePixelRatio(dpr);
        background_.fill(Qt::transparent);
        QPainter p(&background_);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).marginsRemoved(QMarginsF(shadowMargins()));
        if (shadowShown_) {
            paintShadow(p, box, metrics::radius, t.shadow);
        }
        // Square top corners, rounded bottom ones; a border on the left, right and bottom only.
        QPainterPath shape;
        const double r = metrics::radius;
        shape.moveTo(box.topLeft());
        shape.lineTo(box.topRight());
        shape.lineTo(box.right(), box.bottom() - r);
        shape.quadTo(box.bottomRight(), QPointF(box.right() - r, box.bottom()));
        shape.lineTo(box.left() + r, box.bottom());
        shape.quadTo(box.bottomLeft(), QPointF(box.left(), box.bottom() - r));
        shape.closeSubpath();
        p.fillPath(shape, t.surfaceSolid);
        QPainterPath edge;
        const QRectF in = box.adjusted(0.5, 0, -0.5, -0.5);
        edge.moveTo(in.topLeft());
        edge.lineTo(in.left(), in.bottom() - r);
        edge.quadTo(in.bottomLeft(), QPointF(in.left() + r, in.bottom()));
        edge.lineTo(in.right() - r, in.bottom());
        edge.quadTo(in.bottomRight(), QPointF(in.right(), in.bottom() - r));
        edge.lineTo(in.topRight());
        p.setPen(QPen(t.border2, metrics::bw));
        p.setBrush(Qt::NoBrush);
        p.drawPath(edge);
    }
    // Over what lies below: the translucent window has cleared the exposed area already, and on the
    // preview desk the desk shows through the shadow.
    QPainter p(this);
    const QRect exposed = event->rect();
    p.drawPixmap(exposed, background_, QRectF(exposed.topLeft() * dpr, exposed.size() * dpr));
}

} // namespace chronar
