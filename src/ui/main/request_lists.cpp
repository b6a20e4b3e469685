/*
 * Draws MainContent as live widgets and turns clicks and slider moves into ListActions calls. Each
 * set() updates or creates the rows of the active and paused lists, deletes rows found in neither,
 * and rebuilds the archive only when its list differs from the one shown. The last content is
 * kept, so the total editor can redraw by calling set() again without a new state. Archive days
 * are first laid out as empty blocks of estimated height; layout moves, scrolling and viewport
 * changes then fill the blocks near the view. Rows and blocks call back into RequestLists, which
 * owns the editor's state and the actions.
 */
#include "ui/main/request_lists.h"

#include "ledger/format.h"
#include "ui/main/badge_button.h"
#include "ui/main/main_texts.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/chip_label.h"
#include "ui/widgets/color_dot.h"
#include "ui/widgets/painting.h"
#include "ui/widgets/qt_text.h"
#include "ui/widgets/request_link.h"
#include "ui/widgets/section_label.h"
#include "ui/widgets/slider.h"
#include "ui/widgets/split_button.h"
#include "ui/widgets/theme_apply.h"
#include "ui/widgets/themed_label.h"

#include <QAbstractScrollArea>
#include <QContextMenuEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace chronar {

namespace {

// Rounds to the nearest second and clamps before the cast, because a QSlider holds an int and
// converting an out-of-range double is undefined. 59.6 gives 60, -3 gives 0, and a huge total
// stops at the largest int.
int wholeSeconds(double seconds) {
    return static_cast<int>(std::clamp<double>(std::round(seconds), 0, std::numeric_limits<int>::max()));
}

// Runs an action only if one was set, so a caller of RequestLists may leave out the ones it
// doesn't need. Params and Args are deduced apart: the function type alone fixes the signature,
// and arguments may differ from it in constness or reference without breaking the deduction.
template <class... Params, class... Args>
void call(const std::function<void(Params...)>& action, Args&&... args) {
    if (action) {
        action(std::forward<Args>(args)...);
    }
}

// The display fields one per line: the first prominent, the second smaller, the rest smallest.
class FieldBlock : public QWidget {
public:
    // The three styles belong to the first, the second and every later field.
    FieldBlock(std::array<TextStyle, 3> styles, QWidget* parent) : QWidget(parent), styles_(styles) {
        column_ = new QVBoxLayout(this);
        column_->setContentsMargins(0, 0, 0, 0);
        column_->setSpacing(0);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
    // Labels are added when needed and not removed: going from three fields to two hides the third
    // label, and a later third field uses it again. Roles and styles go by position, with min(i,
    // 2) keeping a fourth or fifth field on the last style instead of reading past the array.
    void set(const std::vector<std::string>& fields) {
        while (labels_.size() < fields.size()) {
            const std::size_t i = labels_.size();
            const ColorRole role = i == 0 ? ColorRole::Text : i == 1 ? ColorRole::Text2 : ColorRole::Text3;
            auto* label = new ElidedLabel(QString(), styles_[std::min<std::size_t>(i, 2)], role, this);
            column_->addWidget(label);
            labels_.push_back(label);
        }
        for (std::size_t i = 0; i < labels_.size(); ++i) {
            labels_[i]->setVisible(i < fields.size());
            if (i < fields.size()) {
                labels_[i]->setText(qs(fields[i]));
            }
        }
    }
    // A minimum width of 0 lets the layout squeeze the texts, which then elide, instead of long
    // names forcing the whole row wider and pushing out the controls beside them.
    QSize minimumSizeHint() const override { return {0, QWidget::minimumSizeHint().height()}; }

private:
    std::array<TextStyle, 3> styles_;
    QVBoxLayout* column_;
    std::vector<ElidedLabel*> labels_;
};

FlatLook doneLook() {
    FlatLook look;
    look.border = ColorRole::Border2;
    look.ink = ColorRole::Text2;
    look.fontPx = 10.5;
    look.weight = 600;
    look.padV = 5;
    look.padH = 10;
    return look;
}

} // namespace

// ---------------------------------------------------------------------------------------------

class RequestLists::Row : public QWidget {
public:
    // Builds every control once, including both resume and pause and the hidden editor line; set()
    // later chooses what shows. No values are filled in here, so a new row must get a set() before
    // it is of use, as syncRows does. The handlers read id_ when they run, and it stays the same
    // for the row's life because it is also the key in rows_.
    Row(RequestLists* lists, const ListRow& row) : QWidget(lists), lists_(lists), id_(row.id), tno_(row.tno) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(11, 8, 11, 8);
        column->setSpacing(0);
        auto* first = new QHBoxLayout();
        first->setSpacing(10);
        dot_ = new ColorDot(9, this);
        dot_->setAlwaysFull(true);
        fields_ =
            new FieldBlock({textStyle::body(12.5, 600), textStyle::body(11), textStyle::body(10)}, this);
        open_ = new OpenRequestButton(row.tno, lists->brixWebBase_, lists->commands_, qs(main_text::kOpenTip),
                                      this);
        open_->setCompact();
        open_->setIconColorRole(ColorRole::Text3);
        // The ticket number: monospaced 9.5 px, text3, padding 2 x 5.
        chip_ = new ChipLabel(textStyle::mono(9.5), QMargins(5, 2, 5, 2), ColorRole::Text3, this);
        share_ = new Slider(this);
        // The slider works in whole percent; the handler below divides by 100.0, so 37 goes to
        // redistribute as 0.37.
        share_->setRange(0, 100);
        share_->setFixedWidth(100);
        shareText_ = new ThemedLabel(QString(), textStyle::mono(11), ColorRole::Text3, this);
        shareText_->setFixedWidth(38);
        shareText_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        held_ = new TimeLabel(textStyle::mono(13, 600), ColorRole::Text, this, 70);
        held_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        calendarButton_ = new IconButton(QStringLiteral("calendar"), qs(main_text::kCalendarTip));
        calendar_ = new BadgeButton(calendarButton_, this);
        edit_ = IconButton::withSign(qs(main_text::kEdit), qs(main_text::kEditTip), 12, 400, this);
        SplitButtonSpec resumeSpec;
        resumeSpec.main = qs(main_text::kResume);
        resumeSpec.mainTooltip = qs(main_text::kResumeTip);
        resumeSpec.soloTooltip = qs(main_text::kSoloTip);
        // Resume and pause take turns in the same place: 28 + 17 makes 45, the width given to the
        // pause button below, and both are 26 high, so pausing a request doesn't shift its
        // neighbours.
        resumeSpec.height = 26;
        resumeSpec.mainWidth = 28;
        resumeSpec.soloWidth = 17;
        resumeSpec.fontPx = 10;
        resumeSpec.soloFontPx = 12;
        resume_ = new SplitButton(
            resumeSpec, [this] { call(lists_->actions_.resumeRow, id_); },
            [this] { call(lists_->actions_.soloRow, id_); }, this);
        pause_ = IconButton::withSign(qs(main_text::kPause), qs(main_text::kPauseTip), 10, 600, this);
        pause_->setFixedSize(45, 26);
        done_ = new FlatButton(qs(main_text::kDone), doneLook(), this);
        done_->setToolTip(qs(main_text::kDoneTip));

        first->addWidget(dot_, 0, Qt::AlignVCenter);
        // The only item here with a stretch, so the fields take the width the fixed controls leave
        // over.
        first->addWidget(fields_, 11);
        first->addWidget(open_, 0, Qt::AlignVCenter);
        first->addWidget(chip_, 0, Qt::AlignVCenter);
        first->addWidget(share_, 0, Qt::AlignVCenter);
        first->addWidget(shareText_, 0, Qt::AlignVCenter);
        first->addWidget(held_, 0, Qt::AlignVCenter);
        first->addWidget(calendar_, 0, Qt::AlignBottom);
        first->addWidget(edit_, 0, Qt::AlignVCenter);
        first->addWidget(resume_, 0, Qt::AlignVCenter);
        first->addWidget(pause_, 0, Qt::AlignVCenter);
        first->addWidget(done_, 0, Qt::AlignVCenter);
        column->addLayout(first);

        // The total editor's line.
        editLine_ = new QWidget(this);
        auto* editRow = new QHBoxLayout(editLine_);
        editRow->setContentsMargins(0, 9, 0, 0);
        editRow->setSpacing(10);
        editRow->addWidget(new ThemedLabel(qs(main_text::kTotal), textStyle::caps(10, 600, 0.08),
                                           ColorRole::Text3, editLine_));
        total_ = new Slider(editLine_);
        total_->setAccessibleName(qs(main_text::kTotal) + ": " + qs(row.tno));
        editRow->addWidget(total_, 1);
        totalText_ = new ThemedLabel(QString(), textStyle::mono(14, 600), ColorRole::Accent, editLine_);
        totalText_->setFixedWidth(80);
        totalText_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        editRow->addWidget(totalText_);
        FlatLook confirmLook;
        confirmLook.fill = ColorRole::Accent;
        confirmLook.ink = ColorRole::AccentFg;
        confirmLook.fontPx = 13;
        confirmLook.padV = 0;
        confirmLook.padH = 0;
        auto* confirm = new FlatButton(qs(main_text::kConfirmMark), confirmLook, editLine_);
        confirm->setFixedSize(28, 26);
        confirm->setToolTipText(qs(main_text::kConfirmTip));
        FlatLook cancelLook;
        cancelLook.border = ColorRole::Border2;
        cancelLook.ink = ColorRole::Text2;
        cancelLook.fontPx = 13;
        cancelLook.padV = 0;
        cancelLook.padH = 0;
        auto* cancel = new FlatButton(qs(main_text::kCancelMark), cancelLook, editLine_);
        cancel->setFixedSize(28, 26);
        cancel->setToolTipText(qs(main_text::kCancelTip));
        editRow->addWidget(confirm);
        editRow->addWidget(cancel);
        editLine_->hide();
        column->addWidget(editLine_);

        const QString tno = qs(row.tno);
        share_->setAccessibleName(qs(main_text::kShareName) + ": " + tno);
        calendarButton_->setAccessibleName(qs(main_text::kCalendarTip) + ": " + tno);
        edit_->setAccessibleName(qs(main_text::kEditTip) + ": " + tno);
        pause_->setAccessibleName(qs(main_text::kPauseTip) + ": " + tno);
        resume_->mainButton()->setAccessibleName(qs(main_text::kResumeTip) + ": " + tno);
        resume_->soloButton()->setAccessibleName(qs(main_text::kSoloTip) + ": " + tno);
        done_->setAccessibleName(qs(main_text::kDone) + ": " + tno);
        confirm->setAccessibleName(qs(main_text::kConfirmTip) + ": " + tno);
        cancel->setAccessibleName(qs(main_text::kCancelTip) + ": " + tno);

        // valueChanged also fires when set() moves the handle. Without the updating_ check each
        // new state would be sent back as if the user had asked for that share.
        connect(share_, &QSlider::valueChanged, this, [this](int value) {
            if (!updating_) {
                call(lists_->actions_.redistribute, id_, value / 100.0);
            }
        });
        connect(calendarButton_, &QAbstractButton::clicked, this,
                [this] { call(lists_->actions_.openCalendar, id_); });
        // The editor's state belongs to RequestLists, not to the row, so opening it here closes it
        // on another row.
        connect(edit_, &QAbstractButton::clicked, this, [this] { lists_->toggleEditing(id_); });
        connect(pause_, &QAbstractButton::clicked, this, [this] { call(lists_->actions_.pauseRow, id_); });
        connect(done_, &QAbstractButton::clicked, this, [this] { call(lists_->actions_.openFinish, id_); });
        // A move by the user goes to setEditedTotal, which calls set() on this same row before the
        // handler returns. That doesn't loop: the nested set() raises updating_, and the slider is
        // either held down and left alone or already at the value.
        connect(total_, &QSlider::valueChanged, this, [this](int value) {
            if (!updating_) {
                lists_->setEditedTotal(value);
            }
        });
        connect(confirm, &QAbstractButton::clicked, this, [this] { lists_->confirmEditing(); });
        connect(cancel, &QAbstractButton::clicked, this, [this] { lists_->cancelEditing(); });
    }

    // Brings the row to a new state while leaving alone what the user is doing with it. Costlier
    // parts are touched only if they differ from last_; on the first call drawn_ is false, so they
    // are set even where the row happens to equal a default ListRow. updating_ stays up
    // throughout, so no slider change made here counts as the user's.
    void set(const ListRow& row, bool editing, double editedTotal) {
        updating_ = true;
        if (!drawn_ || row.tno != last_.tno) {
            tno_ = row.tno;
            chip_->setText(qs(row.tno));
            open_->link()->setTno(row.tno);
        }
        if (!drawn_ || row.colorIndex != last_.colorIndex) {
            dot_->set(row.colorIndex, true);
        }
        if (!drawn_ || row.fields != last_.fields) {
            fields_->set(row.fields);
        }
        // A handle being dragged is left where the user holds it; states arriving meanwhile would
        // otherwise pull it away. The percent text beside it still follows the state.
        if (!share_->isSliderDown()) {
            share_->setValue(static_cast<int>(row.share));
        }
        shareText_->setText(QString::number(row.share) + "%");
        share_->setAccessibleDescription(shareText_->text());
        held_->setTime(qs(row.heldText));
        // The badge carries a number only from two days up: a dayCount of 3 shows 3, while 1 or 0
        // clears it.
        calendar_->setCount(row.dayCount > 1 ? std::optional<int>(row.dayCount) : std::nullopt);
        // Done only when the flag changes, so the opacity effect isn't built anew on each update.
        // The widget owns its effect: installing another one or null deletes the one before, so no
        // pointer to it is kept.
        if (!drawn_ || row.paused != last_.paused) {
            resume_->setVisible(row.paused);
            pause_->setVisible(!row.paused);
            if (row.paused) {
                auto* fade = new QGraphicsOpacityEffect(this);
                fade->setOpacity(0.82);
                setGraphicsEffect(fade);
            } else {
                setGraphicsEffect(nullptr);
            }
        }
        if (!drawn_ || editing != editing_) {
            editing_ = editing;
            edit_->setHighlighted(editing);
            editLine_->setVisible(editing);
            update();
        }
        // The range is in seconds and ends 28800 above the held time: with 5400 held the slider
        // runs to 34200. It is set before the value because QSlider clamps to its range. Should
        // that clamp move the handle, updating_ keeps the change from overwriting the edited
        // total.
        if (editing) {
            // The end follows held while the request collects; the edited value doesn't.
            total_->setRange(0, wholeSeconds(row.held + 28800));
            if (!total_->isSliderDown()) {
                total_->setValue(wholeSeconds(editedTotal));
            }
            // Shows the total kept by RequestLists rather than the slider's position, so the text
            // is right even where the slider had to round or clamp.
            totalText_->setText(qs(formatClock(editedTotal)));
            total_->setAccessibleDescription(totalText_->text());
        }
        last_ = row;
        // Kept for toggleEditing, which starts the editor from it, and for the context menu.
        held_value_ = row.held;
        drawn_ = true;
        updating_ = false;
    }

    double held() const { return held_value_; }

protected:
    void paintEvent(QPaintEvent*) override {
        const ThemeTokens& t = themeOf(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The second box, one pixel further in and with a radius one smaller, thickens the accent
        // border to two pixels while its corners stay parallel to the outer ones. Its fill is
        // transparent, so the surface below remains.
        if (editing_) {
            paintBox(p, QRectF(rect()), metrics::radiusSm, t.surface2, t.accent);
            paintBox(p, QRectF(rect()).adjusted(1, 1, -1, -1), metrics::radiusSm - 1, QColor(0, 0, 0, 0),
                     t.accent);
        } else {
            paintBox(p, QRectF(rect()), metrics::radiusSm, t.surface2, t.border);
        }
        // A hairline above the editor, inset 11 on both sides like the column's margins: in a row
        // 600 wide it is 578 long. It takes its height from editLine_, so it follows the layout
        // when the fields above need more lines.
        if (editing_) {
            p.fillRect(QRectF(11, editLine_->geometry().top(), width() - 22, 1), t.border);
        }
    }
    // Accepted even if no contextMenu action is set, so the event doesn't travel on to the parent
    // widgets. The menu gets the ticket number, not the request id.
    void contextMenuEvent(QContextMenuEvent* event) override {
        event->accept();
        call(lists_->actions_.contextMenu, tno_, held_value_, event->globalPos());
    }

private:
    RequestLists* lists_;
    std::string id_;
    std::string tno_;
    ListRow last_;
    // False until the first set(); until then last_ holds defaults and comparing against it means
    // nothing.
    bool drawn_ = false;
    // True while set() runs; the slider handlers do nothing then.
    bool updating_ = false;
    bool editing_ = false;
    double held_value_ = 0;
    ColorDot* dot_;
    FieldBlock* fields_;
    OpenRequestButton* open_;
    ChipLabel* chip_;
    QSlider* share_;
    ThemedLabel* shareText_;
    TimeLabel* held_;
    IconButton* calendarButton_;
    BadgeButton* calendar_;
    IconButton* edit_;
    SplitButton* resume_;
    IconButton* pause_;
    FlatButton* done_;
    QWidget* editLine_;
    QSlider* total_;
    ThemedLabel* totalText_;
};

// One archived entry: its fields, the open button, the ticket number, what it logged and
// "Aktivovat" with its solo part.
class RequestLists::ArchiveRow : public ThemedBox {
public:
    // Built once from its entry and not updated afterwards: a changed archive gets new rows.
    // Entries are acted on by ticket number, as they carry no request id here.
    ArchiveRow(RequestLists* lists, const ArchiveEntry& entry, QWidget* parent)
        : ThemedBox(metrics::radiusSm, ColorRole::Surface2, ColorRole::Border, parent), lists_(lists),
          tno_(entry.tno) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(10, 6, 10, 6);
        row->setSpacing(11);
        auto* fields =
            new FieldBlock({textStyle::body(12, 600), textStyle::body(10.5), textStyle::body(9.5)}, this);
        fields->set(entry.fields);
        row->addWidget(fields, 1);
        auto* open = new OpenRequestButton(entry.tno, lists->brixWebBase_, lists->commands_,
                                           qs(main_text::kOpenTip), this);
        open->setCompact();
        open->setIconColorRole(ColorRole::Text3);
        row->addWidget(open);
        row->addWidget(new ThemedLabel(qs(entry.tno), textStyle::mono(9.5), ColorRole::Text3, this));
        auto* logged = new ThemedLabel(qs(entry.loggedText), textStyle::mono(12), ColorRole::Text2, this);
        logged->setFixedWidth(60);
        logged->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(logged);
        SplitButtonSpec spec;
        spec.main = qs(main_text::kActivate);
        spec.mainTooltip = qs(main_text::kActivateTip);
        spec.soloTooltip = qs(main_text::kActivateSoloTip);
        spec.tone = SplitButtonSpec::Tone::Muted;
        spec.height = 26;
        spec.mainPadding = 10;
        spec.soloWidth = 17;
        spec.fontPx = 10.5;
        // The handlers keep their own copy, since the block that built the row drops its entries
        // once it is filled.
        const std::string tno = entry.tno;
        auto* activate = new SplitButton(
            spec, [lists, tno] { call(lists->actions_.activate, tno); },
            [lists, tno] { call(lists->actions_.soloActivate, tno); }, this);
        activate->mainButton()->setAccessibleName(qs(main_text::kActivate) + ": " + qs(tno));
        activate->soloButton()->setAccessibleName(qs(main_text::kActivateSoloTip) + ": " + qs(tno));
        row->addWidget(activate);
    }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override {
        event->accept();
        // An archived request has no running held time, so the menu gets 0.
        call(lists_->actions_.contextMenu, tno_, 0.0, event->globalPos());
    }

private:
    RequestLists* lists_;
    std::string tno_;
};

// A run of archived entries of one day. Until it is filled it is an empty block as tall as its
// rows will be, so the scroll area's extent and position are right before the rows exist.
class RequestLists::ArchiveChunk : public QWidget {
public:
    static constexpr int kEntries = 10;
    // Used both between rows in a block and between the blocks of a day, so that the seams between
    // blocks don't show.
    static constexpr int kGap = 4;

    // Holds the place with n rows and n - 1 gaps: ten rows of 40 make 10 * 40 + 9 * 4 = 436. The
    // formula needs at least one entry, which syncArchive ensures by cutting blocks only from
    // entries that exist.
    ArchiveChunk(RequestLists* lists, std::vector<ArchiveEntry> entries, int rowHeight, QWidget* parent)
        : QWidget(parent), lists_(lists), entries_(std::move(entries)) {
        column_ = new QVBoxLayout(this);
        column_->setContentsMargins(0, 0, 0, 0);
        column_->setSpacing(kGap);
        const int n = static_cast<int>(entries_.size());
        setFixedHeight(n * rowHeight + (n - 1) * kGap);
    }
    bool filled() const { return filled_; }
    // Swaps the placeholder for real rows, once; later calls return at once.
    void fill() {
        if (filled_) {
            return;
        }
        filled_ = true;
        // Lifts the fixed height from the constructor, so the real rows decide. If they differ
        // from the estimate, the blocks below move, and the unfilled ones among them ask for
        // another look through moveEvent.
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
        for (const ArchiveEntry& entry : entries_) {
            column_->addWidget(new ArchiveRow(lists_, entry, this));
        }
        // The rows have taken what they need and the block is never filled again, so the entries
        // are dropped.
        entries_ = {};
        // These rows come after syncArchive applied the theme to the day's box, so it has to be
        // applied again here.
        adoptTheme(this);
    }

protected:
    // Placed by its day's layout (also when first shown): time to see whether it is near the view.
    void moveEvent(QMoveEvent*) override {
        if (!filled_) {
            lists_->fillVisibleArchiveSoon();
        }
    }

private:
    RequestLists* lists_;
    std::vector<ArchiveEntry> entries_;
    QVBoxLayout* column_;
    bool filled_ = false;
};

// ---------------------------------------------------------------------------------------------

RequestLists::RequestLists(ListActions actions, CommandSurface* commands, std::string brixWebBase,
                           QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)), commands_(commands),
      brixWebBase_(std::move(brixWebBase)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* activeLabel = new SectionLabel(qs(main_text::kActiveSection), this);
    auto* refresh = new IconButton(QStringLiteral("refresh"), qs(main_text::kRefreshNamesTip), activeLabel);
    connect(refresh, &QAbstractButton::clicked, this, [this] { call(actions_.refreshNames); });
    activeLabel->addTrailingWidget(refresh);
    column->addWidget(activeLabel);
    column->addSpacing(9);
    // The two columns are bare layouts and rows are children of RequestLists itself, so a row
    // passes from one to the other without changing its parent and losing its state.
    activeColumn_ = new QVBoxLayout();
    activeColumn_->setSpacing(5);
    column->addLayout(activeColumn_);
    noActive_ = new ThemedLabel(qs(main_text::kNoActive), textStyle::body(11), ColorRole::Text3, this);
    column->addWidget(noActive_);
    column->addSpacing(18);

    pausedLabel_ = new SectionLabel(qs(main_text::kPausedSection), this);
    column->addWidget(pausedLabel_);
    column->addSpacing(9);
    pausedColumn_ = new QVBoxLayout();
    pausedColumn_->setSpacing(5);
    column->addLayout(pausedColumn_);
    column->addSpacing(18);

    column->addWidget(new SectionLabel(qs(main_text::kArchiveSection), this));
    column->addSpacing(11);
    // A widget of its own, so the days, the blocks and the sample row used for measuring have a
    // parent apart from the live rows.
    archiveBox_ = new QWidget(this);
    archiveColumn_ = new QVBoxLayout(archiveBox_);
    archiveColumn_->setContentsMargins(0, 0, 0, 0);
    archiveColumn_->setSpacing(13);
    column->addWidget(archiveBox_);
    noHistory_ = new ThemedLabel(qs(main_text::kNoHistory), textStyle::body(11), ColorRole::Text3, this);
    column->addWidget(noHistory_);
    FlatLook moreLook;
    moreLook.fill = ColorRole::Surface2;
    moreLook.border = ColorRole::Border2;
    moreLook.ink = ColorRole::Text2;
    moreLook.fontPx = 11.5;
    moreLook.weight = 600;
    moreLook.padV = 9;
    moreLook.padH = 9;
    more_ = new FlatButton(qs(main_text::kMoreHistory), moreLook, this);
    more_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addSpacing(12);
    column->addWidget(more_);
    connect(more_, &QAbstractButton::clicked, this, [this] { call(actions_.moreArchive); });
}

RequestLists::~RequestLists() = default;

RequestLists::Row* RequestLists::findRow(const std::string& id) const {
    const auto found = rows_.find(id);
    return found == rows_.end() ? nullptr : found->second;
}

// Defined here because turning a Row into a QWidget needs the full class, which the header only
// declares.
QWidget* RequestLists::rowOf(const std::string& id) const {
    return findRow(id);
}

// Takes a whole new state, or last_ again when only the editor changed. Order matters: the editor
// is checked first so no row is drawn with a stale one, and both lists are synced before leftovers
// are deleted, so a request that was just paused keeps its widget.
void RequestLists::set(const MainContent& content) {
    if (editingId_) {
        const auto listed = [&](const std::vector<ListRow>& rows) {
            return std::any_of(rows.begin(), rows.end(),
                               [&](const ListRow& r) { return r.id == *editingId_; });
        };
        // An editor whose request left both lists is closed without applying its value. A move
        // from active to paused leaves it open.
        if (!listed(content.active) && !listed(content.paused)) {
            editingId_.reset();
        }
    }
    syncRows(content.active, activeColumn_, activeOrder_);
    syncRows(content.paused, pausedColumn_, pausedOrder_);
    // Rows that left both lists.
    for (auto it = rows_.begin(); it != rows_.end();) {
        const bool kept =
            std::find(activeOrder_.begin(), activeOrder_.end(), it->first) != activeOrder_.end() ||
            std::find(pausedOrder_.begin(), pausedOrder_.end(), it->first) != pausedOrder_.end();
        if (kept) {
            ++it;
        } else {
            // Deleting the widget also takes it out of its layout. The order lists were already
            // replaced by syncRows, so no id of a deleted row stays behind in them.
            delete it->second;
            it = rows_.erase(it);
        }
    }
    noActive_->setVisible(content.active.empty());
    pausedLabel_->setVisible(!content.paused.empty());
    syncArchive(content);
    // toggleEditing, setEditedTotal, confirmEditing and cancelEditing redraw from this copy. When
    // they pass last_ itself, this is a plain self-assignment.
    last_ = content;
}

// Updates the rows of one list and touches the layout only if the sequence of ids changed, so the
// frequent updates of times and shares leave it alone. A new id always changes the sequence, which
// is how a fresh widget gets into the column and is shown.
void RequestLists::syncRows(const std::vector<ListRow>& rows, QVBoxLayout* column,
                            std::vector<std::string>& order) {
    std::vector<std::string> next;
    next.reserve(rows.size());
    for (const ListRow& row : rows) {
        next.push_back(row.id);
        Row* widget = findRow(row.id);
        if (!widget) {
            widget = new Row(this, row);
            rows_[row.id] = widget;
        }
        const bool editing = editingId_ && *editingId_ == row.id;
        widget->set(row, editing, editedTotal_);
    }
    if (next != order) {
        // Rows moved between the lists or within one: lay them out again in ledger order.
        for (const std::string& id : next) {
            // Can't miss: the loop above made a widget for each id in next.
            Row* widget = rows_.at(id);
            if (QLayout* owner = widget->parentWidget() ? widget->parentWidget()->layout() : nullptr) {
                owner->removeWidget(widget);
            }
            // A row may stand in either column, or in none if it is new; removing it from a layout
            // that lacks it does nothing, so both are tried.
            activeColumn_->removeWidget(widget);
            pausedColumn_->removeWidget(widget);
            // Taking each row out and appending it in turn yields the wanted order: a, b, c going
            // to b, a, c ends as b, a, c. A row that left the list may stand before them until
            // set() deletes it or the other list takes it.
            column->addWidget(widget);
            widget->show();
        }
        order = std::move(next);
    }
}

void RequestLists::syncArchive(const MainContent& content) {
    noHistory_->setVisible(content.noHistory);
    more_->setVisible(content.moreArchive);
    // Building the archive is the costly part of a state, so an equal list keeps the blocks and
    // those of their rows already built. archiveDrawn_ lets the first call through whatever the
    // comparison says.
    if (archiveDrawn_ && content.archive == archiveShown_) {
        return;
    }
    archiveDrawn_ = true;
    archiveShown_ = content.archive;
    // The archive changes only when a request is finished or brought back, or a day passes.
    chunks_.clear();
    while (QLayoutItem* item = archiveColumn_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // chunks_ is emptied first because it points into these boxes. They are hidden at once
            // but deleted later, which lets a handler running on a button inside one return before
            // the button is gone.
            w->hide();
            w->deleteLater();
        }
        // takeAt hands over the layout item, and deleting that doesn't delete its widget.
        delete item;
    }
    // The rows' height, from one row built and dropped: every row has the same parts.
    int rowHeight = 0;
    // The first day with entries supplies the sample, which is destroyed at the end of the block
    // and so never shown. With no entries at all the height stays 0, and no block is made to use
    // it.
    for (const ArchiveGroup& group : content.archive) {
        if (!group.entries.empty()) {
            ArchiveRow sample(this, group.entries.front(), archiveBox_);
            rowHeight = sample.sizeHint().height();
            break;
        }
    }
    for (const ArchiveGroup& group : content.archive) {
        auto* box = new QWidget(archiveBox_);
        auto* groupColumn = new QVBoxLayout(box);
        groupColumn->setContentsMargins(0, 0, 0, 0);
        groupColumn->setSpacing(ArchiveChunk::kGap);
        auto* head = new QHBoxLayout();
        head->setSpacing(8);
        head->addWidget(new ThemedLabel(qs(group.label), textStyle::body(11.5, 700), ColorRole::Text, box), 0,
                        Qt::AlignBaseline);
        if (!group.age.empty()) {
            head->addWidget(new ThemedLabel(qs(group.age), textStyle::body(10), ColorRole::Text3, box), 0,
                            Qt::AlignBaseline);
        }
        // A label without text, stretched over the rest of the heading's line.
        auto* rule = new SectionLabel(QString(), box);
        head->addWidget(rule, 1, Qt::AlignVCenter);
        groupColumn->addLayout(head);
        groupColumn->addSpacing(2);
        // Cuts the day into runs of kEntries: 23 entries give 0 to 10, 10 to 20 and 20 to 23. The
        // min keeps the last run from reaching past the end.
        for (std::size_t at = 0; at < group.entries.size(); at += ArchiveChunk::kEntries) {
            const auto from = group.entries.begin() + static_cast<std::ptrdiff_t>(at);
            const auto to =
                group.entries.begin() +
                static_cast<std::ptrdiff_t>(std::min(at + ArchiveChunk::kEntries, group.entries.size()));
            auto* chunk = new ArchiveChunk(this, std::vector<ArchiveEntry>(from, to), rowHeight, box);
            groupColumn->addWidget(chunk);
            chunks_.push_back(chunk);
        }
        archiveColumn_->addWidget(box);
        adoptTheme(box);
    }
}

// Asks for one fill after the current events. A layout pass may move dozens of blocks and each
// calls this, but fillPending_ lets only the first start a timer.
void RequestLists::fillVisibleArchiveSoon() {
    // Once every block moved by the same layout pass has its place.
    if (!fillPending_) {
        fillPending_ = true;
        QTimer::singleShot(0, this, [this] {
            // Cleared before filling, so moves caused by the new rows can ask for a further pass.
            // With this object as its context, the timer doesn't fire once the object is gone.
            fillPending_ = false;
            fillVisibleArchive();
        });
    }
}

// Looked up on first need, since the widget may be put into a scroll area only after it is built.
// A found area is kept, so the scroll bar is connected and the filter installed just once; a
// failed search is repeated at the next call.
QAbstractScrollArea* RequestLists::scrollArea() {
    if (scrollArea_) {
        return scrollArea_;
    }
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) {
            scrollArea_ = area;
            connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this,
                    [this] { fillVisibleArchive(); });
            area->viewport()->installEventFilter(this);
            break;
        }
    }
    return scrollArea_;
}

// A taller or newly shown viewport uncovers blocks without moving the scroll bar, so valueChanged
// alone would leave them empty. The event is only watched and goes on to the viewport as usual.
bool RequestLists::eventFilter(QObject* watched, QEvent* event) {
    if (scrollArea_ && watched == scrollArea_->viewport() &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        fillVisibleArchive();
    }
    return QWidget::eventFilter(watched, event);
}

// Fills the blocks near the view and leaves the others as placeholders. Rows stay once built, so
// scrolling back costs nothing.
void RequestLists::fillVisibleArchive() {
    QAbstractScrollArea* area = scrollArea();
    if (!area) {
        // Not in a scroll area: everything is in view.
        for (ArchiveChunk* chunk : chunks_) {
            chunk->fill();
        }
        return;
    }
    QWidget* viewport = area->viewport();
    const int screen = viewport->height();
    // What is visible and a screen above and below it, so a scroll finds its rows ready.
    for (ArchiveChunk* chunk : chunks_) {
        // A block not shown yet has no place yet either.
        if (chunk->filled() || !chunk->isVisible()) {
            continue;
        }
        // The top as seen from the viewport: negative once the block's start has scrolled above
        // it.
        const int top = chunk->mapTo(viewport, QPoint(0, 0)).y();
        // With a viewport 600 high, a block whose top is at 1150 is filled and one at 1250 is not.
        // Above, a block 436 high at -1000 ends at -564 and is still filled; at -1100 it ends at
        // -664 and waits.
        if (top < 2 * screen && top + chunk->height() > -screen) {
            chunk->fill();
        }
    }
}

// Asking for the row already being edited closes the editor without applying the value; asking for
// another moves it there and drops the first row's value.
void RequestLists::toggleEditing(const std::string& id) {
    if (editingId_ && *editingId_ == id) {
        editingId_.reset();
    } else {
        editingId_ = id;
        const Row* row = findRow(id);
        // Starts from the held time of the last state. An id that isn't listed gets 0, and the
        // set() that follows closes the editor again.
        editedTotal_ = row ? row->held() : 0;
    }
    set(last_);
}

void RequestLists::setEditedTotal(double seconds) {
    // Negative totals become 0. Fractions are kept: an editor opened at 5400.4 shows its slider at
    // 5400, yet confirming it untouched sends 5400.4.
    editedTotal_ = std::max(0.0, seconds);
    set(last_);
}

void RequestLists::confirmEditing() {
    if (!editingId_) {
        return;
    }
    // Copied out because the reset destroys the id. The editor is closed before the action runs,
    // so if the action brings a new state through set() straight away, the row is already drawn
    // without it.
    const std::string id = *editingId_;
    const double seconds = editedTotal_;
    editingId_.reset();
    call(actions_.setAbsolute, id, seconds);
    set(last_);
}

// Drops the value without calling an action; editedTotal_ keeps its old number, which the next
// toggleEditing overwrites.
void RequestLists::cancelEditing() {
    editingId_.reset();
    set(last_);
}

} // namespace chronar
