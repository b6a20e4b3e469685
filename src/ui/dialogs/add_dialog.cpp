/*
 * Builds the dialog in which the user picks assigned items to activate, and keeps it in step with
 * the sign-in, the ledger, the settings and the search text. Two bodies share the box, a sign-in
 * gate and the full lists, and refreshGate shows one of them. Changes of data or search go through
 * refresh, which derives a new AddContent and touches the widgets only when it differs from the
 * last. A row's activation goes out as a ledger action and comes back through the ledger
 * subscription. A newly arrived plan is scrolled to its day after its first paint.
 */
#include "ui/dialogs/add_dialog.h"

#include "core/text.h"
#include "ledger/format.h"
#include "page/page.h"
#include "server/server_services.h"
#include "server/sign_in_status.h"
#include "ui/widgets/attention_card.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/chip_label.h"
#include "ui/widgets/dialog_parts.h"
#include "ui/widgets/icon_mark.h"
#include "ui/widgets/qt_text.h"
#include "ui/widgets/scroll_body.h"
#include "ui/widgets/theme_apply.h"
#include "ui/widgets/themed_field.h"
#include "ui/widgets/themed_label.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QVBoxLayout>

namespace chronar {

namespace {

// Starts without text: refresh() writes the text that fits the search and shows the label only
// while its column has no rows.
ThemedLabel* emptyLabel(QWidget* parent) {
    auto* label = new ThemedLabel(QString(), textStyle::body(11), ColorRole::Text3, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setContentsMargins(10, 22, 10, 22);
    label->setWordWrap(true);
    return label;
}

} // namespace

AddDialog::AddDialog(AddDialogEnv env, DialogMode mode, QWidget* parent)
    : DialogFrame(mode, kFullWidth, parent), env_(std::move(env)),
      mode_(mode), rowEnv_{env_.page, env_.server ? env_.server->config().brixWebBase : std::string(),
                           [this](const AddItem& item, bool solo) { activate(item, solo); }} {
    setAccessibleName(qs(add_text::kTitle));
    QVBoxLayout* box = boxLayout();

    header_ = new DialogHeader(this->box());
    auto* title = new ThemedLabel(qs(add_text::kTitle), textStyle::body(14, 700), ColorRole::Text, header_);
    header_->row()->addWidget(title);
    subtitle_ = new ThemedLabel(qs(add_text::kSubtitle), textStyle::body(11), ColorRole::Text3, header_);
    header_->row()->addWidget(subtitle_);
    header_->row()->addStretch(1);
    header_->installEventFilter(this);
    connect(header_, &DialogHeader::closeRequested, this, [this] {
        if (env_.close) {
            env_.close();
        }
    });
    box->addWidget(header_);

    buildGate(box);
    buildFull(box);

    if (env_.server) {
        signIn_ = new SignInStatus(env_.server->sharedSignIn(), env_.page.insideShell(), this);
        connect(signIn_, &SignInStatus::changed, this, [this] { refreshGate(); });
    }
    // The refresh calls write to widgets of both bodies, so they come after buildGate and
    // buildFull. refreshGate also has to follow the creation of signIn_: while that is null it
    // takes the user as signed in and opens the lists.
    refreshGate();
    refreshTool();
    refresh();
    ledgerSubscription_ = env_.page.ledger().subscribe([this](const auto&) { refresh(); });
    settingsSubscription_ = env_.page.settings().subscribe([this](const auto&) { refresh(); });
    fetch();
}

AddDialog::~AddDialog() = default;

void AddDialog::buildGate(QVBoxLayout* box) {
    gate_ = new QWidget(this->box());
    auto* column = new QVBoxLayout(gate_);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    checking_ = new ThemedLabel(qs(add_text::kChecking), textStyle::body(12), ColorRole::Text3, gate_);
    checking_->setAlignment(Qt::AlignCenter);
    column->addWidget(checking_);
    signInCard_ = new AttentionCard({qs(add_text::kSignInTitle), qs(add_text::kSignInText), std::nullopt,
                                     qs(add_text::kSignInAction), qs(add_text::kSignInTip),
                                     [this] {
                                         // signIn_ is made after this card and stays null without
                                         // a server, so it is looked up at the click and not when
                                         // the card is built.
                                         if (signIn_) {
                                             signIn_->login();
                                         }
                                     }},
                                    gate_);
    column->addWidget(signInCard_);
    signInHint_ = new ThemedLabel(qs(add_text::kSignInHint), textStyle::body(11), ColorRole::Text3, gate_);
    signInHint_->setWordWrap(true);
    column->addWidget(signInHint_);
    column->addStretch(1);
    box->addWidget(gate_, 1);
}

void AddDialog::buildFull(QVBoxLayout* box) {
    full_ = new QWidget(this->box());
    auto* column = new QVBoxLayout(full_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* tool = new DialogBand(full_, DialogBand::Line::Below);
    auto* toolColumn = new QVBoxLayout(tool);
    toolColumn->setContentsMargins(15, 12, 15, 13);
    toolColumn->setSpacing(8);
    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(new ThemedLabel(qs(add_text::kNumberCaption), textStyle::caps(10, 600, 0.06),
                                   ColorRole::Text3, tool));
    number_ = new TicketNumberField(tool);
    number_->setFont(monoFont(12));
    number_->setTextMargins(9, 7, 9, 7);
    number_->setFixedWidth(120);
    number_->setPlaceholderText(qs(add_text::kNumberPlaceholder));
    number_->setToolTip(qs(add_text::kNumberTip));
    number_->setAccessibleName(qs(add_text::kNumberCaption));
    number_->setAccessibleDescription(qs(add_text::kNumberTip));
    connect(number_, &QLineEdit::textChanged, this, [this] { refreshTool(); });
    connect(number_, &QLineEdit::returnPressed, this, [this] { lookUp(); });
    row->addWidget(number_);
    FlatLook lookupLook;
    lookupLook.fill = ColorRole::Accent;
    lookupLook.ink = ColorRole::AccentFg;
    lookupLook.fontPx = 11;
    lookupLook.weight = 600;
    lookupLook.padV = 7;
    lookupLook.padH = 13;
    lookup_ = new FlatButton(qs(add_text::kLookup), lookupLook, tool);
    lookup_->setDisabledOpacity(0.5);
    lookup_->setToolTipText(qs(add_text::kLookupTip));
    connect(lookup_, &QAbstractButton::clicked, this, [this] { lookUp(); });
    row->addWidget(lookup_);

    auto* searchBox = new ThemedBox(metrics::radiusSm, ColorRole::SurfaceSolid, ColorRole::Border2, tool);
    searchBox->setMinimumWidth(240);
    searchBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* searchRow = new QHBoxLayout(searchBox);
    searchRow->setContentsMargins(10, 1, 5, 1);
    searchRow->setSpacing(6);
    searchRow->addWidget(new IconMark(QStringLiteral("magnifier"), 13, ColorRole::Text3, searchBox));
    search_ = new ThemedField(searchBox);
    search_->setFont(bodyFont(12));
    search_->setTextMargins(0, 6, 0, 6);
    search_->setPlaceholderText(qs(add_text::kSearchPlaceholder));
    search_->setAccessibleName(qs(add_text::kSearchPlaceholder));
    // Each edit updates the clear button and then filters both columns. Both calls use widgets
    // made further down, so the text must not be changed before buildFull has finished.
    connect(search_, &QLineEdit::textChanged, this, [this] {
        refreshTool();
        refresh();
    });
    searchRow->addWidget(search_, 1);
    FlatLook clearLook;
    clearLook.ink = ColorRole::Text3;
    clearLook.fontPx = 12;
    clearLook.weight = 400;
    clearLook.padV = 2;
    clearLook.padH = 6;
    auto* clear = new FlatButton(qs(add_text::kClearSearch), clearLook, searchBox);
    clear->setToolTipText(qs(add_text::kClearSearchTip));
    // Clearing the text emits textChanged, which filters anew and hides this button. The focus
    // goes back to the field so that the user can type on.
    connect(clear, &QAbstractButton::clicked, this, [this] {
        search_->clear();
        search_->setFocus(Qt::OtherFocusReason);
    });
    clearSearch_ = clear;
    searchRow->addWidget(clear);
    row->addWidget(searchBox, 1);
    toolColumn->addLayout(row);
    error_ = new ThemedLabel(QString(), textStyle::body(10.5), ColorRole::Danger, tool);
    error_->setWordWrap(true);
    toolColumn->addWidget(error_);
    column->addWidget(tool);

    auto* columns = new QWidget(full_);
    auto* side = new QHBoxLayout(columns);
    side->setContentsMargins(0, 0, 0, 0);
    side->setSpacing(0);
    planColumn_ = new AddListColumn(qs(add_text::kPlan), qs(add_text::kPlanHint), true, columns);
    helpdeskColumn_ = new AddListColumn(qs(add_text::kHelpdesk), qs(add_text::kHelpdeskHint), false, columns);
    side->addWidget(planColumn_, 1);
    side->addWidget(helpdeskColumn_, 1);
    // In BareFill mode the columns take the height that the tool band leaves. In the other modes
    // they have a fixed height, so the number of rows doesn't change the size of the dialog.
    if (mode_ == DialogMode::BareFill) {
        column->addWidget(columns, 1);
    } else {
        columns->setFixedHeight(kInPageListHeight);
        column->addWidget(columns);
    }

    // Both the viewport and the content widget are watched for the paint that follows the arrival
    // of a plan; see eventFilter.
    planScroll_ = planColumn_->scroll();
    planScroll_->viewport()->installEventFilter(this);
    planScroll_->widget()->installEventFilter(this);
    // The groups have a layout of their own inside the list, so syncPlan can work on it without
    // meeting the empty label and the stretch below. The stretch keeps a short list at the top.
    // The helpdesk column is built the same way.
    planBox_ = new QVBoxLayout();
    planBox_->setContentsMargins(0, 0, 0, 0);
    planBox_->setSpacing(11);
    planColumn_->list()->addLayout(planBox_);
    planEmpty_ = emptyLabel(planColumn_->content());
    planColumn_->list()->addWidget(planEmpty_);
    planColumn_->list()->addStretch(1);

    helpdeskBox_ = new QVBoxLayout();
    helpdeskBox_->setContentsMargins(0, 0, 0, 0);
    helpdeskBox_->setSpacing(5);
    helpdeskColumn_->list()->addLayout(helpdeskBox_);
    helpdeskEmpty_ = emptyLabel(helpdeskColumn_->content());
    helpdeskColumn_->list()->addWidget(helpdeskEmpty_);
    helpdeskColumn_->list()->addStretch(1);

    box->addWidget(full_, 1);
}

// Asks whether the lists would be seen if the dialog itself were shown, so the answer depends on
// the gate and not on the dialog being on screen.
bool AddDialog::listsShown() const {
    return full_->isVisibleTo(const_cast<AddDialog*>(this));
}

// The sign-in has three states: unset shows the "checking" text, false shows the card with its
// hint, true shows the lists. Without signIn_ the state counts as true. An unset state keeps the
// gate closed, so the lists don't flash up before the answer is there.
void AddDialog::refreshGate() {
    const std::optional<bool> loggedIn = signIn_ ? signIn_->loggedIn() : std::optional<bool>(true);
    const bool open = loggedIn.value_or(false);
    const bool busy = signIn_ && signIn_->busy();
    gate_->setVisible(!open);
    full_->setVisible(open);
    subtitle_->setVisible(open);
    checking_->setVisible(!loggedIn.has_value());
    signInCard_->setVisible(loggedIn.has_value() && !*loggedIn);
    signInHint_->setVisible(loggedIn.has_value() && !*loggedIn);
    signInCard_->setBusy(busy);
    signInCard_->setActionLabel(qs(busy ? add_text::kSignInBusy : add_text::kSignInAction));
    const auto error = signIn_ ? signIn_->error() : std::nullopt;
    signInCard_->setError(error ? std::optional<QString>(qs(*error)) : std::nullopt);
    // The gate is narrower than the lists, so the box changes its width with the state; in
    // BareFill mode the width is left alone.
    if (mode_ != DialogMode::BareFill) {
        setBoxWidth(open ? kFullWidth : kGateWidth);
    }
}

// Brings the tool band in line with the two fields, loading_ and lookupError_; whoever changes one
// of those must call it. The clear button goes by the raw text: a search of blanks filters
// nothing, yet it can still be cleared.
void AddDialog::refreshTool() {
    const bool searching = !search_->text().isEmpty();
    clearSearch_->setVisible(searching);
    number_->setEnabled(!loading_);
    const QString label = qs(loading_ ? add_text::kLookupBusy : add_text::kLookup);
    if (lookup_->label() != label) {
        lookup_->setLabel(label);
    }
    // A number of blanks only leaves the button off, and a running lookup turns off both the
    // button and the field.
    lookup_->setEnabled(!loading_ && !trimmed(number_->text().toStdString()).empty());
    error_->setVisible(lookupError_.has_value());
    error_->setText(qs(lookupError_.value_or("")));
}

void AddDialog::setLists(AssignableLists lists) {
    lists_ = std::move(lists);
    // The plan scrolls to its day once, when the list arrives; later searches don't scroll.
    anchor_ = anchorDate(lists_.plan, todayKey());
    // An empty plan has no anchor, so nothing is left waiting for a paint.
    anchorPending_ = anchor_.has_value();
    refresh();
    // refresh() returns early when the new lists give the same content, and then nothing would be
    // repainted. The explicit update brings the paint that eventFilter waits for.
    planScroll_->viewport()->update();
}

void AddDialog::setSearch(const QString& text) {
    search_->setText(text);
}

// Safe to call on any change, since equal content ends it before a widget is touched. The date is
// read on each run, so after midnight the day labels and emphasis move on with the next call.
void AddDialog::refresh() {
    AddContent next =
        addContent(lists_, env_.page.ledger().state(), env_.page.settings().current()["appFields"],
                   search_->text().toStdString(), todayKey());
    // hasContent_ lets the first run through whatever content_ holds at the start.
    if (hasContent_ && next == content_) {
        return;
    }
    hasContent_ = true;
    // syncPlan reads content_, so the new value has to be in place before it runs.
    content_ = std::move(next);
    syncPlan();
    syncItemRows(helpdeskBox_, helpdeskRows_, content_.helpdesk, true, rowEnv_);
    planColumn_->count()->setText(QString::number(content_.planCount));
    helpdeskColumn_->count()->setText(QString::number(content_.helpdeskCount));
    planEmpty_->setText(qs(content_.planEmpty));
    planEmpty_->setVisible(content_.plan.empty());
    helpdeskEmpty_->setText(qs(content_.helpdeskEmpty));
    helpdeskEmpty_->setVisible(content_.helpdesk.empty());
    Q_EMIT contentChanged();
}

// The date serves as the key of a group. addContent collects the groups in a map by date, so no
// key comes twice.
void AddDialog::syncPlan() {
    QWidget* parent = planColumn_->content();
    syncKeyedWidgets(
        planBox_, groups_, content_.plan, [](const PlanGroup& group) { return group.date; },
        [&](const PlanGroup& group) { return new AddDayGroup(group, rowEnv_, parent); });
}

// Null when the ticket has no row at present, for instance because the search filters it out.
QWidget* AddDialog::helpdeskRow(const std::string& tno) const {
    auto it = helpdeskRows_.find(tno);
    return it == helpdeskRows_.end() ? nullptr : it->second;
}

QWidget* AddDialog::planGroup(const std::string& date) const {
    auto it = groups_.find(date);
    return it == groups_.end() ? nullptr : it->second;
}

// Two steps, as one ticket may be planned on several days: first the group of the date, then the
// row within it. Null without such a group.
QWidget* AddDialog::planRow(const std::string& date, const std::string& tno) const {
    auto it = groups_.find(date);
    return it == groups_.end() ? nullptr : it->second->row(tno);
}

void AddDialog::scrollToAnchor() {
    if (!anchor_) {
        return;
    }
    // The list's layout settles first: the group's place is measured, not guessed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    auto it = groups_.find(*anchor_);
    // The anchor comes from the whole plan, but a search may have removed its group; then the list
    // stays where it is.
    if (it == groups_.end()) {
        return;
    }
    QWidget* viewport = planScroll_->viewport();
    // The top is measured from the viewport's edge and so already includes the current scroll
    // position; that is why the difference is added to the bar's value. With a viewport of 400, a
    // group of 100 and its top at 350, delta is 350 - 150 = 200. The bar limits the result to its
    // range, so days near either end can't be fully centred.
    const int groupTop = it->second->mapTo(viewport, QPoint(0, 0)).y();
    const int delta = groupTop - (viewport->height() - it->second->height()) / 2;
    QScrollBar* bar = planScroll_->verticalScrollBar();
    bar->setValue(bar->value() + delta);
}

bool AddDialog::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange) {
        // Made before it had its window: what was coloured then takes the window's theme now.
        for (QWidget* widget : findChildren<QWidget*>()) {
            // sendEvent delivers before it returns, so an event on the stack is enough. Each
            // widget gets a fresh one, and findChildren reaches nested widgets too.
            QEvent changed(themeChangedEventType());
            QCoreApplication::sendEvent(widget, &changed);
        }
    }
    return DialogFrame::event(event);
}

void AddDialog::showEvent(QShowEvent* event) {
    DialogFrame::showEvent(event);
    // Done once, so that showing the dialog again doesn't take the keyboard from another field.
    // While the gate is closed the chance is kept for a later show.
    if (!focusedOnce_ && listsShown()) {
        // The search has the keyboard: typing filters at once.
        focusedOnce_ = true;
        search_->setFocus(Qt::OtherFocusReason);
    }
}

void AddDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // Escape is accepted even without a close handler, so it doesn't travel on to the parent
        // widget.
        event->accept();
        if (env_.close) {
            env_.close();
        }
        return;
    }
    DialogFrame::keyPressEvent(event);
}

bool AddDialog::eventFilter(QObject* watched, QEvent* event) {
    // The left press is consumed once the drag has been started, so the header itself doesn't
    // handle it.
    if (header_ && watched == header_ && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && env_.drag) {
        env_.drag();
        return true;
    }
    // The paint is only noticed, not consumed: it goes on to the base class and the frame is drawn
    // as usual. While the gate hides the list no paint comes, and the request waits until the list
    // is seen.
    if (planScroll_ && (watched == planScroll_->viewport() || watched == planScroll_->widget()) &&
        event->type() == QEvent::Paint && anchorPending_) {
        // The frame with the arrived list is being drawn: centre the anchor's day right after it.
        anchorPending_ = false;
        // The flag is cleared first, so the paints of viewport and content lead to one scroll.
        // Scrolling waits for the event loop because it moves the widgets being painted and forces
        // their layout. The guarded pointer makes the call do nothing if the dialog is gone by
        // then.
        QPointer<AddDialog> self(this);
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (self) {
                    self->scrollToAnchor();
                }
            },
            Qt::QueuedConnection);
    }
    return DialogFrame::eventFilter(watched, event);
}

// Called by the rows through rowEnv_. No row is changed here: when the ledger reports its new
// state, refresh() derives the rows again, and a ticket now in the ledger leaves the helpdesk
// column while its plan row offers pause or resume.
void AddDialog::activate(const AddItem& item, bool solo) {
    env_.page.ledger().dispatch(
        solo ? "soloActivateAssignable" : "activateAssignable",
        Json{{"tno", item.tno}, {"project", item.project}, {"desc", item.desc}, {"task", ""}});
}

} // namespace chronar
