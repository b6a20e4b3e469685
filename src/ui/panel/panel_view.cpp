#include "ui/panel/panel_view.h"

#include "ui/dialogs/update_banner.h"
#include "ui/dialogs/update_tracker.h"
#include "ui/widgets/card_window_shape.h"
#include "ui/widgets/theme_apply.h"

#include "ledger/clock.h"
#include "ledger/settings.h"
#include "server/errors.h"
#include "server/server_services.h"
#include "server/sign_in_status.h"

#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace chronar {

PanelView::PanelView(ViewContext& context, QWidget* parent)
    : QWidget(parent), page_(context.page), window_(context.window), server_(context.server) {
    setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSizeConstraint(QLayout::SetFixedSize);

    PanelActions actions = ledgerPanelActions(page_);
    actions.togglePin = [this] { togglePin(); };
    actions.signIn = [this] {
        // The browser comes up in front of everything: the panel goes first.
        invokeIgnoringFailure(page_.commands(), "hide_panel");
        if (signIn_) {
            signIn_->login();
        }
    };
    actions.registerScheme = [this] { registerScheme(); };
    actions.done = [this](const std::string& id) {
        if (EventBus* bus = page_.bus()) {
            bus->emit(events::kOpenFinish, Json{{"id", id}});
        }
        invokeIgnoringFailure(page_.commands(), "hide_panel");
    };
    actions.add = [this] {
        if (EventBus* bus = page_.bus()) {
            bus->emit(events::kOpenAdd);
        }
        closeAfterAction();
    };
    actions.send = [this] {
        if (EventBus* bus = page_.bus()) {
            bus->emit(events::kOpenSend);
        }
        closeAfterAction();
    };
    actions.expand = [this] {
        invokeIgnoringFailure(page_.commands(), "show_main");
        closeAfterAction();
    };
    const std::string brixBase = server_ ? server_->config().brixWebBase : std::string();
    card_ = new PanelCard(std::move(actions), page_.commands(), brixBase, this);
    column->addWidget(card_);
    // The window keeps room for the card's shadow. With a compositor that room lets the pointer and
    // clicks through to what lies below; without one it would show black, so the window is cut to
    // the card and no shadow is drawn.
    const auto box = [](QSize size) {
        return QRect(QPoint(), size).marginsRemoved(PanelCard::shadowMargins());
    };
    shape_ = new CardWindowShape(
        this, window_,
        [box](QSize size) {
            const QRect b = box(size);
            return roundedCardRegion(b.size(), metrics::radius, false).translated(b.topLeft());
        },
        [box](QSize size) { return QRegion(box(size)); });
    shape_->setOnCutChanged([this](bool cut) { card_->setShadowShown(!cut); });
    // Moves over the card's own area (its padding and the shadow's room) tell when the pointer
    // crosses the card's edge inside the window.
    card_->setMouseTracking(true);
    card_->installEventFilter(this);
    card_->setNativeFrames(
        [window = window_](const std::vector<QImage>& frames) { return window.nativeFrames(frames); });
    // The update banner: the card's column keeps 11 px between its parts, the banner 3 more.
    updates_ =
        new UpdateTracker(updateSourceOf(context), &page_.scheduler(), UpdateTracker::kCheckPeriodMs, this);
    card_->bannerSlot()->addWidget(new UpdateBanner(*updates_, 3, card_));
    updates_->start();

    if (server_) {
        signIn_ = new SignInStatus(server_->sharedSignIn(), page_.insideShell(), this);
        connect(signIn_, &SignInStatus::changed, this, [this] { refreshSignIn(); });
    }
    refreshSignIn();
    connect(card_, &PanelCard::entered, this, [this] {
        checkScheme();
        if (signIn_) {
            signIn_->recheck();
        }
    });

    // The panel is hidden most of the day. Hidden, it takes only what changes its rows or its size
    // (so that it shows at its place at once); the times catch up as it shows, before its window is
    // mapped.
    const auto follow = [this](const auto&) {
        if (!isVisible()) {
            PanelContent next = currentContent();
            if (sameLayout(next, card_->content())) {
                stale_ = true;
                return;
            }
            card_->setContent(next);
            stale_ = false;
            return;
        }
        refresh();
    };
    refresh();
    // A tick while hidden only leaves the times behind: nothing is derived for it (the countdown's
    // row comes and goes with the time, so a running snooze is followed in full).
    ledgerSubscription_ =
        page_.ledger().subscribe([this, follow, seen = page_.ledger().statePtr()](const auto& state) mutable {
            const bool timesOnly =
                !isVisible() && seen && state && !state->snoozeUntil && sameButTimes(*seen, *state);
            seen = state;
            if (timesOnly) {
                stale_ = true;
                return;
            }
            follow(state);
        });
    settingsSubscription_ = page_.settings().subscribe(follow);
    placementEvents_ = window_.onPlacementEvents([this] { place(); });
    checkScheme();
    // First placement once the view sits in its window.
    QTimer::singleShot(0, this, [this] { place(); });
}

PanelView::~PanelView() {
    cancelHide();
}

QSize PanelView::sizeHint() const {
    return card_->sizeHint();
}

void PanelView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (stale_) {
        refresh();
    }
}

PanelContent PanelView::currentContent() const {
    return panelContent(page_.ledger().state(), page_.settings().current()["appFields"], nowMs());
}

void PanelView::refresh() {
    stale_ = false;
    card_->setContent(currentContent());
}

void PanelView::refreshSignIn() {
    if (!signIn_) {
        card_->setSignIn(std::nullopt, false, std::nullopt);
        return;
    }
    card_->setSignIn(signIn_->loggedIn(), signIn_->busy(), signIn_->error());
}

QCoro::Task<void> PanelView::checkScheme() {
    QPointer<PanelView> self(this);
    CommandSurface* commands = page_.commands();
    if (!commands) {
        co_return;
    }
    bool registered = true;
    try {
        const Json answer = co_await commands->invoke("is_url_scheme_registered");
        registered = !answer.is_boolean() || answer.get<bool>();
    } catch (const std::exception&) {
        // A failed check counts as registered: it never blocks the panel.
    }
    if (!self) {
        co_return;
    }
    schemeRegistered_ = registered;
    card_->setScheme(schemeRegistered_, schemeBusy_, schemeError_);
}

QCoro::Task<void> PanelView::registerScheme() {
    QPointer<PanelView> self(this);
    CommandSurface* commands = page_.commands();
    if (schemeBusy_ || !commands) {
        co_return;
    }
    schemeError_.reset();
    schemeBusy_ = true;
    card_->setScheme(schemeRegistered_, schemeBusy_, schemeError_);
    bool ok = false;
    std::optional<std::string> error;
    try {
        co_await commands->invoke("register_url_scheme");
        ok = true;
    } catch (const UiError& e) {
        error = e.what();
    } catch (const std::exception&) {
        error = panel_text::kSchemeFailed;
    }
    if (!self) {
        co_return;
    }
    schemeBusy_ = false;
    schemeError_ = error;
    card_->setScheme(schemeRegistered_, schemeBusy_, schemeError_);
    if (ok) {
        co_await checkScheme();
    }
}

void PanelView::cancelHide() {
    if (pendingHide_) {
        page_.scheduler().cancel(*pendingHide_);
        pendingHide_.reset();
    }
}

void PanelView::pointerLeft() {
    if (pinned_) {
        return;
    }
    cancelHide();
    const int delay = static_cast<int>(panelHideDelayMs(page_.settings().current()));
    pendingHide_ = page_.scheduler().after(delay, [this] {
        pendingHide_.reset();
        invokeIgnoringFailure(page_.commands(), "hide_panel");
    });
}

void PanelView::pointerEntered() {
    cancelHide();
}

void PanelView::togglePin() {
    pinned_ = !pinned_;
    if (pinned_) {
        cancelHide();
    }
    card_->setPinned(pinned_);
}

void PanelView::closeAfterAction() {
    cancelHide();
    pinned_ = false;
    card_->setPinned(false);
    invokeIgnoringFailure(page_.commands(), "hide_panel");
}

bool PanelView::cutToCard() const {
    return shape_->cut();
}

void PanelView::pointerOverCard(bool over) {
    if (over == overCard_) {
        return;
    }
    overCard_ = over;
    if (over) {
        pointerEntered();
    } else {
        pointerLeft();
    }
}

void PanelView::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    pointerOverCard(card_->box().contains(card_->mapFrom(this, event->position().toPoint())));
}

void PanelView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    pointerOverCard(false);
}

bool PanelView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == card_ && event->type() == QEvent::MouseMove) {
        const auto* move = static_cast<QMouseEvent*>(event);
        pointerOverCard(card_->box().contains(move->position().toPoint()));
    }
    return QWidget::eventFilter(watched, event);
}

bool PanelView::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::LayoutRequest && sizeHint() != placedSize_ && placedSize_.isValid()) {
        place();
    }
    return handled;
}

void PanelView::place() {
    placedSize_ = sizeHint();
    window_.placeAtEdge(QSizeF(placedSize_));
}

PanelActions ledgerPanelActions(Page& page) {
    PanelActions actions;
    actions.togglePause = [&page] { page.ledger().togglePause(); };
    actions.pauseRow = [&page](const std::string& id) { page.ledger().pauseRow(id); };
    actions.resumeRow = [&page](const std::string& id) { page.ledger().resumeRow(id); };
    actions.soloRow = [&page](const std::string& id) { page.ledger().soloRow(id); };
    actions.snooze = [&page](int minutes) { page.ledger().snooze(minutes); };
    return actions;
}

std::unique_ptr<QWidget> makePanelView(ViewContext& context) {
    return std::make_unique<PanelView>(context);
}

} // namespace chronar
