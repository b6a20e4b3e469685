/*
 * Builds and updates the widgets of the request lists: a row for one item, a day heading with its
 * own rows, and a column whose scrolling list the caller fills. Content flows down through set()
 * and syncItemRows(), while clicks flow up, pause and resume straight to the page's ledger and
 * activation through the callback in AddRowEnv. Rows and day groups keep the value they last
 * showed and compare the next one with it, so an equal value touches no child widget. Both hold
 * AddRowEnv by reference, so it has to outlive them.
 */
#include "ui/dialogs/add_rows.h"

#include "page/page.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/chip_label.h"
#include "ui/widgets/color_dot.h"
#include "ui/widgets/dot_badge.h"
#include "ui/widgets/icon_mark.h"
#include "ui/widgets/qt_text.h"
#include "ui/widgets/request_link.h"
#include "ui/widgets/rule.h"
#include "ui/widgets/scroll_body.h"
#include "ui/widgets/split_button.h"
#include "ui/widgets/theme_apply.h"
#include "ui/widgets/themed_label.h"

#include <QHBoxLayout>
#include <QPainter>

namespace chronar {

namespace {

// Fills the ticket number into the tooltip template by replacing its {tno} placeholder.
QString openTip(const std::string& tno) {
    return qs(add_text::kOpenTip).replace(QStringLiteral("{tno}"), qs(tno));
}

} // namespace

AddItemRow::AddItemRow(const AddItem& item, bool helpdesk, const AddRowEnv& env, QWidget* parent)
    : ThemedBox(metrics::radiusSm, ColorRole::Surface2, ColorRole::Border, parent), env_(env) {
    // The fixed vertical policy keeps a row at its hinted height, so spare room in the list does
    // not stretch it.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(10, 7, 10, 7);
    line->setSpacing(10);

    open_ = new OpenRequestButton(item.tno, env_.brixWebBase, env_.page.commands(), openTip(item.tno), this);
    open_->setFixedSize(26, 26);
    open_->setIconPx(13);
    line->addWidget(open_);

    resolved_ = new IconMark(QStringLiteral("check"), 15, ColorRole::Text, this);
    resolved_->setFixedColor(QColor(qs(add_text::kResolvedColor)));
    resolved_->setToolTip(qs(add_text::kResolvedTip));
    resolved_->setAccessibleName(qs(add_text::kResolvedTip));
    line->addWidget(resolved_);

    fields_ = new QVBoxLayout();
    fields_->setContentsMargins(0, 0, 0, 0);
    fields_->setSpacing(1);
    line->addLayout(fields_, 1);

    auto* side = new QVBoxLayout();
    side->setContentsMargins(0, 0, 0, 0);
    side->setSpacing(2);
    // Exactly one of badge_ and est_ is created, for the life of the row; the other stays null,
    // which is why set() tests both pointers before using them.
    if (helpdesk) {
        badge_ = new DotBadge(this);
        side->addWidget(badge_, 0, Qt::AlignRight);
    } else {
        est_ = new ThemedLabel(QString(), textStyle::mono(13, 700), ColorRole::Text2, this);
        side->addWidget(est_, 0, Qt::AlignRight);
    }
    tno_ = new ThemedLabel(QString(), textStyle::mono(9.5), ColorRole::Text3, this);
    side->addWidget(tno_, 0, Qt::AlignRight);
    line->addLayout(side);

    // The three action controls are all built here, and set() picks which one shows. Their
    // handlers read item_ at the moment of the click rather than capturing the constructor's item,
    // so a row updated in place acts on its current request.
    pause_ = new IconButton(QStringLiteral("pause"), qs(add_text::kPauseTip), this);
    pause_->setFixedSize(45, 26);
    QObject::connect(pause_, &QAbstractButton::clicked, this,
                     [this] { env_.page.ledger().pauseRow(item_.requestId); });
    line->addWidget(pause_);

    resume_ = new SplitButton(
        {.mainIcon = QStringLiteral("play"),
         .mainTooltip = qs(add_text::kResumeTip),
         .soloTooltip = qs(add_text::kResumeSoloTip),
         .height = 26,
         .mainWidth = 28,
         .soloWidth = 17,
         .fontPx = 11},
        [this] { env_.page.ledger().resumeRow(item_.requestId); },
        [this] { env_.page.ledger().soloRow(item_.requestId); }, this);
    line->addWidget(resume_);

    // The main part activates with solo false, the narrow part with solo true; both hand over the
    // whole item, not just its request id as pause and resume do.
    activate_ = new SplitButton(
        {.main = qs(add_text::kActivate),
         .mainTooltip = qs(add_text::kActivateTip),
         .soloTooltip = qs(add_text::kActivateSoloTip),
         .height = 26,
         .mainPadding = 11,
         .soloWidth = 17,
         .fontPx = 10.5},
        [this] { env_.activate(item_, false); }, [this] { env_.activate(item_, true); }, this);
    line->addWidget(activate_);
    set(item, true);
}

// Shows the item, redoing the field labels and ticket texts only where they differ from item_. The
// constructor passes first as true because item_ is still default-built then, and comparing with
// it could wrongly skip the initial fill.
void AddItemRow::set(const AddItem& item, bool first) {
    if (!first && item == item_) {
        return;
    }
    if (first || item.fields != item_.fields) {
        // Taking an item out of a layout leaves its widget alive as a child of the row, so the
        // label and the layout item are deleted separately. The loop ends when takeAt(0) returns
        // null on the empty layout.
        while (QLayoutItem* old = fields_->takeAt(0)) {
            delete old->widget();
            delete old;
        }
        for (std::size_t i = 0; i < item.fields.size(); ++i) {
            // The first field is the headline, larger and semi-bold; the rest are smaller and
            // dimmer. The tooltip carries the full text, which the label may elide.
            auto* label =
                i == 0 ? new ElidedLabel(qs(item.fields[i]), textStyle::body(12, 600), ColorRole::Text, this)
                       : new ElidedLabel(qs(item.fields[i]), textStyle::body(10.5), ColorRole::Text2, this);
            label->setToolTip(qs(item.fields[i]));
            // The row gives the fields what is left; they ask for no width of their own.
            label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            fields_->addWidget(label);
        }
        QStringList name;
        name << qs(item.tno);
        for (const auto& field : item.fields) {
            name << qs(field);
        }
        setAccessibleName(name.join(QStringLiteral(" · ")));
    }
    // syncItemRows() finds rows by this number, so for the rows it updates this branch runs only
    // on the first fill.
    if (first || item.tno != item_.tno) {
        tno_->setText(qs(item.tno));
        open_->link()->setTno(item.tno);
        open_->setToolTipText(openTip(item.tno));
    }
    resolved_->setVisible(item.resolved);
    if (badge_ && item.badge) {
        badge_->set(qs(item.badge->label), QColor(qs(item.badge->color)));
    }
    if (est_) {
        est_->setVisible(item.est.has_value());
        est_->setText(item.est ? qs(add_text::kEstimatePrefix) + qs(*item.est) : QString());
    }
    // At most one control is visible, and an action that is none of these three hides them all.
    pause_->setVisible(item.action == ItemAction::Pause);
    resume_->setVisible(item.action == ItemAction::Resume);
    activate_->setVisible(item.action == ItemAction::Activate);
    // Stored last, because the comparisons above need the previous item.
    item_ = item;
}

void syncItemRows(QVBoxLayout* box, std::map<std::string, AddItemRow*>& rows,
                  const std::vector<AddItem>& items, bool helpdesk, const AddRowEnv& env) {
    // The box must already sit in a widget's layout, since that widget becomes the parent of new
    // rows; without a parent they would open as separate windows when shown.
    QWidget* parent = box->parentWidget();
    // Ticket numbers must be unique within items, as two items with the same number would share
    // one row. For example, rows A, B, C given items C, A: B is dropped, C moves to index 0, and A
    // is then already at index 1.
    syncKeyedWidgets(
        box, rows, items, [](const AddItem& item) { return item.tno; },
        // New rows take the theme of the dialog they are in (themeOf looks upward).
        [&](const AddItem& item) { return new AddItemRow(item, helpdesk, env, parent); });
}

// ---------------------------------------------------------------------------------------------

AddDayGroup::AddDayGroup(const PlanGroup& group, const AddRowEnv& env, QWidget* parent)
    : QWidget(parent), env_(env) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    auto* header = new QHBoxLayout();
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(8);
    dot_ = new ColorDot(7, this);
    dot_->setColorRole(ColorRole::Accent);
    header->addWidget(dot_);
    date_ = new ThemedLabel(QString(), textStyle::body(11.5, 700), ColorRole::Text, this);
    header->addWidget(date_);
    relative_ = new ThemedLabel(QString(), textStyle::body(10), ColorRole::Text3, this);
    header->addWidget(relative_);
    rule_ = new Rule(this);
    header->addWidget(rule_, 1, Qt::AlignVCenter);
    column->addLayout(header);
    items_ = new QVBoxLayout();
    items_->setContentsMargins(0, 0, 0, 0);
    items_->setSpacing(5);
    // Attached before set() runs, because the row sync asks this layout for its parent widget.
    column->addLayout(items_);
    set(group, true);
}

// An equal group returns before its rows are synced, so PlanGroup's equality has to take in the
// items for their changes to show.
void AddDayGroup::set(const PlanGroup& group, bool first) {
    if (!first && group == group_) {
        return;
    }
    // Today gets the dot, an accent date and a bold accent relative label. Near shares the accent
    // date and dimmed accent rule, but has no dot and a regular-weight Text2 label.
    const bool emphasised = group.emphasis != DayEmphasis::None;
    dot_->setVisible(group.emphasis == DayEmphasis::Today);
    date_->setText(qs(group.dateLabel));
    date_->setColorRole(emphasised ? ColorRole::Accent : ColorRole::Text);
    relative_->setText(qs(group.relativeLabel));
    relative_->setTextStyle(textStyle::body(10, group.emphasis == DayEmphasis::Today ? 700 : 400));
    relative_->setColorRole(group.emphasis == DayEmphasis::Today  ? ColorRole::Accent
                            : group.emphasis == DayEmphasis::Near ? ColorRole::Text2
                                                                  : ColorRole::Text3);
    rule_->setRole(emphasised ? ColorRole::AccentDim : ColorRole::Border);
    setAccessibleName(qs(group.dateLabel + " " + group.relativeLabel));
    syncItemRows(items_, rows_, group.items, false, env_);
    group_ = group;
}

// Null when the day has no such ticket. The pointer should not be kept across updates, since a row
// whose item is gone is scheduled for deletion.
AddItemRow* AddDayGroup::row(const std::string& tno) const {
    auto it = rows_.find(tno);
    return it == rows_.end() ? nullptr : it->second;
}

// ---------------------------------------------------------------------------------------------

AddListColumn::AddListColumn(const QString& name, const QString& hint, bool ruleRight, QWidget* parent)
    : QWidget(parent), ruleRight_(ruleRight) {
    auto* column = new QVBoxLayout(this);
    // The one-pixel right margin keeps the children off the strip where paintEvent() draws the
    // rule; they paint after their parent and could cover it.
    column->setContentsMargins(0, 0, ruleRight ? 1 : 0, 0);
    column->setSpacing(0);
    auto* heading = new QHBoxLayout();
    heading->setContentsMargins(15, 12, 15, 8);
    heading->setSpacing(7);
    auto* title = new ThemedLabel(name, textStyle::body(11, 700), ColorRole::Text, this);
    heading->addWidget(title);
    // The count: monospaced 9.5 px bold, text3, centred on its chip.
    count_ = new ChipLabel(textStyle::mono(9.5, 700), QMargins(5, 1, 5, 1), ColorRole::Text3, this);
    count_->setAlignment(Qt::AlignCenter);
    count_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // A starting value only; the owner sets the real number through count().
    count_->setText(QStringLiteral("0"));
    heading->addWidget(count_, 0, Qt::AlignVCenter);
    heading->addStretch(1);
    heading->addWidget(new ThemedLabel(hint, textStyle::body(10), ColorRole::Text3, this));
    column->addLayout(heading);
    scroll_ = new ScrollBody(QMargins(15, 0, 15, 15), 0, this);
    scroll_->setAccessibleName(name);
    // The list takes all the remaining height, so the heading stays in place while the rows
    // scroll.
    column->addWidget(scroll_, 1);
    setAccessibleName(name);
}

QVBoxLayout* AddListColumn::list() const {
    return scroll_->column();
}

QWidget* AddListColumn::content() const {
    return scroll_->content();
}

void AddListColumn::paintEvent(QPaintEvent*) {
    // The rule fills the last pixel column: at a width of 430 it is drawn at x = 429, over the
    // full height.
    if (ruleRight_) {
        QPainter p(this);
        p.fillRect(QRect(width() - 1, 0, 1, height()), themeOf(this).border);
    }
}

} // namespace chronar
