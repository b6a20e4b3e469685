// The panel window's view: the card, kept at the strip's display edge, hidden shortly after the
// mouse leaves it unless pinned, closing itself after the actions that open another window.
#pragma once

#include "ledger/listeners.h"
#include "ledger/scheduler.h"
#include "shell/event_bus.h"
#include "ui/panel/panel_card.h"
#include "ui/view_context.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

namespace chronar {

class CardWindowShape;
class SignInStatus;
class UpdateTracker;

class PanelView : public QWidget {
    Q_OBJECT
public:
    explicit PanelView(ViewContext& context, QWidget* parent = nullptr);
    ~PanelView() override;

    PanelCard* card() const { return card_; }
    UpdateTracker* updates() const { return updates_; }
    bool pinned() const { return pinned_; }
    bool hidePending() const { return pendingHide_.has_value(); }
    std::optional<bool> schemeRegistered() const { return schemeRegistered_; }

    // Whether the window is cut to the card (no compositor).
    bool cutToCard() const;

    // What the mouse does; the window's enter and leave events come here too.
    void pointerLeft();
    void pointerEntered();
    void togglePin();
    // Cancels the hide timer, clears the pin and hides the panel.
    void closeAfterAction();

    QSize sizeHint() const override;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The pointer is over the card or not: the room of its shadow counts as outside.
    void pointerOverCard(bool over);
    PanelContent currentContent() const;
    void refresh();
    void refreshSignIn();
    void cancelHide();
    void place();
    QCoro::Task<void> checkScheme();
    QCoro::Task<void> registerScheme();

    Page& page_;
    ViewWindow window_;
    ServerServices* server_;
    UpdateTracker* updates_ = nullptr;
    PanelCard* card_;
    CardWindowShape* shape_;
    bool overCard_ = false;
    SignInStatus* signIn_ = nullptr;
    bool pinned_ = false;
    std::optional<Scheduler::Id> pendingHide_;
    std::optional<bool> schemeRegistered_;
    bool schemeBusy_ = false;
    std::optional<std::string> schemeError_;
    QSize placedSize_;
    bool stale_ = false; // the ledger or settings changed while the panel was hidden
    ScopedSubscription ledgerSubscription_;
    ScopedSubscription settingsSubscription_;
    std::vector<EventBus::Subscription> placementEvents_;
};

// The card's actions that go to the ledger (pause, resume, solo, snooze), shared by the panel and
// the preview desk; the rest is the host's.
PanelActions ledgerPanelActions(Page& page);

std::unique_ptr<QWidget> makePanelView(ViewContext& context);

} // namespace chronar
