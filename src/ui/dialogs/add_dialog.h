// The add-request dialog: behind a sign-in gate, the plan and the helpdesk lists of the requests
// assigned to the user with a search over both, and a field for a ticket number the user knows. One
// dialog per opening; it follows the ledger state of its page, so rows change as requests are
// activated, paused or resumed anywhere. Rows are kept by ticket number and updated in place.
#pragma once

#include "ledger/listeners.h"
#include "server/backend.h"
#include "ui/dialogs/add_content.h"
#include "ui/dialogs/add_rows.h"
#include "ui/dialogs/add_ticket_field.h"
#include "ui/widgets/dialog_frame.h"

#include <QCoro/QCoroTask>
#include <QLineEdit>

#include <functional>
#include <map>
#include <optional>
#include <string>

class QLabel;
class QScrollArea;

namespace chronar {

class AttentionCard;
class DialogHeader;
class FlatButton;
class Page;
class ServerServices;
class SignInStatus;
class ThemedLabel;

struct AddDialogEnv {
    Page& page;
    // Null: no lists and no lookups (a page without server services).
    ServerServices* server = nullptr;
    // Closing the way the host closes ("✕", a successful lookup).
    std::function<void()> close;
    // The header row was pressed: the window follows the pointer (empty inside a page).
    std::function<void()> drag;
};

class AddDialog : public DialogFrame {
    Q_OBJECT
public:
    static constexpr int kGateWidth = 460;
    static constexpr int kFullWidth = 860;
    static constexpr int kInPageListHeight = 440;

    AddDialog(AddDialogEnv env, DialogMode mode, QWidget* parent = nullptr);
    ~AddDialog() override;

    const AddContent& content() const { return content_; }
    bool listsShown() const;
    bool loading() const { return loading_; }
    const std::optional<std::string>& lookupError() const { return lookupError_; }
    // The lists as if they had just arrived from the server.
    void setLists(AssignableLists lists);
    void setSearch(const QString& text);
    // What "✕", Escape and a successful lookup do.
    void setCloseAction(std::function<void()> close) { env_.close = std::move(close); }

    TicketNumberField* numberField() const { return number_; }
    QLineEdit* searchField() const { return search_; }
    FlatButton* lookupButton() const { return lookup_; }
    AttentionCard* signInCard() const { return signInCard_; }
    QScrollArea* planList() const { return planScroll_; }
    // The row of a listed item, or null; the plan's rows by date and ticket.
    QWidget* helpdeskRow(const std::string& tno) const;
    QWidget* planRow(const std::string& date, const std::string& tno) const;
    QWidget* planGroup(const std::string& date) const;

    // The number lookup (the button, or Enter in the number field).
    QCoro::Task<void> lookUp();

Q_SIGNALS:
    // Every new content, after the widgets follow it (tests wait on it).
    void contentChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    void buildGate(QVBoxLayout* box);
    void buildFull(QVBoxLayout* box);
    void refresh();
    void refreshGate();
    void refreshTool();
    void syncPlan();
    void scrollToAnchor();
    QCoro::Task<void> fetch();
    void activate(const AddItem& item, bool solo);

    AddDialogEnv env_;
    DialogMode mode_;
    AddRowEnv rowEnv_;
    SignInStatus* signIn_ = nullptr;
    AssignableLists lists_;
    AddContent content_;
    bool hasContent_ = false;
    bool loading_ = false;
    std::optional<std::string> lookupError_;
    std::optional<std::string> anchor_;
    bool anchorPending_ = false;
    bool focusedOnce_ = false;

    // Null until built: the frame's event filter sees the box's children come.
    DialogHeader* header_ = nullptr;
    QLabel* subtitle_;
    QWidget* gate_;
    ThemedLabel* checking_;
    AttentionCard* signInCard_;
    ThemedLabel* signInHint_;
    QWidget* full_;
    TicketNumberField* number_;
    FlatButton* lookup_;
    QLineEdit* search_;
    QWidget* clearSearch_;
    ThemedLabel* error_;
    AddListColumn* planColumn_;
    AddListColumn* helpdeskColumn_;
    QScrollArea* planScroll_ = nullptr;
    QVBoxLayout* planBox_;
    ThemedLabel* planEmpty_;
    QVBoxLayout* helpdeskBox_;
    ThemedLabel* helpdeskEmpty_;
    std::map<std::string, AddDayGroup*> groups_;
    std::map<std::string, AddItemRow*> helpdeskRows_;
    ScopedSubscription ledgerSubscription_;
    ScopedSubscription settingsSubscription_;
};

} // namespace chronar
