/*
 * Assembles the main window over the page's ledger and settings and turns clicks into ledger
 * calls, commands and in-view dialogs. A change in the ledger or settings leads to refresh() while
 * the view is visible; otherwise it marks the view stale, and showEvent() catches up. refresh()
 * computes one MainContent from the state and hands it to the header, summary, cards and lists,
 * unless it equals the last one drawn. Dialogs live in QPointer slots, and restack() follows their
 * opening to keep the overlays in order. Coroutines that use the view after waiting hold a
 * QPointer to it, since it may be gone by then.
 */
#include "ui/main/main_view.h"

#include "ui/dialogs/update_banner.h"
#include "ui/dialogs/update_tracker.h"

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
#include "ui/main/card_slots.h"
#include "ui/main/main_context_menu.h"
#include "ui/main/main_header.h"
#include "ui/main/main_notice.h"
#include "ui/main/main_texts.h"
#include "ui/main/main_window_place.h"
#include "ui/main/request_lists.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/card_window_shape.h"
#include "ui/widgets/distribution_bar.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/qt_text.h"
#include "ui/widgets/scroll_body.h"
#include "ui/widgets/theme_apply.h"
#include "ui/widgets/themed_label.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace chronar {

namespace {

// The status pill: the status label in its colour on a tint.
class Pill : public ThemedLabel {
public:
    explicit Pill(QWidget* parent)
        : ThemedLabel(QString(), textStyle::body(11, 600), ColorRole::Accent, parent) {
        // Room between the text and the edge of the tint, which paintEvent() draws over the whole
        // widget.
        setContentsMargins(9, 3, 9, 3);
    }
    void set(const StatusSummary& status) {
        paused_ = status.paused;
        setText(qs(status.label));
        setColorRole(status.color);
        // The tint depends on paused_ alone, so a repaint is asked for even when text and colour
        // stay the same.
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        {
            // The block ends this painter before the base class paints the text: Qt allows only
            // one active painter on a widget at a time.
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

} // namespace

// Builds the widgets from top to bottom, then the overlays, then the timers and subscriptions. The
// subscriptions come after the widgets because their callback reaches cards_, bar_, lists_ and the
// header through refresh().
MainView::MainView(ViewContext& context, QWidget* parent)
    : QWidget(parent), page_(context.page), window_(context.window), server_(context.server) {
    // paintEvent() fills only a rounded card, so the corners outside it have to stay transparent.
    // The window region below uses the same metrics::radius; the two must change together.
    setAttribute(Qt::WA_TranslucentBackground);
    new CardWindowShape(this, window_, [](QSize size) { return roundedCardRegion(size, metrics::radius); });
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    header_ = new MainHeader(
        window_, [this] { toggleMenu(); }, this);
    column->addWidget(header_);

    auto* body = new ScrollBody(QMargins(16, 16, 16, 16), 0, this);
    QWidget* content = body->content();
    QVBoxLayout* bodyColumn = body->column();
    bannerSlot_ = new QWidget(content);
    auto* bannerColumn = new QVBoxLayout(bannerSlot_);
    bannerColumn->setContentsMargins(0, 0, 0, 0);
    // The tracker exists before the banner that takes a reference to it, but starts only at the
    // end of the constructor.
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
    // Kept as a plain QWidget because Pill is local to this file; refresh() casts it back, so
    // nothing but a Pill may be stored here.
    pill_ = pill;
    totalLine->addWidget(pill, 0, Qt::AlignBottom);
    totalLine->addStretch(1);
    totalColumn->addLayout(totalLine);
    flow->addWidget(totalBox);
    auto* buttons = new QWidget(summary);
    auto* buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(7);
    auto* add = new FlatButton(qs(main_text::kAdd),
                               {.fill = ColorRole::Surface2,
                                .border = ColorRole::Border2,
                                .ink = ColorRole::Text,
                                .fontPx = 12,
                                .weight = 600,
                                .padV = 8,
                                .padH = 14},
                               buttons);
    // The label is empty and the look is that of a running ledger until the first refresh() sets
    // both.
    pause_ = new FlatButton(QString(), ledgerPauseLook(false), buttons);
    auto* send = new FlatButton(qs(main_text::kSend),
                                {.fill = ColorRole::Accent,
                                 .ink = ColorRole::AccentFg,
                                 .fontPx = 12,
                                 .weight = 600,
                                 .padV = 8,
                                 .padH = 16},
                                buttons);
    buttonRow->addWidget(add);
    buttonRow->addWidget(pause_);
    buttonRow->addWidget(send);
    flow->addWidget(buttons);
    bodyColumn->addWidget(summary);
    bodyColumn->addSpacing(16);

    // The callbacks below capture this reference and so reach the page's ledger itself, even after
    // the constructor has returned. The ledger therefore has to outlive the widgets that hold
    // them.
    LedgerStore& ledger = page_.ledger();
    cards_ = std::make_unique<CardSlots>(
        ledger, [this] { openEditor(Editor::Idle); }, [this] { openEditor(Editor::Away); }, content,
        bodyColumn);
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
    // The number of groups is the view's own state, not the ledger's, so no subscription reports
    // the change and refresh() is called by hand.
    actions.moreArchive = [this] {
        archiveGroups_ += kArchiveMoreGroups;
        refresh();
    };
    const std::string brixBase = server_ ? server_->config().brixWebBase : std::string();
    lists_ = new RequestLists(std::move(actions), page_.commands(), brixBase, content);
    bodyColumn->addWidget(lists_);
    bodyColumn->addStretch(1);
    column->addWidget(body, 1);

    // Shared by the header menu and the notice, so both hang from the same group. It is asked anew
    // at each placing and therefore follows the header when the window is resized.
    const auto anchor = [this] { return header_->rightGroup(); };
    MainMenuActions menuActions;
    menuActions.refreshNames = [this] { refreshNames(); };
    menuActions.settings = [this] { invokeIgnoringFailure(page_.commands(), "show_settings"); };
    menuActions.registerScheme = [this] { registerScheme(); };
    menuActions.openLog = [this] { openLog(); };
    menuActions.signOut = [this] { signOut(); };
    menuActions.quit = [this] { invokeIgnoringFailure(page_.commands(), "quit_app"); };
    menuActions.closed = [this] { menuClosed(); };
    menuActions.dismissed = [this] { refresh(); };
    menu_ = new MainMenu(std::move(menuActions), anchor, this);
    contextMenu_ = new MainContextMenu(
        [this](const std::string& tno) {
            page_.ledger().dispatch("removeByTno", Json{{"tno", tno}});
        },
        this);
    noticeBubble_ = new MainNotice(anchor, this);

    connect(add, &QAbstractButton::clicked, this, [this] {
        // A page may have no bus; the click then does nothing.
        if (EventBus* bus = page_.bus()) {
            bus->emit(events::kOpenAdd);
        }
    });
    connect(pause_, &QAbstractButton::clicked, this, [&ledger] { ledger.togglePause(); });
    connect(send, &QAbstractButton::clicked, this, [this] { openSend(); });

    // showNotice() restarts this timer, so each notice gets its full time: with one at 0 s and
    // another at 3 s, the bubble goes at 8 s, not at 5 s.
    noticeTimer_.setSingleShot(true);
    noticeTimer_.setInterval(kNoticeMs);
    connect(&noticeTimer_, &QTimer::timeout, this, [this] {
        notice_.reset();
        noticeBubble_->set(notice_, menuOpen());
    });
    // Each move or resize restarts the wait, so a drag is stored once, after it has come to rest:
    // events at 0, 100 and 200 ms give a single write at 500 ms.
    geometryTimer_.setSingleShot(true);
    geometryTimer_.setInterval(kGeometrySaveMs);
    connect(&geometryTimer_, &QTimer::timeout, this, [this] { keepWindowPlace(window_, page_.store()); });

    // The window is hidden most of the day: its rows follow the ledger only while they can be seen,
    // and catch up when the window shows. A view made hidden draws nothing until then.
    const auto follow = [this](const auto&) {
        if (!isVisible()) {
            stale_ = true;
            cards_->passWhileHidden(page_.ledger().state());
            return;
        }
        refresh();
    };
    // A widget is not yet visible in its own constructor, so this call takes the hidden branch: it
    // passes the state to the cards and sets stale_, which makes the first showEvent() draw
    // everything.
    follow(nullptr);
    ledgerSubscription_ = page_.ledger().subscribe(follow);
    settingsSubscription_ = page_.settings().subscribe(follow);

    // The start, in this order: geometry and its saving, the reset event, the user, the version.
    restoreWindowPlace(window_, page_.store());
    window_.onMoved(&windowGuard_, [this] { geometryTimer_.start(); });
    window_.onResized(&windowGuard_, [this] { geometryTimer_.start(); });
    if (EventBus* bus = page_.bus()) {
        resetSubscription_ = bus->listen(
            events::kResetPositions, [this](const Payload&) { resetWindowPlace(window_, page_.store()); });
    }
    // A QCoro task runs at once up to its first suspension. The title is set below without waiting
    // for the sign-in, and takeUser() sets it again once the name is known.
    takeUser();
    updates_->start();
    const QString version = QCoreApplication::applicationVersion();
    // An application that has set no version falls back to the one built into the program.
    version_ = version.isEmpty() ? std::string(programVersion()) : version.toStdString();
    header_->setVersion(version_);
    updateTitle();
}

// Defined here because the header only declares CardSlots, and unique_ptr needs the complete type
// to delete it.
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

// Brings the widgets in line with the ledger and settings. Callers may run it freely: unchanged
// content ends it early, after the bar has been served.
void MainView::refresh() {
    stale_ = false;
    const LedgerState& state = page_.ledger().state();
    const Json& fields = page_.settings().current()["appFields"];
    const std::string today = todayKey();
    MainContent next = mainContent(state, fields, today, nowMs(),
                                   archive_.page(state.history, fields, today, archiveGroups_));
    // The bar takes the state itself, before the comparison, so a change that leaves MainContent
    // equal still reaches it.
    bar_->setState(state, unloggedTotal(state));
    // drawn_ covers the first run: content_ starts out default-constructed, and a first result
    // equal to that would otherwise never be drawn.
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
    cards_->set(content_);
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

// The overlays are in no layout, so a resize moves them only through here. Hidden ones are
// skipped, since opening them places them anew; the context menu spans the whole view.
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
        // Hiding is enough here: the menu's closed callback runs menuClosed(), which resets the
        // header button and brings back the notice.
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
    // False is passed outright, so the result does not depend on whether the menu already reports
    // itself hidden when its callback runs.
    noticeBubble_->set(notice_, false);
}

// Replaces a notice still on show. With the menu open the bubble stays hidden while the timer runs
// on, so the notice can expire unseen.
void MainView::showNotice(const std::string& text) {
    notice_ = text;
    noticeTimer_.start();
    noticeBubble_->set(notice_, menuOpen());
}

void MainView::openContextMenu(const std::string& tno, double held, QPoint globalPos) {
    // The click comes in screen coordinates, while the menu is a child of this view and needs the
    // view's own.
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
    // A send dialog already open is kept as it is. The other dialogs are replaced on each opening,
    // since they may be asked for another request or another kind of day totals.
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
    // Drops the old dialog first: the new one may be for a different id, and its slot holds only
    // one.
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

// Opens one editor for either kind of day totals; the kind decides the title, colour, starting
// days and the ledger call that takes the result. Both kinds share one slot, so opening one closes
// the other.
void MainView::openEditor(Editor editor) {
    drop(editor_);
    const LedgerState& state = page_.ledger().state();
    LedgerStore& ledger = page_.ledger();
    DayTotalsEditor::Spec spec;
    if (editor == Editor::Idle) {
        spec.title = qs(main_text::kIdleEditorTitle);
        spec.color = themeOf(this).idle;
        // Idle days are worked out from the state and today's key, while away days are taken from
        // the state as they stand.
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

// Each raise() puts a widget on top of its siblings, so the last one raised wins. With the send
// dialog open and the calendar opened from it, the send dialog is raised first and the calendar
// ends above it.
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

// Goes straight to the server services when there are any; otherwise it puts the same manual
// request on the bus. With neither, nothing happens.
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

// Tries a sign-in without asking the user, then shows the name. Without a server the name stays
// empty.
QCoro::Task<void> MainView::takeUser() {
    if (!server_) {
        co_return;
    }
    QPointer<MainView> self(this);
    SignInService& signIn = server_->signIn();
    co_await signIn.trySilent();
    // The view may have been destroyed during the wait, so no member is touched before this check.
    if (!self) {
        co_return;
    }
    userName_ = userDisplayName(signIn.currentUser());
    updateTitle();
}

// Runs the command and shows its outcome as a notice: the answer if it is a string, or the error
// text. An empty text or an answer of another type shows nothing.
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

// Unlike registerScheme(), success is silent: only a failure sets the text that becomes a notice.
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

// Uses no member after the wait, so it needs no QPointer to the view.
QCoro::Task<void> MainView::signOut() {
    if (!server_) {
        co_return;
    }
    // The shown name stays until the page restarts.
    co_await server_->signIn().logout();
}

// The view has no parent here; the returned pointer owns it.
std::unique_ptr<QWidget> makeMainView(ViewContext& context) {
    return std::make_unique<MainView>(context);
}

} // namespace chronar
