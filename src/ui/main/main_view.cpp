#include "ui/main/main_view.h"

#include "ui/dialogs/update_banner.h"
#include "ui/dialogs/update_tracker.h"

#include "core/failure.h"
#include "ledger/clock.h"
#include "ledger/format.h"
#include "ledger/settings.h"
#include "server/errors.h"
#include "server/server_services.h"
#include "shell/config.h"
#include "shell/events.h"
#include "ui/dialogs/day_calendar.h"
#include "ui/dialogs/day_totals_editor.h"
#include "ui/dialogs/finish_dialog.h"
#include "ui/dialogs/send_dialog.h"
#include "ui/main/cards.h"
#include "ui/main/main_texts.h"
#include "ui/main/request_lists.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/card_window_shape.h"
#include "ui/widgets/distribution_bar.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/painting.h"
#include "ui/widgets/qt_text.h"
#include "ui/widgets/scroll_body.h"
#include "ui/widgets/section_label.h"
#include "ui/widgets/theme_apply.h"
#include "ui/widgets/themed_label.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace chronar {

namespace {

// The 11 px accent square of the header.
class Mark : public QWidget {
public:
    explicit Mark(QWidget* parent) : QWidget(parent) { setFixedSize(11, 11); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(themeOf(this).accent);
        p.drawRoundedRect(QRectF(rect()), 3, 3);
    }
};

// The status pill: the status label in its colour on a tint.
class Pill : public ThemedLabel {
public:
    explicit Pill(QWidget* parent)
        : ThemedLabel(QString(), textStyle::body(11, 600), ColorRole::Accent, parent) {
        setContentsMargins(9, 3, 9, 3);
    }
    void set(const StatusSummary& status) {
        paused_ = status.paused;
        setText(qs(status.label));
        setColorRole(status.color);
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(paused_ ? fixed::pausedTint() : themeOf(this).accentDim);
            p.drawRoundedRect(QRectF(rect()), metrics::radiusSm, metrics::radiusSm);
        }
        ThemedLabel::paintEvent(event);
    }

private:
    bool paused_ = false;
};

// A floating box: surface-solid, bw border in border2, radiusSm, the theme shadow around it.
void paintFloatingBox(QPainter& p, const QRectF& box, const ThemeTokens& t) {
    paintShadow(p, box, metrics::radiusSm, t.shadow);
    paintBox(p, box, metrics::radiusSm, t.surfaceSolid, t.border2);
}

constexpr int kShadowRoom = 24;

// An entry of the header menu or the context menu: an icon and a text 9 px apart.
class MenuEntry : public PaintedButton {
public:
    MenuEntry(const QString& icon, const QString& text, bool danger, QWidget* parent)
        : PaintedButton(parent), icon_(icon), danger_(danger) {
        setLabel(text);
    }
    QSize sizeHint() const override {
        const QFontMetrics fm(bodyFont(12, 600));
        return {11 + 13 + 9 + fm.horizontalAdvance(label()) + 11, std::max(13, fm.height()) + 16};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const ThemeTokens& t = themeOf(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse() || showsFocusRing(this)) {
            p.setPen(Qt::NoPen);
            p.setBrush(danger_ ? fixed::dangerMenuHover() : t.surface3);
            p.drawRoundedRect(QRectF(rect()), metrics::radiusSm - 3, metrics::radiusSm - 3);
        }
        const QColor ink = danger_ ? t.danger : t.text2;
        paintIcon(p, QRectF(11, 0, 13, height()), icon_, 13, ink);
        p.setFont(bodyFont(12, 600));
        p.setPen(ink);
        p.drawText(QRectF(11 + 13 + 9, 0, width() - 44, height()), Qt::AlignVCenter | Qt::AlignLeft, label());
    }

private:
    QString icon_;
    bool danger_;
};

class Separator : public QWidget {
public:
    explicit Separator(QWidget* parent) : QWidget(parent) { setFixedHeight(9); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(QRect(6, 4, width() - 12, 1), themeOf(this).border);
    }
};

// The window forgets its kept place and shows centred on its display, at its first size.
void resetMainWindow(ViewWindow& window, LocalStore* store) {
    if (store) {
        store->remove(kMainGeometryKey);
    }
    window.setLogicalSize(QSize(kMainDefaultWidth, kMainDefaultHeight));
    if (const auto display = window.displayOfWindow()) {
        const WindowGeometry centred =
            chronar::resetGeometry(display->size.width(), display->size.height(), display->scaleFactor);
        window.setLogicalPosition(QPointF(centred.x, centred.y));
    }
    window.show();
    window.focus();
}

struct MainStandIn : QObject {
    EventBus::Subscription reset;
};

} // namespace

// ---------------------------------------------------------------------------------------------

// 34 px, surface2, a border line below; the window's drag handle.
class MainView::Header : public QWidget {
public:
    explicit Header(MainView* view) : QWidget(view), view_(view) {
        setFixedHeight(metrics::headH);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(13, 0, 10, 1);
        row->setSpacing(10);
        row->addWidget(new Mark(this));
        auto* name = new ThemedLabel(qs(main_text::kProduct),
                                     TextStyle{.px = 12, .weight = 700, .letterSpacingEm = -0.01},
                                     ColorRole::Text, this);
        row->addWidget(name);
        version_ = new ThemedLabel(QString(), textStyle::body(11), ColorRole::Text3, this);
        row->addWidget(version_);
        counts_ = new ThemedLabel(QString(), textStyle::body(11), ColorRole::Text3, this);
        row->addSpacing(4);
        row->addWidget(counts_);
        row->addStretch(1);
        right_ = new QWidget(this);
        auto* rightRow = new QHBoxLayout(right_);
        rightRow->setContentsMargins(0, 0, 0, 0);
        rightRow->setSpacing(2);
        person_ = new QLabel(right_);
        rightRow->addWidget(person_);
        rightRow->addSpacing(3);
        user_ = new ElidedLabel(QString(), textStyle::body(11), ColorRole::Text2, right_);
        user_->setMaximumWidth(170);
        rightRow->addWidget(user_);
        rightRow->addSpacing(6);
        FlatLook menuLook;
        menuLook.ink = ColorRole::Text2;
        menuLook.fontPx = 16;
        menuLook.weight = 400;
        menuLook.padV = 0;
        menuLook.padH = 0;
        menuButton_ = new FlatButton(qs(main_text::kMenu), menuLook, right_);
        menuButton_->setFixedSize(26, 22);
        menuButton_->setToolTipText(qs(main_text::kMenuTip));
        rightRow->addWidget(menuButton_);
        FlatLook hideLook = menuLook;
        hideLook.fontPx = 14;
        auto* hide = new FlatButton(qs(main_text::kHide), hideLook, right_);
        hide->setFixedSize(26, 22);
        hide->setToolTipText(qs(main_text::kHideTip));
        rightRow->addWidget(hide);
        row->addWidget(right_);
        connect(menuButton_, &QAbstractButton::clicked, view_, [this] { view_->toggleMenu(); });
        connect(hide, &QAbstractButton::clicked, view_, [this] { view_->window_.hide(); });
        setUser(std::string());
    }

    void setVersion(const std::string& version) {
        version_->setText(version.empty() ? QString() : qs(main_text::kVersionPrefix) + qs(version));
    }
    void setCounts(int active, int paused) {
        counts_->setText(QString::number(active) + qs(main_text::kActiveCount) + QString::number(paused) +
                         qs(main_text::kPausedCount));
    }
    void setUser(const std::string& name) {
        user_->setText(qs(name));
        user_->setVisible(!name.empty());
        person_->setVisible(!name.empty());
        refreshIcon();
    }
    void setMenuOpen(bool open) {
        FlatLook look = menuButton_->look();
        look.fill = open ? std::optional<ColorRole>(ColorRole::Surface3) : std::nullopt;
        menuButton_->setLook(look);
    }
    // The right-hand group (name, menu and hide buttons), in the view's coordinates.
    QRect rightGroup() const { return QRect(mapTo(view_, right_->pos()), right_->size()); }

protected:
    void paintEvent(QPaintEvent*) override {
        const ThemeTokens& t = themeOf(this);
        QPainter p(this);
        p.fillRect(rect(), t.surface2);
        p.fillRect(QRect(0, height() - 1, width(), 1), t.border);
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) {
            view_->window_.startDragging();
        }
    }
    bool event(QEvent* event) override {
        if (event->type() == themeChangedEventType()) {
            refreshIcon();
        }
        return QWidget::event(event);
    }

private:
    void refreshIcon() {
        person_->setPixmap(
            iconPixmap(QStringLiteral("person"), 11, themeOf(this).text2, devicePixelRatioF()));
    }

    MainView* view_;
    ThemedLabel* version_;
    ThemedLabel* counts_;
    QWidget* right_;
    QLabel* person_;
    ElidedLabel* user_;
    FlatButton* menuButton_;
};

// The header menu: a transparent layer over the window (a click on it closes the menu) and the
// menu box under the header's right-hand group.
class MainView::Menu : public QWidget {
public:
    explicit Menu(MainView* view) : QWidget(view), view_(view) {
        box_ = new QWidget(this);
        auto* column = new QVBoxLayout(box_);
        column->setContentsMargins(5 + kShadowRoom, 5, 5 + kShadowRoom, 5 + kShadowRoom);
        column->setSpacing(0);
        const auto entry = [&](const char* icon, const char* text, const char* tip, bool danger,
                               std::function<void()> action) {
            auto* button = new MenuEntry(QString::fromUtf8(icon), qs(text), danger, box_);
            if (tip) {
                button->setToolTipText(qs(tip));
                button->setAccessibleName(qs(text));
            }
            connect(button, &QAbstractButton::clicked, view_, [this, action] {
                // Every entry first closes the menu.
                hide();
                action();
            });
            column->addWidget(button);
        };
        entry("refresh", main_text::kRefreshNames, main_text::kRefreshNamesTip, false,
              [this] { view_->refreshNames(); });
        entry("gear", main_text::kSettings, main_text::kSettingsTip, false,
              [this] { invokeIgnoringFailure(view_->page_.commands(), "show_settings"); });
        column->addWidget(new Separator(box_));
        entry("link", main_text::kRegisterScheme, main_text::kRegisterSchemeTip, false,
              [this] { view_->registerScheme(); });
        entry("document", main_text::kOpenLog, main_text::kOpenLogTip, false, [this] { view_->openLog(); });
        column->addWidget(new Separator(box_));
        entry("sign-out", main_text::kSignOut, nullptr, false, [this] { view_->signOut(); });
        column->addWidget(new Separator(box_));
        entry("power", main_text::kQuit, nullptr, true,
              [this] { invokeIgnoringFailure(view_->page_.commands(), "quit_app"); });
        hide();
    }

    void place() {
        setGeometry(view_->rect());
        const QRect anchor = view_->header_->rightGroup();
        const QSize size = box_->sizeHint().expandedTo(QSize(184 + 2 * kShadowRoom, 0));
        box_->setGeometry(anchor.right() + 1 + kShadowRoom - size.width(), anchor.bottom() + 1 + 6,
                          size.width(), size.height());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRect box = box_->geometry().adjusted(kShadowRoom, 0, -kShadowRoom, -kShadowRoom);
        paintFloatingBox(p, box, themeOf(this));
    }
    void mousePressEvent(QMouseEvent* event) override {
        event->accept();
        hide();
        view_->refresh();
    }
    // However the menu closes (an entry, a click beside it, the "⋮" button), the header's button
    // and the notice it covered come back. A window hidden with the menu open keeps it open.
    void hideEvent(QHideEvent* event) override {
        QWidget::hideEvent(event);
        if (isHidden()) {
            view_->menuClosed();
        }
    }

private:
    MainView* view_;
    QWidget* box_;
};

// The context menu of the request lists: a transparent layer over the window and the box with
// "Odstranit z Chronaru", which asks first when the ticket holds collected time.
class MainView::ContextMenu : public QWidget {
public:
    explicit ContextMenu(MainView* view) : QWidget(view), view_(view) {
        box_ = new QWidget(this);
        auto* column = new QVBoxLayout(box_);
        column->setContentsMargins(5, 5, 5, 5);
        column->setSpacing(0);
        remove_ = new MenuEntry(QStringLiteral("bin"), qs(main_text::kRemove), true, box_);
        column->addWidget(remove_);
        confirm_ = new QWidget(box_);
        auto* confirmColumn = new QVBoxLayout(confirm_);
        confirmColumn->setContentsMargins(6, 6, 6, 6);
        confirmColumn->setSpacing(9);
        question_ = new QLabel(confirm_);
        question_->setWordWrap(true);
        question_->setTextFormat(Qt::RichText);
        question_->setFont(bodyFont(11));
        confirmColumn->addWidget(question_);
        auto* buttons = new QHBoxLayout();
        buttons->setSpacing(6);
        FlatLook cancelLook;
        cancelLook.border = ColorRole::Border2;
        cancelLook.ink = ColorRole::Text2;
        cancelLook.fontPx = 11;
        cancelLook.weight = 600;
        cancelLook.padV = 7;
        cancelLook.padH = 10;
        auto* cancel = new FlatButton(qs(main_text::kRemoveCancel), cancelLook, confirm_);
        FlatLook removeLook = cancelLook;
        removeLook.border.reset();
        removeLook.fill = ColorRole::Danger;
        removeLook.fixedInk = fixed::white();
        removeLook.weight = 700;
        auto* remove = new FlatButton(qs(main_text::kRemoveConfirm), removeLook, confirm_);
        cancel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        remove->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        buttons->addWidget(cancel, 1);
        buttons->addWidget(remove, 1);
        confirmColumn->addLayout(buttons);
        column->addWidget(confirm_);
        connect(remove_, &QAbstractButton::clicked, this, [this] {
            if (held_ > 0) {
                ask();
            } else {
                removeTicket();
            }
        });
        connect(cancel, &QAbstractButton::clicked, this, [this] { hide(); });
        connect(remove, &QAbstractButton::clicked, this, [this] { removeTicket(); });
        hide();
    }

    void open(const std::string& tno, double held, QPoint at) {
        tno_ = tno;
        held_ = held;
        at_ = at;
        remove_->show();
        confirm_->hide();
        setGeometry(view_->rect());
        place();
        show();
        raise();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintFloatingBox(p, box_->geometry(), themeOf(this));
    }
    void mousePressEvent(QMouseEvent* event) override {
        event->accept();
        hide();
    }
    void contextMenuEvent(QContextMenuEvent* event) override {
        event->accept();
        hide();
    }

private:
    void place() {
        const MenuSpot spot = contextMenuSpot(at_.x(), at_.y(), view_->width(), view_->height());
        const QSize size = box_->sizeHint().expandedTo(QSize(kContextMenuWidth, 0));
        box_->setGeometry(spot.left, spot.top, size.width(),
                          box_->layout()->hasHeightForWidth()
                              ? box_->layout()->totalHeightForWidth(size.width())
                              : size.height());
    }
    void ask() {
        const ThemeTokens& t = themeOf(this);
        question_->setStyleSheet(QString());
        question_->setText(QStringLiteral("<span style=\"color:%1; line-height:145%\">%2<b style=\"color:%3; "
                                          "font-family:monospace\">%4</b>%5</span>")
                               .arg(t.text2.name(), qs(main_text::kRemoveQuestion).toHtmlEscaped(),
                                    t.danger.name(), qs(formatClock(held_)),
                                    qs(main_text::kRemoveQuestionEnd).toHtmlEscaped()));
        question_->setAccessibleName(qs(main_text::kRemoveQuestion) + qs(formatClock(held_)) +
                                     qs(main_text::kRemoveQuestionEnd));
        remove_->hide();
        confirm_->show();
        place();
        update();
    }
    void removeTicket() {
        hide();
        view_->page_.ledger().dispatch("removeByTno", Json{{"tno", tno_}});
    }

    MainView* view_;
    QWidget* box_;
    MenuEntry* remove_;
    QWidget* confirm_;
    QLabel* question_;
    std::string tno_;
    double held_ = 0;
    QPoint at_;
};

// The notice bubble under the header's right end.
class MainView::Notice : public QWidget {
public:
    explicit Notice(MainView* view) : QWidget(view), view_(view) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12 + kShadowRoom, 9, 12 + kShadowRoom, 9 + kShadowRoom);
        label_ = new ThemedLabel(QString(), textStyle::body(11), ColorRole::Text, this);
        label_->setWordWrap(true);
        label_->setMaximumWidth(300 - 24);
        row->addWidget(label_);
        hide();
    }
    void set(const std::optional<std::string>& text, bool menuOpen) {
        label_->setText(text ? qs(*text) : QString());
        setVisible(text.has_value() && !menuOpen);
        if (isVisible()) {
            place();
            raise();
        }
    }
    void place() {
        const QRect anchor = view_->header_->rightGroup();
        const QSize size = sizeHint();
        setGeometry(anchor.right() + 1 + kShadowRoom - size.width(), anchor.bottom() + 1 + 6, size.width(),
                    size.height());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintFloatingBox(p, QRectF(rect()).adjusted(kShadowRoom, 0, -kShadowRoom, -kShadowRoom),
                         themeOf(this));
    }

private:
    MainView* view_;
    ThemedLabel* label_;
};

// ---------------------------------------------------------------------------------------------

MainView::MainView(ViewContext& context, QWidget* parent)
    : QWidget(parent), page_(context.page), window_(context.window), server_(context.server) {
    setAttribute(Qt::WA_TranslucentBackground);
    new CardWindowShape(this, window_, [](QSize size) { return roundedCardRegion(size, metrics::radius); });
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    header_ = new Header(this);
    column->addWidget(header_);

    auto* body = new ScrollBody(QMargins(16, 16, 16, 16), 0, this);
    QWidget* content = body->content();
    QVBoxLayout* bodyColumn = body->column();
    bannerSlot_ = new QWidget(content);
    auto* bannerColumn = new QVBoxLayout(bannerSlot_);
    bannerColumn->setContentsMargins(0, 0, 0, 0);
    updates_ =
        new UpdateTracker(updateSourceOf(context), &page_.scheduler(), UpdateTracker::kCheckPeriodMs, this);
    bannerColumn->addWidget(new UpdateBanner(*updates_, 14, bannerSlot_));
    bodyColumn->addWidget(bannerSlot_);

    // The summary: the unlogged total with the status pill, and the ledger-wide buttons.
    auto* summary = new QWidget(content);
    auto* flow = new FlowLayout(summary, 18, 10);
    flow->setAlignBottom(true);
    flow->setLastAtRight(true);
    auto* totalBox = new QWidget(summary);
    auto* totalColumn = new QVBoxLayout(totalBox);
    totalColumn->setContentsMargins(0, 0, 0, 0);
    totalColumn->setSpacing(3);
    totalColumn->addWidget(new ThemedLabel(qs(main_text::kUnlogged), textStyle::caps(10, 600, 0.08),
                                           ColorRole::Text3, totalBox));
    auto* totalLine = new QHBoxLayout();
    totalLine->setSpacing(9);
    total_ = new TimeLabel(TextStyle{.px = 42, .weight = 600, .mono = true, .letterSpacingEm = -0.03},
                           ColorRole::Text, totalBox);
    totalLine->addWidget(total_, 0, Qt::AlignBottom);
    auto* pill = new Pill(totalBox);
    pill_ = pill;
    totalLine->addWidget(pill, 0, Qt::AlignBottom);
    totalLine->addStretch(1);
    totalColumn->addLayout(totalLine);
    flow->addWidget(totalBox);
    auto* buttons = new QWidget(summary);
    auto* buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(7);
    FlatLook addLook;
    addLook.fill = ColorRole::Surface2;
    addLook.border = ColorRole::Border2;
    addLook.ink = ColorRole::Text;
    addLook.fontPx = 12;
    addLook.weight = 600;
    addLook.padV = 8;
    addLook.padH = 14;
    auto* add = new FlatButton(qs(main_text::kAdd), addLook, buttons);
    pause_ = new FlatButton(QString(), ledgerPauseLook(false), buttons);
    FlatLook sendLook;
    sendLook.fill = ColorRole::Accent;
    sendLook.ink = ColorRole::AccentFg;
    sendLook.fontPx = 12;
    sendLook.weight = 600;
    sendLook.padV = 8;
    sendLook.padH = 16;
    auto* send = new FlatButton(qs(main_text::kSend), sendLook, buttons);
    buttonRow->addWidget(add);
    buttonRow->addWidget(pause_);
    buttonRow->addWidget(send);
    flow->addWidget(buttons);
    bodyColumn->addWidget(summary);
    bodyColumn->addSpacing(16);

    LedgerStore& ledger = page_.ledger();
    // Each card sits in a slot that keeps 14 px below it and goes with it.
    const auto slot = [&](QWidget* card) {
        auto* box = new QWidget(content);
        auto* boxColumn = new QVBoxLayout(box);
        boxColumn->setContentsMargins(0, 0, 0, 14);
        card->setParent(box);
        boxColumn->addWidget(card);
        bodyColumn->addWidget(box);
        return box;
    };
    pausedCard_ = new PausedCard([&ledger](int minutes) { ledger.snooze(minutes); });
    pausedSlot_ = slot(pausedCard_);
    idleCard_ =
        new AccountingCard(AccountingCard::Kind::Idle,
                           {[&ledger](double amount) { ledger.applyIdle(amount); },
                            [&ledger] { ledger.dismissIdle(); }, [this] { openEditor(Editor::Idle); }});
    idleSlot_ = slot(idleCard_);
    awayCard_ =
        new AccountingCard(AccountingCard::Kind::Away,
                           {[&ledger](double amount) { ledger.applyAway(amount); },
                            [&ledger] { ledger.dismissAway(); }, [this] { openEditor(Editor::Away); }});
    awaySlot_ = slot(awayCard_);
    bar_ = new DistributionBar(ledger, content);
    bodyColumn->addWidget(bar_);
    bodyColumn->addSpacing(16);

    ListActions actions;
    actions.pauseRow = [&ledger](const std::string& id) { ledger.pauseRow(id); };
    actions.resumeRow = [&ledger](const std::string& id) { ledger.resumeRow(id); };
    actions.soloRow = [&ledger](const std::string& id) { ledger.soloRow(id); };
    actions.redistribute = [&ledger](const std::string& id, double share) { ledger.redistribute(id, share); };
    actions.setAbsolute = [&ledger](const std::string& id, double seconds) {
        ledger.setAbsolute(id, seconds);
    };
    actions.openFinish = [this](const std::string& id) { openFinish(id); };
    actions.openCalendar = [this](const std::string& id) { openCalendar(id); };
    actions.activate = [&ledger](const std::string& tno) { ledger.activate(tno); };
    actions.soloActivate = [&ledger](const std::string& tno) { ledger.soloActivate(tno); };
    actions.refreshNames = [this] { refreshNames(); };
    actions.contextMenu = [this](const std::string& tno, double held, QPoint globalPos) {
        openContextMenu(tno, held, globalPos);
    };
    actions.moreArchive = [this] {
        archiveGroups_ += kArchiveMoreGroups;
        refresh();
    };
    const std::string brixBase = server_ ? server_->config().brixWebBase : std::string();
    lists_ = new RequestLists(std::move(actions), page_.commands(), brixBase, content);
    bodyColumn->addWidget(lists_);
    bodyColumn->addStretch(1);
    column->addWidget(body, 1);

    menu_ = new Menu(this);
    contextMenu_ = new ContextMenu(this);
    noticeBubble_ = new Notice(this);

    connect(add, &QAbstractButton::clicked, this, [this] {
        if (EventBus* bus = page_.bus()) {
            bus->emit(events::kOpenAdd);
        }
    });
    connect(pause_, &QAbstractButton::clicked, this, [&ledger] { ledger.togglePause(); });
    connect(send, &QAbstractButton::clicked, this, [this] { openSend(); });

    noticeTimer_.setSingleShot(true);
    noticeTimer_.setInterval(kNoticeMs);
    connect(&noticeTimer_, &QTimer::timeout, this, [this] {
        notice_.reset();
        noticeBubble_->set(notice_, menuOpen());
    });
    geometryTimer_.setSingleShot(true);
    geometryTimer_.setInterval(kGeometrySaveMs);
    connect(&geometryTimer_, &QTimer::timeout, this, [this] { saveGeometry(); });

    // The window is hidden most of the day: its rows follow the ledger only while they can be seen,
    // and catch up when the window shows. A view made hidden draws nothing until then.
    const auto follow = [this](const auto&) {
        if (!isVisible()) {
            stale_ = true;
            // A card that goes while the window is hidden starts again at 100 % when it comes back
            // (looked at only while a card is up: this runs at every tick).
            if (idleShown_ || awayShown_) {
                const CardTotals cards = cardTotals(page_.ledger().state(), todayKey());
                idleShown_ = idleShown_ && cards.idle > 0;
                awayShown_ = awayShown_ && cards.away > 0;
            }
            return;
        }
        refresh();
    };
    follow(nullptr);
    ledgerSubscription_ = page_.ledger().subscribe(follow);
    settingsSubscription_ = page_.settings().subscribe(follow);

    // The start, in this order: geometry and its saving, the reset event, the user, the version.
    restoreGeometry();
    window_.onMoved(&windowGuard_, [this] { geometryTimer_.start(); });
    window_.onResized(&windowGuard_, [this] { geometryTimer_.start(); });
    if (EventBus* bus = page_.bus()) {
        resetSubscription_ =
            bus->listen(events::kResetPositions, [this](const Payload&) { resetGeometry(); });
    }
    takeUser();
    updates_->start();
    const QString version = QCoreApplication::applicationVersion();
    version_ = version.isEmpty() ? std::string(programVersion()) : version.toStdString();
    header_->setVersion(version_);
    updateTitle();
}

MainView::~MainView() = default;

bool MainView::menuOpen() const {
    return menu_->isVisible();
}

void MainView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (stale_) {
        refresh();
    }
}

void MainView::refresh() {
    stale_ = false;
    const LedgerState& state = page_.ledger().state();
    const Json& fields = page_.settings().current()["appFields"];
    const std::string today = todayKey();
    MainContent next = mainContent(state, fields, today, nowMs(),
                                   archive_.page(state.history, fields, today, archiveGroups_));
    bar_->setState(state, unloggedTotal(state));
    if (drawn_ && next == content_) {
        return;
    }
    content_ = std::move(next);
    drawn_ = true;
    header_->setCounts(content_.activeCount, content_.pausedCount);
    total_->setTime(qs(content_.totalText));
    static_cast<Pill*>(pill_)->set(content_.status);
    pause_->setLabel(qs(content_.pauseLabel));
    pause_->setLook(ledgerPauseLook(content_.status.paused));
    pause_->setEnabled(!content_.status.pauseDisabled);
    pausedSlot_->setVisible(content_.pausedCard);
    if (content_.pausedCard) {
        pausedCard_->set(content_.status, content_.countdown);
    }
    const bool idle = content_.cards.idle > 0;
    if (idle && !idleShown_) {
        idleCard_->restart();
    }
    idleShown_ = idle;
    idleSlot_->setVisible(idle);
    if (idle) {
        idleCard_->set(content_.cards.idle, content_.cards.idleDays);
    }
    const bool away = content_.cards.away > 0;
    if (away && !awayShown_) {
        awayCard_->restart();
    }
    awayShown_ = away;
    awaySlot_->setVisible(away);
    if (away) {
        awayCard_->set(content_.cards.away, content_.cards.awayDays);
    }
    lists_->set(content_);
}

void MainView::paintEvent(QPaintEvent*) {
    const ThemeTokens& t = themeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), metrics::radius, metrics::radius);
    p.fillPath(path, t.surfaceSolid);
}

void MainView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeOverlays();
}

void MainView::placeOverlays() {
    if (menu_->isVisible()) {
        menu_->place();
    }
    if (noticeBubble_->isVisible()) {
        noticeBubble_->place();
    }
    if (contextMenu_->isVisible()) {
        contextMenu_->setGeometry(rect());
    }
}

void MainView::toggleMenu() {
    if (menu_->isVisible()) {
        menu_->hide();
        return;
    }
    header_->setMenuOpen(true);
    menu_->place();
    menu_->show();
    menu_->raise();
    // The notice stays hidden while the menu is open.
    noticeBubble_->set(notice_, true);
}

void MainView::menuClosed() {
    header_->setMenuOpen(false);
    noticeBubble_->set(notice_, false);
}

void MainView::showNotice(const std::string& text) {
    notice_ = text;
    noticeTimer_.start();
    noticeBubble_->set(notice_, menuOpen());
}

void MainView::openContextMenu(const std::string& tno, double held, QPoint globalPos) {
    contextMenu_->open(tno, held, mapFromGlobal(globalPos));
    restack();
}

namespace {

// An in-view dialog goes, and its slot is empty at once.
template <class Dialog> void drop(QPointer<Dialog>& slot) {
    if (slot) {
        slot->hide();
        slot->deleteLater();
        slot = nullptr;
    }
}

// The dialog's close (its buttons, the backdrop) drops it from its slot.
template <class Dialog> void closesItself(QPointer<Dialog>& slot) {
    slot->setOnClose([&slot] { drop(slot); });
}

} // namespace

void MainView::openSend() {
    if (send_) {
        return;
    }
    send_ = new SendDialog(page_.ledger(), backendSubmit(server_), DialogMode::InView, this);
    closesItself(send_);
    send_->setOnOpenCalendar([this](const std::string& id) { openCalendar(id); });
    adoptTheme(send_);
    send_->show();
    restack();
}

void MainView::openFinish(const std::string& id) {
    drop(finish_);
    finish_ = new FinishDialog(page_.ledger(), id, backendSubmit(server_), DialogMode::InView, this);
    closesItself(finish_);
    finish_->setOnOpenCalendar([this](const std::string& requestId) { openCalendar(requestId); });
    adoptTheme(finish_);
    finish_->show();
    restack();
}

void MainView::openCalendar(const std::string& id) {
    drop(calendar_);
    calendar_ = new DayCalendar(page_.ledger(), id, DialogMode::InView, this);
    closesItself(calendar_);
    adoptTheme(calendar_);
    calendar_->show();
    restack();
}

void MainView::openEditor(Editor editor) {
    drop(editor_);
    const LedgerState& state = page_.ledger().state();
    LedgerStore& ledger = page_.ledger();
    DayTotalsEditor::Spec spec;
    if (editor == Editor::Idle) {
        spec.title = qs(main_text::kIdleEditorTitle);
        spec.color = themeOf(this).idle;
        spec.days = idleEditorDays(state, todayKey());
        spec.confirm = [&ledger](const DayTotals& days) { ledger.commitIdleDays(days); };
    } else {
        spec.title = qs(main_text::kAwayEditorTitle);
        spec.color = awayColor();
        spec.days = state.awayDays;
        spec.confirm = [&ledger](const DayTotals& days) { ledger.commitAwayDays(days); };
    }
    editor_ = new DayTotalsEditor(std::move(spec), DialogMode::InView, this);
    closesItself(editor_);
    adoptTheme(editor_);
    editor_->show();
    restack();
}

void MainView::restack() {
    // Bottom to top: the context menu, the send dialog, the finish dialog, the day calendar, the
    // day totals editor; the header menu and the notice above them all.
    if (contextMenu_->isVisible()) {
        contextMenu_->raise();
    }
    for (QWidget* dialog : {static_cast<QWidget*>(send_.data()), static_cast<QWidget*>(finish_.data()),
                            static_cast<QWidget*>(calendar_.data()), static_cast<QWidget*>(editor_.data())}) {
        if (dialog) {
            dialog->raise();
        }
    }
    if (menu_->isVisible()) {
        menu_->raise();
    }
    if (noticeBubble_->isVisible()) {
        noticeBubble_->raise();
    }
}

void MainView::refreshNames() {
    if (server_) {
        server_->refreshNames("manual");
    } else if (EventBus* bus = page_.bus()) {
        bus->emit(events::kRefreshNames, Json{{"scope", "manual"}});
    }
}

void MainView::updateTitle() {
    header_->setUser(userName_);
    window_.setTitle(mainWindowTitle(version_, userName_));
}

QCoro::Task<void> MainView::takeUser() {
    if (!server_) {
        co_return;
    }
    QPointer<MainView> self(this);
    SignInService& signIn = server_->signIn();
    co_await signIn.trySilent();
    if (!self) {
        co_return;
    }
    userName_ = userDisplayName(signIn.currentUser());
    updateTitle();
}

QCoro::Task<void> MainView::registerScheme() {
    QPointer<MainView> self(this);
    CommandSurface* commands = page_.commands();
    if (!commands) {
        co_return;
    }
    std::string text;
    try {
        const Json answer = co_await commands->invoke("register_url_scheme");
        text = answer.is_string() ? answer.get<std::string>() : std::string();
    } catch (const UiError& e) {
        text = e.message();
    } catch (const std::exception&) {
        text = main_text::kRegisterFailed;
    }
    if (self && !text.empty()) {
        self->showNotice(text);
    }
}

QCoro::Task<void> MainView::openLog() {
    QPointer<MainView> self(this);
    CommandSurface* commands = page_.commands();
    if (!commands) {
        co_return;
    }
    std::optional<std::string> failure;
    try {
        co_await commands->invoke("open_log");
    } catch (const UiError& e) {
        failure = e.message();
    } catch (const std::exception&) {
        failure = main_text::kOpenLogFailed;
    }
    if (self && failure) {
        self->showNotice(*failure);
    }
}

QCoro::Task<void> MainView::signOut() {
    if (!server_) {
        co_return;
    }
    // The shown name stays until the page restarts.
    co_await server_->signIn().logout();
}

void MainView::restoreGeometry() {
    LocalStore* store = page_.store();
    if (!store) {
        return;
    }
    const StoreRead read = store->get(kMainGeometryKey);
    if (!read.ok() || read.value.empty()) {
        return;
    }
    const auto geometry = restoredGeometry(Json::parse(read.value, nullptr, false));
    if (!geometry) {
        return;
    }
    window_.setLogicalSize(QSize(geometry->w, geometry->h));
    // A position on a display that is gone would put the window out of reach: it is centred instead.
    std::vector<DisplayArea> areas;
    if (WindowOps* windows = window_.ops()) {
        ignoreFailure("displays", [&] {
            for (const DisplayInfo& d : windows->displays()) {
                areas.push_back(
                    {d.position.x(), d.position.y(), d.size.width(), d.size.height(), d.scaleFactor});
            }
        });
    }
    if (onSomeDisplay(*geometry, areas)) {
        window_.setLogicalPosition(QPointF(geometry->x, geometry->y));
    } else if (const auto display = window_.displayOfWindow()) {
        const WindowGeometry centred =
            chronar::resetGeometry(display->size.width(), display->size.height(), display->scaleFactor);
        window_.setLogicalPosition(QPointF(centred.x, centred.y));
    }
}

void MainView::saveGeometry() {
    LocalStore* store = page_.store();
    const auto position = window_.outerPosition();
    const auto size = window_.innerSize();
    if (!store || !position || !size) {
        return;
    }
    const double scale = window_.scaleFactor() > 0 ? window_.scaleFactor() : 1.0;
    const WindowGeometry geometry{static_cast<int>(std::lround(position->x() / scale)),
                                  static_cast<int>(std::lround(position->y() / scale)),
                                  static_cast<int>(std::lround(size->width() / scale)),
                                  static_cast<int>(std::lround(size->height() / scale))};
    store->set(kMainGeometryKey, geometryJson(geometry).dump());
}

void MainView::resetGeometry() {
    resetMainWindow(window_, page_.store());
}

std::unique_ptr<QWidget> makeMainView(ViewContext& context) {
    return std::make_unique<MainView>(context);
}

std::unique_ptr<QObject> makeMainStandIn(ViewContext& context) {
    auto standIn = std::make_unique<MainStandIn>();
    if (EventBus* bus = context.page.bus()) {
        standIn->reset =
            bus->listen(events::kResetPositions,
                        [window = context.window, store = context.page.store()](const Payload&) mutable {
                            // Showing the window makes its view, which takes over from here on.
                            resetMainWindow(window, store);
                        });
    }
    return standIn;
}

} // namespace chronar
