// The main window's view: the header with the menu, the summary with the ledger-wide buttons, the
// paused, idle and away cards, the distribution bar and the request lists, with the send and finish
// dialogs, the day calendar and the day totals editors opening inside it. The header and its menu,
// the context menu, the notice bubble, the cards' slots and the window's kept place have files of
// their own.
#pragma once

#include "ledger/listeners.h"
#include "shell/event_bus.h"
#include "ui/dialogs/day_calendar.h"
#include "ui/dialogs/day_totals_editor.h"
#include "ui/dialogs/finish_dialog.h"
#include "ui/dialogs/send_dialog.h"
#include "ui/main/main_content.h"
#include "ui/view_context.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace chronar {

class CardSlots;
class DistributionBar;
class FlatButton;
class MainContextMenu;
class MainHeader;
class MainMenu;
class MainNotice;
class RequestLists;
class ThemedLabel;
class TimeLabel;
class UpdateTracker;

class MainView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kNoticeMs = 5000;
    static constexpr int kGeometrySaveMs = 300;

    explicit MainView(ViewContext& context, QWidget* parent = nullptr);
    ~MainView() override;

    const MainContent& content() const { return content_; }
    RequestLists* lists() const { return lists_; }
    // The place of the update banner, at the top of the body.
    QWidget* bannerSlot() const { return bannerSlot_; }
    UpdateTracker* updates() const { return updates_; }
    const std::optional<std::string>& notice() const { return notice_; }
    bool menuOpen() const;
    std::string userName() const { return userName_; }

    // What the controls do, callable directly.
    void openSend();
    void openFinish(const std::string& id);
    void openCalendar(const std::string& id);
    enum class Editor { Idle, Away };
    void openEditor(Editor editor);
    void showNotice(const std::string& text);
    void toggleMenu();
    void openContextMenu(const std::string& tno, double held, QPoint globalPos);

    SendDialog* sendDialog() const { return send_; }
    FinishDialog* finishDialog() const { return finish_; }
    DayCalendar* calendar() const { return calendar_; }
    DayTotalsEditor* editor() const { return editor_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void restack();
    void placeOverlays();
    void updateTitle();
    // The header menu closed, however it was: its button and the notice it covered come back.
    void menuClosed();
    // The menu's entry and the active section's button: a manual refresh of the names.
    void refreshNames();
    QCoro::Task<void> takeUser();
    QCoro::Task<void> registerScheme();
    QCoro::Task<void> openLog();
    QCoro::Task<void> signOut();

    Page& page_;
    ViewWindow window_;
    ServerServices* server_;
    MainContent content_;
    bool drawn_ = false;
    // A change arrived while the window was hidden: drawn when it shows.
    bool stale_ = false;
    int archiveGroups_ = kArchiveFirstGroups;
    ArchiveCache archive_;
    std::string version_;
    std::string userName_;
    std::optional<std::string> notice_;

    MainHeader* header_;
    MainMenu* menu_;
    MainContextMenu* contextMenu_;
    MainNotice* noticeBubble_;
    QWidget* bannerSlot_;
    UpdateTracker* updates_;
    TimeLabel* total_;
    QWidget* pill_;
    FlatButton* pause_;
    std::unique_ptr<CardSlots> cards_;
    DistributionBar* bar_;
    RequestLists* lists_;

    QPointer<SendDialog> send_;
    QPointer<FinishDialog> finish_;
    QPointer<DayCalendar> calendar_;
    QPointer<DayTotalsEditor> editor_;

    QTimer noticeTimer_;
    QTimer geometryTimer_;
    QObject windowGuard_;
    ScopedSubscription ledgerSubscription_;
    ScopedSubscription settingsSubscription_;
    EventBus::Subscription resetSubscription_;
};

std::unique_ptr<QWidget> makeMainView(ViewContext& context);

} // namespace chronar
