/*
 * Builds the settings card and keeps it in step with the stored settings. The controls send small
 * JSON patches through write(); the settings subscription then calls refresh(), which combines the
 * settings, the displays read last and the start-at-login state into one SettingsContent and shows
 * it in the controls. Displays and start at login are not part of the settings, so
 * reloadDisplays() and setAutostart() update their own members and call refresh() themselves.
 * Layout requests from the scrolled content queue place(), which fits the card to its content and
 * centres the window again when the size has changed.
 */
#include "ui/settings/settings_view.h"

#include "core/failure.h"
#include "shell/autostart.h"
#include "shell/command_surface.h"
#include "shell/events.h"
#include "ui/settings/settings_controls.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/card_window_shape.h"
#include "ui/widgets/painting.h"
#include "ui/widgets/qt_text.h"
#include "ui/widgets/scroll_body.h"
#include "ui/widgets/segmented_choice.h"
#include "ui/widgets/switch.h"
#include "ui/widgets/theme_apply.h"
#include "ui/widgets/themed_label.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace chronar {

namespace {

// A section: its caption (10 px, weight 600, spaced upper case, text3) and 9 px below it the
// section's column.
QVBoxLayout* addSection(QVBoxLayout* body, const char* caption, QWidget* parent) {
    auto* section = new QWidget(parent);
    auto* column = new QVBoxLayout(section);
    // The column has no margins or spacing of its own, so callers add each gap themselves with
    // addSpacing: 12 between the behaviour rows, 8 above the refresh button and above the note.
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* label = new ThemedLabel(qs(caption), textStyle::caps(10, 600, 0.08), ColorRole::Text3, section);
    column->addWidget(label);
    column->addSpacing(9);
    body->addWidget(section);
    return column;
}

// A descriptive row: a title over a hint taking the free width, the control (and its unit) at the
// right, items 10 px apart. The hint is the control's description for screen readers.
QWidget* describedRow(const char* title, const char* hint, QWidget* control, const char* unit,
                      QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    auto* texts = new QVBoxLayout();
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    texts->addWidget(new ThemedLabel(qs(title), textStyle::body(12.5, 600), ColorRole::Text, row));
    auto* hintLabel = new ThemedLabel(qs(hint), textStyle::body(10.5), ColorRole::Text3, row);
    hintLabel->setWordWrap(true);
    texts->addWidget(hintLabel);
    line->addLayout(texts, 1);
    // The number fields and switches are made without a parent; this gives them an owner, so they
    // are deleted with the row.
    control->setParent(row);
    control->setAccessibleDescription(qs(hint));
    line->addWidget(control, 0, Qt::AlignVCenter);
    if (unit) {
        auto* unitLabel = new ThemedLabel(qs(unit), textStyle::body(11.5), ColorRole::Text2, row);
        // One fixed width for minutes and milliseconds alike, so the number fields of different
        // rows end at the same x.
        unitLabel->setFixedWidth(28);
        line->addWidget(unitLabel, 0, Qt::AlignVCenter);
    }
    return row;
}

// What identifies the options of the display section; they are made again only when it changes.
bool sameDisplays(const std::vector<DisplayOption>& a, const std::vector<DisplayOption>& b) {
    // The form of std::equal with both ends also compares the lengths, so an added or removed
    // display counts as a change. Selection and anchor are left out on purpose: refresh() sets
    // them on the existing rows, and a rebuild would replace the row the user has just pressed.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const DisplayOption& x, const DisplayOption& y) {
                          return x.name == y.name && x.title == y.title && x.subtitle == y.subtitle;
                      });
}

} // namespace

// The card: surface-solid, a 1 px border2 border, radius 14.
class SettingsView::Card : public ThemedBox {
public:
    explicit Card(QWidget* parent)
        : ThemedBox(metrics::radius, ColorRole::SurfaceSolid, ColorRole::Border2, parent) {}
};

// headH high, surface2 with a border-colour line below; the window's drag handle.
class SettingsView::Header : public QWidget {
public:
    // Keeps the view because the close button has to go through hideWindow() and the drag needs
    // window_; as a nested class it may use the view's private members.
    explicit Header(SettingsView* view) : QWidget(view), view_(view) {
        setFixedHeight(metrics::headH);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(14, 0, 8, 0);
        row->setSpacing(9);
        auto* title =
            new ThemedLabel(qs(settings_text::kTitle), textStyle::body(12.5, 700), ColorRole::Text, this);
        // Presses on the title start the drag too.
        title->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(title);
        row->addStretch(1);
        close_ = new CloseButton(this);
        close_->setFixedSize(26, 22);
        close_->setToolTipText(qs(settings_text::kCloseTip));
        row->addWidget(close_);
        connect(close_, &QAbstractButton::clicked, view_, [this] { view_->hideWindow(); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const ThemeTokens& t = themeOf(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Inside the card's border its corners are one pixel less round.
        const double r = metrics::radius - metrics::bw;
        const QRectF box(rect());
        // Only the top corners are round, so the path is drawn by hand. It starts at the bottom
        // left and runs clockwise; a negative sweep is clockwise in Qt, so the left arc goes from
        // 180 to 90 degrees and the right one from 90 to 0.
        QPainterPath path;
        path.moveTo(box.left(), box.bottom());
        path.lineTo(box.left(), box.top() + r);
        path.arcTo(QRectF(box.left(), box.top(), 2 * r, 2 * r), 180, -90);
        path.lineTo(box.right() - r, box.top());
        path.arcTo(QRectF(box.right() - 2 * r, box.top(), 2 * r, 2 * r), 90, -90);
        path.lineTo(box.right(), box.bottom());
        path.closeSubpath();
        p.fillPath(path, t.surface2);
        p.fillRect(QRect(0, height() - 1, width(), 1), t.border);
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) {
            view_->window_.startDragging();
        }
    }

private:
    SettingsView* view_;
    CloseButton* close_;
};

// ---------------------------------------------------------------------------------------------

SettingsView::SettingsView(ViewContext& context, QWidget* parent)
    : QWidget(parent), page_(context.page), window_(context.window) {
    setAttribute(Qt::WA_TranslucentBackground);
    // The view can take the focus itself, by Tab or a click, so keyPressEvent() can get Escape
    // while no control has the focus.
    setFocusPolicy(Qt::StrongFocus);
    new CardWindowShape(this, window_, [](QSize size) { return roundedCardRegion(size, metrics::radius); });
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    card_ = new Card(this);
    outer->addWidget(card_, 0, Qt::AlignTop | Qt::AlignHCenter);
    // Takes the spare height while the window is taller than the card, so the card stays at the
    // top instead of being spread out.
    outer->addStretch(1);
    auto* cardColumn = new QVBoxLayout(card_);
    // Leaves the card's border free, so the header and the body don't paint over it. cardSize()
    // adds the same two border widths back; the two places must agree.
    cardColumn->setContentsMargins(metrics::bw, metrics::bw, metrics::bw, metrics::bw);
    cardColumn->setSpacing(0);
    cardColumn->addWidget(new Header(this));
    body_ = new ScrollBody(QMargins(16, 16, 16, 16), 20, card_);
    cardColumn->addWidget(body_);
    QWidget* content = body_->content();
    QVBoxLayout* column = body_->column();

    // 1. The display that holds the overlay.
    QVBoxLayout* displays = addSection(column, settings_text::kDisplaySection, content);
    // The options get a box of their own: rebuildDisplayOptions() appends rows to displayColumn_,
    // and they still land above the refresh button, which sits in the section's outer column.
    displayBox_ = new QWidget(content);
    displayColumn_ = new QVBoxLayout(displayBox_);
    displayColumn_->setContentsMargins(0, 0, 0, 0);
    displayColumn_->setSpacing(6);
    automatic_ = new DisplayOptionRow(
        qs(settings_text::kAutomatic), qs(settings_text::kAutomaticHint),
        [this] {
            // Null stands for the automatic choice. The row of a display writes its name under the
            // same key, so choosing one replaces the other.
            write(Json{{"preferredDisplay", nullptr}});
        },
        displayBox_);
    displayColumn_->addWidget(automatic_);
    displays->addWidget(displayBox_);
    displays->addSpacing(8);
    FlatLook refreshLook;
    refreshLook.fill = ColorRole::Surface2;
    refreshLook.border = ColorRole::Border2;
    refreshLook.ink = ColorRole::Text2;
    refreshLook.fontPx = 11;
    refreshLook.weight = 600;
    refreshLook.padV = 5;
    refreshLook.padH = 11;
    auto* refreshButton = new FlatButton(qs(settings_text::kRefreshDisplays), refreshLook, content);
    displays->addWidget(refreshButton, 0, Qt::AlignLeft);
    connect(refreshButton, &QAbstractButton::clicked, this, [this] { refreshDisplays(); });

    // 2. Behaviour.
    QVBoxLayout* behaviour = addSection(column, settings_text::kBehaviourSection, content);
    idle_ = new NumberField(kIdleLimits, [this](std::int64_t v) { write(Json{{"idleThresholdMin", v}}); });
    // The field isn't given its title, so its name for screen readers has to be set here; a switch
    // gets its title through the constructor.
    idle_->setAccessibleName(qs(settings_text::kIdleTitle));
    behaviour->addWidget(describedRow(settings_text::kIdleTitle, settings_text::kIdleHint, idle_,
                                      settings_text::kMinutes, content));
    behaviour->addSpacing(12);
    // Off is just the starting look; the first refresh() further down shows the state that was
    // read.
    autostart_ = new Switch(
        false, [this](bool on) { setAutostart(on); }, qs(settings_text::kAutostartTitle));
    behaviour->addWidget(describedRow(settings_text::kAutostartTitle, settings_text::kAutostartHint,
                                      autostart_, nullptr, content));
    errorSlot_ = new QWidget(content);
    auto* errorColumn = new QVBoxLayout(errorSlot_);
    // The gap above the error belongs to the slot, so hiding the slot removes the gap together
    // with the text.
    errorColumn->setContentsMargins(0, 6, 0, 0);
    error_ = new ThemedLabel(QString(), textStyle::body(10.5), ColorRole::Danger, errorSlot_);
    error_->setWordWrap(true);
    errorColumn->addWidget(error_);
    errorSlot_->hide();
    behaviour->addWidget(errorSlot_);
    behaviour->addSpacing(12);
    fullWidth_ = new Switch(
        false,
        [this](bool on) {
            write(Json{{"hotspotFullWidth", on}});
        },
        qs(settings_text::kFullWidthTitle));
    behaviour->addWidget(describedRow(settings_text::kFullWidthTitle, settings_text::kFullWidthHint,
                                      fullWidth_, nullptr, content));
    behaviour->addSpacing(12);
    showDelay_ = new NumberField(kShowDelayLimits, [this](std::int64_t v) {
        write(Json{{"hotspotShowDelayMs", v}});
    });
    showDelay_->setAccessibleName(qs(settings_text::kShowDelayTitle));
    behaviour->addWidget(describedRow(settings_text::kShowDelayTitle, settings_text::kShowDelayHint,
                                      showDelay_, settings_text::kMilliseconds, content));
    behaviour->addSpacing(12);
    hideDelay_ = new NumberField(kHideDelayLimits, [this](std::int64_t v) {
        write(Json{{"panelHideDelayMs", v}});
    });
    hideDelay_->setAccessibleName(qs(settings_text::kHideDelayTitle));
    behaviour->addWidget(describedRow(settings_text::kHideDelayTitle, settings_text::kHideDelayHint,
                                      hideDelay_, settings_text::kMilliseconds, content));

    // 3. Look.
    QVBoxLayout* look = addSection(column, settings_text::kLookSection, content);
    auto* themeRow = new QWidget(content);
    auto* themeLine = new QHBoxLayout(themeRow);
    themeLine->setContentsMargins(0, 0, 0, 0);
    themeLine->setSpacing(10);
    themeLine->addWidget(
        new ThemedLabel(qs(settings_text::kTheme), textStyle::body(12.5, 600), ColorRole::Text, themeRow), 1);
    theme_ = new SegmentedChoice(
        {{QStringLiteral("dark"), qs(settings_text::kDark)},
         {QStringLiteral("light"), qs(settings_text::kLight)}},
        QStringLiteral("dark"),
        [this](const QString& value) {
            write(Json{{"theme", value.toStdString()}});
        },
        themeRow);
    theme_->setAccessibleName(qs(settings_text::kTheme));
    themeLine->addWidget(theme_);
    look->addWidget(themeRow);

    // 4. and 5. The field lists.
    QVBoxLayout* strip = addSection(column, settings_text::kStripSection, content);
    stripFields_ = new FieldListEditor(
        false,
        [this](const Json& list) {
            // The editor reports its complete new list, so the patch carries all rows and not just
            // the one that was moved or switched.
            write(Json{{"stripFields", list}});
        },
        content);
    stripFields_->setAccessibleName(qs(settings_text::kStripSection));
    strip->addWidget(stripFields_);
    QVBoxLayout* app = addSection(column, settings_text::kAppSection, content);
    appFields_ = new FieldListEditor(
        true,
        [this](const Json& list) {
            write(Json{{"appFields", list}});
        },
        content);
    appFields_->setAccessibleName(qs(settings_text::kAppSection));
    app->addWidget(appFields_);
    app->addSpacing(8);
    auto* note =
        new ThemedLabel(qs(settings_text::kAppNote), textStyle::body(10.5), ColorRole::Text3, content);
    note->setWordWrap(true);
    app->addWidget(note);
    column->addStretch(1);

    // The start: displays, start at login, the settings, the events, the window.
    if (Autostart* autostart = page_.autostart()) {
        // Asked once here and remembered, since refresh() works from autostartOn_. If the question
        // fails, the member keeps its default and the switch shows off; the window opens all the
        // same.
        ignoreFailure("start at login", [&] { autostartOn_ = autostart->isEnabled(); });
    }
    // Draws the first content, as reloadDisplays() ends in refresh(). It has to come after every
    // control is made, because refresh() uses them without a null check, and before place()
    // measures them.
    reloadDisplays();
    refresh();
    // Changes made by this view's own controls come back this way too; this is what redraws after
    // write().
    settingsSubscription_ = page_.settings().subscribe([this](const auto&) { refresh(); });
    if (EventBus* bus = page_.bus()) {
        for (const char* name : {events::kOverlayReapply, events::kDisplaysChanged}) {
            // The subscriptions are stored in the view because their callbacks use it: they must
            // not outlast it.
            displayEvents_.push_back(bus->listen(name, [this](const Payload&) { reloadDisplays(); }));
        }
    }
    window_.onCloseRequested(&windowGuard_, [this] { hideWindow(); });
    // Qt sends the content a LayoutRequest when something inside it needs a new layout, for
    // example when the error line appears or the display rows are replaced. eventFilter() turns it
    // into a new placement.
    content->installEventFilter(this);
    // placedSize_ is still the invalid default of QSize, (-1, -1), so this first call goes on to
    // centre the window.
    place();
}

// Members are destroyed in reverse order of declaration, so the subscriptions and windowGuard_,
// declared last, go before the state their callbacks use, and QWidget's destructor deletes the
// child widgets after that. New members that callbacks rely on belong above them.
SettingsView::~SettingsView() = default;

void SettingsView::write(const Json& patch) {
    page_.settings().update(patch);
}

void SettingsView::reloadDisplays() {
    // Without window operations the members keep what they hold, at first an empty list and no
    // primary display.
    if (WindowOps* windows = window_.ops()) {
        // Each answer replaces what was read before only when it came.
        ignoreFailure("display list", [&] { displays_ = windows->displays(); });
        // Guarded separately, so a failure of the display list doesn't keep the primary display
        // from being read.
        ignoreFailure("primary display", [&] { primary_ = windows->primaryDisplay(); });
    }
    refresh();
}

void SettingsView::refreshDisplays() {
    reloadDisplays();
    page_.settings().requestOverlayReapply();
}

void SettingsView::setAutostart(bool on) {
    // Cleared before the attempt, so the message of an earlier failure disappears when this one
    // succeeds.
    autostartError_.reset();
    if (Autostart* autostart = page_.autostart()) {
        try {
            if (on) {
                autostart->enable();
            } else {
                autostart->disable();
            }
            // Reads the state back instead of copying `on`, so the switch shows what the shell
            // reports and not what was asked for.
            autostartOn_ = autostart->isEnabled();
        } catch (const std::exception& e) {
            // The switch keeps showing the shell's last answer.
            autostartError_ = e.what();
        }
    }
    refresh();
}

void SettingsView::hideWindow() {
    // The view does nothing to itself here. Its subscriptions stay, so the content follows the
    // settings while the window is hidden.
    invokeIgnoringFailure(page_.commands(), "hide_settings");
}

void SettingsView::refresh() {
    const Json& settings = page_.settings().current();
    SettingsContent next = settingsContent(settings, displays_, primary_, autostartOn_, autostartError_);
    // Equal content needs no work. drawn_ lets the first call through even if the result happens
    // to equal a default SettingsContent, which no control has shown yet.
    if (drawn_ && next == content_) {
        return;
    }
    // Must be worked out before the move below, while content_ still describes the rows on screen.
    const bool rebuild = !drawn_ || !sameDisplays(next.displays, content_.displays);
    content_ = std::move(next);
    drawn_ = true;

    automatic_->setSelected(content_.automaticSelected);
    if (rebuild) {
        rebuildDisplayOptions();
    } else {
        // The displays are the same and in the same order, so row i belongs to option i.
        for (std::size_t i = 0; i < displayRows_.size() && i < content_.displays.size(); ++i) {
            displayRows_[i]->setSelected(content_.displays[i].selected);
            displayRows_[i]->setAnchor(content_.displays[i].anchor);
        }
    }
    // This also runs for a value the user is still typing, since each entry is stored at once; the
    // field then keeps the typed text until editing ends.
    idle_->showValue(content_.idleThresholdMin);
    autostart_->setOn(content_.autostart);
    error_->setText(content_.autostartError ? qs(*content_.autostartError) : QString());
    errorSlot_->setVisible(content_.autostartError.has_value());
    fullWidth_->setOn(content_.hotspotFullWidth);
    showDelay_->showValue(content_.hotspotShowDelayMs);
    hideDelay_->showValue(content_.panelHideDelayMs);
    theme_->setValue(qs(content_.theme));
    const Json* strip = jsonMember(settings, "stripFields");
    const Json* app = jsonMember(settings, "appFields");
    // The editors take the stored JSON as it is; a missing member is passed on as a null Json.
    stripFields_->setList(strip ? *strip : Json());
    appFields_->setList(app ? *app : Json());
}

void SettingsView::rebuildDisplayOptions() {
    for (DisplayOptionRow* row : displayRows_) {
        displayColumn_->removeWidget(row);
        row->hide();
        // Not deleted at once: a refresh can come out of a row's own click, through write() and
        // the settings subscription, and the row's handler would still be running. Hiding it first
        // keeps it from showing among the new rows until then.
        row->deleteLater();
    }
    displayRows_.clear();
    for (const DisplayOption& option : content_.displays) {
        // Copied for the callbacks below: `option` refers into content_, which the next refresh
        // replaces while the row lives on.
        const std::string name = option.name;
        auto* row = new DisplayOptionRow(
            option,
            [this, name] {
                write(Json{{"preferredDisplay", name}});
            },
            [this, name](const QString& anchor) {
                // The patch holds this display's edge alone, such as {"anchorByDisplay": {name:
                // "top"}}; keeping the edges of the other displays is left to the settings update.
                write(Json{{"anchorByDisplay", Json{{name, anchor.toStdString()}}}});
            },
            displayBox_);
        displayColumn_->addWidget(row);
        adoptTheme(row);
        displayRows_.push_back(row);
    }
}

QSize SettingsView::cardSize() const {
    const QWidget* content = body_->content();
    // The body is as tall as its content at the card's inner width, up to its limit; the rest
    // scrolls.
    const int innerWidth = kCardWidth - 2 * metrics::bw;
    // The hints wrap, so the height depends on the width and is asked for at the width the content
    // will really get; a plain size hint could assume another one.
    const int contentHeight =
        content->hasHeightForWidth() ? content->heightForWidth(innerWidth) : content->sizeHint().height();
    // With the limit of 600, content of 450 px gives a body of 450 and no scrolling, while content
    // of 900 px gives 600 and leaves 300 to scroll.
    const int bodyHeight = std::min(kBodyMaxHeight, contentHeight);
    return QSize(kCardWidth, 2 * metrics::bw + metrics::headH + bodyHeight);
}

void SettingsView::place() {
    const QSize size = cardSize();
    // The reverse of the sum in cardSize(), which leaves exactly the body's height.
    body_->setFixedHeight(size.height() - 2 * metrics::bw - metrics::headH);
    card_->setFixedSize(size);
    // An unchanged size ends here, so a window that the user has dragged elsewhere isn't pulled
    // back to the centre by a layout that changed nothing outside.
    if (size == placedSize_) {
        return;
    }
    placedSize_ = size;
    updateGeometry();
    window_.centreOnChosenDisplay(QSizeF(size));
}

void SettingsView::queuePlacement() {
    // Several layout requests in a row share one placement: the flag stays set until the queued
    // call runs.
    if (placementQueued_) {
        return;
    }
    placementQueued_ = true;
    // Once the content has settled its own layout.
    QPointer<SettingsView> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self) {
                // Cleared before place(), so a layout request that the placement itself causes can
                // queue another pass.
                self->placementQueued_ = false;
                self->place();
            }
        },
        Qt::QueuedConnection);
}

bool SettingsView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == body_->content() && event->type() == QEvent::LayoutRequest) {
        queuePlacement();
    }
    // The filter just watches; the event goes on, so the content still does its own layout.
    return QWidget::eventFilter(watched, event);
}

void SettingsView::keyPressEvent(QKeyEvent* event) {
    // Qt hands a key press that the focused child ignores up to its parents, so Escape arrives
    // here from the controls as well. Accepting it ends that journey.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        hideWindow();
        return;
    }
    QWidget::keyPressEvent(event);
}

std::unique_ptr<QWidget> makeSettingsView(ViewContext& context) {
    // Made without a parent, so the caller owns it. The view keeps a reference to the context's
    // page, which must outlive it.
    return std::make_unique<SettingsView>(context);
}

} // namespace chronar
