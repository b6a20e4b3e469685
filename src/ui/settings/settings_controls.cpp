/*
 * Draws the controls of the settings window and turns clicks, keys and typing into requests. Each
 * control gets its callbacks at construction and is told what to show through a setter:
 * showValue(), setSelected() and setAnchor(), or setList(). A number field corrects each entry
 * with entryValue() or steppedValue(), passes the result on and then takes it over itself. An
 * option row and a field list only ask: what they show changes when the owner calls the setter
 * with the new state. Colours come from the theme of the widget, and screen readers get names and
 * states that tell the repeated controls apart.
 */
#include "ui/settings/settings_controls.h"

#include "ledger/settings.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/painting.h"
#include "ui/widgets/qt_text.h"
#include "ui/widgets/segmented_choice.h"
#include "ui/widgets/switch.h"
#include "ui/widgets/theme_apply.h"
#include "ui/widgets/themed_label.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace chronar {

namespace {

// Focus that came from the keyboard shows the focus mark (as on the kit's painted buttons).
void markKeyboardFocus(QWidget* widget, const QFocusEvent* event) {
    // The property is written on each call, true or false, so a click on a widget that was reached
    // by Tab before clears the mark again. Losing the focus does not reset it, so painting has to
    // check hasFocus() as well.
    const Qt::FocusReason reason = event->reason();
    widget->setProperty("chronarKeyboardFocus", reason == Qt::TabFocusReason ||
                                                    reason == Qt::BacktabFocusReason ||
                                                    reason == Qt::ShortcutFocusReason);
}

} // namespace

// --- NumberField -------------------------------------------------------------------------------

NumberField::NumberField(NumberLimits limits, std::function<void(std::int64_t)> onEntry, QWidget* parent)
    : QAbstractSpinBox(parent), limits_(limits), onEntry_(std::move(onEntry)) {
    setButtonSymbols(QAbstractSpinBox::NoButtons);
    setFrame(false);
    // The field reports every change of its text itself (typed()); the spin box's own value
    // handling stays out of the way.
    setKeyboardTracking(false);
    // The wheel must not take the focus: a wheel turned over the field scrolls the window.
    setFocusPolicy(Qt::StrongFocus);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setFont(monoFont(13));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    lineEdit()->setFrame(false);
    lineEdit()->setTextMargins(2, 0, 2, 0);
    // textEdited, unlike textChanged, is not emitted by setText(). The corrected text that
    // showStoredText() writes therefore does not come back into typed() as a new entry.
    connect(lineEdit(), &QLineEdit::textEdited, this, &NumberField::typed);
    refreshColours();
    showValue(static_cast<double>(limits_.fallback));
}

// Takes over the value in any case but leaves the text alone while the user is typing. commit()
// calls this after each keystroke: with the limits 1 to 240, a typed "1.5" counts as 2, and
// without the check on editing_ the text would turn into "2" under the cursor.
void NumberField::showValue(double stored) {
    shown_ = stored;
    if (!editing_) {
        showStoredText();
    }
    update();
}

void NumberField::showStoredText() {
    const QString text = qs(numberText(shown_));
    // Setting an equal text again would still move the cursor and drop the selection, so it is
    // skipped.
    if (lineEdit()->text() != text) {
        // The cursor goes to the end: typing on after a correction appends.
        lineEdit()->setText(text);
    }
}

// The end of typing: the raw text gives way to the last value taken over. Nothing is committed
// here, because typed() has already committed each change.
void NumberField::endEditing() {
    editing_ = false;
    showStoredText();
}

// Sends a number the way a finished entry goes: through text, rounding and limits. With
// kIdleLimits, 300 becomes "300" and then 240. editing_ is cleared first so that commit() also
// writes the corrected text into the field.
void NumberField::enterValue(double value) {
    editing_ = false;
    commit(entryValue(numberText(value), limits_));
}

// Commits on each change of the text, so unfinished entries are passed on too. With kIdleLimits,
// clearing the field passes on 1 (the fall-back), then typing "3" and "0" passes on 3 and 30. A
// typed "0" passes on 1, while the text stays "0" until endEditing().
void NumberField::typed(const QString& text) {
    editing_ = true;
    commit(entryValue(text.toStdString(), limits_));
}

// Expects a value that is already rounded and within the limits; its callers get it from
// entryValue() or steppedValue(). The callback runs first, so a showValue() made from within it is
// followed by the one below.
void NumberField::commit(std::int64_t value) {
    if (onEntry_) {
        onEntry_(value);
    }
    // The stored value, also when the settings did not change (0 typed where 1 is stored).
    showValue(static_cast<double>(value));
}

QValidator::State NumberField::validate(QString& input, int&) const {
    // What a number can be made of; anything else is refused as it is typed.
    static const QString allowed = QStringLiteral("0123456789.,+-eE ");
    for (const QChar c : input) {
        if (!allowed.contains(c)) {
            return QValidator::Invalid;
        }
    }
    // There is no Intermediate state: an empty field or a lone "-" passes as well, and
    // entryValue() counts it as the fall-back. Limits are not checked here either, since the value
    // is corrected after the text is accepted.
    return QValidator::Acceptable;
}

// The spin box calls this for arrow keys, page keys and the wheel. The step starts from shown_,
// which follows the typing, so it builds on the corrected entry and not on the raw text. Clearing
// editing_ lets the result replace that text.
void NumberField::stepBy(int steps) {
    editing_ = false;
    commit(steppedValue(shown_, steps, limits_));
}

// The spin box asks this before it steps. A stored value outside the limits can still be stepped
// back: at 300 with a maximum of 240, up is off and down is on.
QAbstractSpinBox::StepEnabled NumberField::stepEnabled() const {
    StepEnabled enabled = StepNone;
    if (shown_ < static_cast<double>(limits_.max)) {
        enabled |= StepUpEnabled;
    }
    if (shown_ > static_cast<double>(limits_.min)) {
        enabled |= StepDownEnabled;
    }
    return enabled;
}

QSize NumberField::sizeHint() const {
    // Padding 5 px above and below, a 1 px border around.
    return QSize(64, QFontMetrics(monoFont(13)).height() + 2 * 5 + 2);
}

// Replaces the spin box's own painting with just the box; the line edit is a child widget and
// draws the text itself. The line edit passes its focus to the spin box, so hasFocus() is also
// true while the cursor is in the text.
void NumberField::paintEvent(QPaintEvent*) {
    const ThemeTokens& t = themeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(isEnabled() ? 1.0 : 0.5);
    paintBox(p, QRectF(rect()), metrics::radiusSm, t.surface2, hasFocus() ? t.accent : t.border2);
}

void NumberField::wheelEvent(QWheelEvent* event) {
    if (!hasFocus()) {
        // An ignored event goes on to the parent widget. With the focus in the field, the base
        // class turns the wheel into calls of stepBy().
        event->ignore();
        return;
    }
    QAbstractSpinBox::wheelEvent(event);
}

// Return and Escape both only tidy the text. The value was passed on while it was typed, so Escape
// does not bring back the one from before. Return is accepted and goes no further, so it can't
// trigger anything in the window around the field.
void NumberField::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        endEditing();
        event->accept();
        return;
    case Qt::Key_Escape:
        // Shows the stored value and goes on to the window, which closes.
        endEditing();
        event->ignore();
        return;
    default:
        QAbstractSpinBox::keyPressEvent(event);
    }
}

void NumberField::focusOutEvent(QFocusEvent* event) {
    QAbstractSpinBox::focusOutEvent(event);
    // Leaving the field ends the entry as Return does; otherwise an uncorrected text would stay,
    // and editing_ would keep later values from being shown.
    endEditing();
}

bool NumberField::event(QEvent* event) {
    if (event->type() == themeChangedEventType() || event->type() == QEvent::ParentChange ||
        event->type() == QEvent::Polish) {
        // The line edit holds a palette that was set on it, while paintEvent() reads the theme
        // anew each time. The palette therefore has to be set again when the theme changes, or
        // when the field gets another parent or is polished. The event still goes on to the base
        // class, which handles it too.
        refreshColours();
    }
    return QAbstractSpinBox::event(event);
}

void NumberField::refreshColours() {
    applyFieldPalette(lineEdit());
    update();
}

// --- DisplayOptionRow --------------------------------------------------------------------------

namespace {

// What screen readers see of an option row: a radio button, selected or not, that can be pressed.
class OptionAccessible : public QAccessibleWidget {
public:
    explicit OptionAccessible(DisplayOptionRow* row) : QAccessibleWidget(row, QAccessible::RadioButton) {}

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        // Read from the row at each query, so there is no second copy of the selection to keep in
        // step.
        s.checked = row()->selected();
        return s;
    }
    QStringList actionNames() const override {
        QStringList names;
        if (row()->isEnabled()) {
            names << pressAction();
        }
        return names + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        if (action == pressAction() && row()->isEnabled()) {
            // click() emits clicked like a mouse press does, so a screen reader takes the same
            // path to onChoose_ as the mouse and the keyboard.
            row()->click();
            return;
        }
        QAccessibleWidget::doAction(action);
    }

private:
    // The cast holds because the constructor accepts nothing but a DisplayOptionRow.
    DisplayOptionRow* row() const { return static_cast<DisplayOptionRow*>(widget()); }
};

// Qt asks the installed factories with a class name and an object. Returning null for other
// classes leaves them to the other factories. The interface returned is owned by Qt's
// accessibility cache from then on.
QAccessibleInterface* optionAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String(DisplayOptionRow::staticMetaObject.className()) && object &&
        object->isWidgetType()) {
        return new OptionAccessible(static_cast<DisplayOptionRow*>(object));
    }
    return nullptr;
}

} // namespace

DisplayOptionRow::DisplayOptionRow(const QString& title, const QString& hint, std::function<void()> onChoose,
                                   QWidget* parent)
    : QAbstractButton(parent), onChoose_(std::move(onChoose)) {
    // This row has no top/bottom choice: anchor_ stays null, which setAnchor() and hitButton()
    // allow for.
    build(title, hint, true);
}

DisplayOptionRow::DisplayOptionRow(const DisplayOption& option, std::function<void()> onChoose,
                                   std::function<void(const QString&)> onAnchor, QWidget* parent)
    : QAbstractButton(parent), onChoose_(std::move(onChoose)) {
    // Has to come first: it creates row_, which takes the top/bottom choice below, and dot_, which
    // setSelected() needs.
    build(qs(option.title), qs(option.subtitle), false);
    if (option.name.empty()) {
        // Nothing to store for it: shown, but it can't be chosen.
        setEnabled(false);
        setCursor(Qt::ForbiddenCursor);
        // The labels and the dot are widgets that paint themselves, so a lower opacity in the
        // row's paintEvent() would not reach them. The effect dims the row with its children;
        // setGraphicsEffect() takes ownership of it.
        auto* dim = new QGraphicsOpacityEffect(this);
        dim->setOpacity(0.5);
        setGraphicsEffect(dim);
    } else {
        anchor_ = new SegmentedChoice(
            {{QStringLiteral("top"), qs(settings_text::kTop)},
             {QStringLiteral("bottom"), qs(settings_text::kBottom)}},
            qs(option.anchor),
            [onAnchor = std::move(onAnchor)](const QString& value) {
                if (onAnchor) {
                    onAnchor(value);
                }
            },
            this);
        // Every display has the two choices: their names say which display they are for.
        anchor_->setAccessibleName(qs(option.title));
        for (int i = 0; i < 2; ++i) {
            QAbstractButton* button = anchor_->optionButton(i);
            button->setAccessibleName(button->accessibleName() + QStringLiteral(": ") + qs(option.title));
        }
        row_->addWidget(anchor_, 0, Qt::AlignVCenter);
    }
    setSelected(option.selected);
}

void DisplayOptionRow::build(const QString& title, const QString& text, bool wrap) {
    // A static local is initialised once, so the factory is installed with the first row built and
    // not again for later ones.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(optionAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    // The settings decide what is selected; a click only asks.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (onChoose_) {
            onChoose_();
        }
    });
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(title);
    setAccessibleDescription(text);
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(11, 8, 11, 8);
    row_->setSpacing(10);
    dot_ = new RadioDot(false, this);
    // The dot and the labels cover much of the row. Letting mouse events through makes the row one
    // single target, with its own cursor and click handling.
    dot_->setAttribute(Qt::WA_TransparentForMouseEvents);
    row_->addWidget(dot_, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout();
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(1);
    auto* titleLabel = new ThemedLabel(title, textStyle::body(12.5, 600), ColorRole::Text, this);
    titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(titleLabel);
    ThemedLabel* under = nullptr;
    if (wrap) {
        under = new ThemedLabel(text, textStyle::body(10.5), ColorRole::Text3, this);
        under->setWordWrap(true);
    } else {
        under = new ElidedLabel(text, textStyle::body(10), ColorRole::Text3, this);
    }
    under->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(under);
    // The stretch gives the texts the spare width, which pushes a top/bottom choice added later to
    // the right edge.
    row_->addLayout(texts, 1);
}

void DisplayOptionRow::setSelected(bool selected) {
    // Besides saving a repaint, this keeps screen readers from being told of a change that did not
    // happen.
    if (selected == selected_) {
        return;
    }
    selected_ = selected;
    dot_->setOn(selected);
    update();
    QAccessible::State changed;
    // In this event the flags name what has changed, not the new value. So checked is set when the
    // row is deselected as well, and the reader then gets the actual value from
    // OptionAccessible::state().
    changed.checked = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

void DisplayOptionRow::setAnchor(const std::string& anchor) {
    if (anchor_) {
        anchor_->setValue(qs(anchor));
    }
}

QSize DisplayOptionRow::sizeHint() const {
    return layout()->totalSizeHint();
}

QSize DisplayOptionRow::minimumSizeHint() const {
    return layout()->totalMinimumSize();
}

bool DisplayOptionRow::hitButton(const QPoint& pos) const {
    // The top/bottom choice is a control of its own, its frame included.
    return rect().contains(pos) && !(anchor_ && anchor_->geometry().contains(pos));
}

void DisplayOptionRow::paintEvent(QPaintEvent*) {
    const ThemeTokens& t = themeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    if (selected_) {
        paintBox(p, box, metrics::radiusSm, t.surface2, t.accent);
    } else {
        paintBox(p, box, metrics::radiusSm, QColor(0, 0, 0, 0), t.border);
    }
    // Both tests are needed, since the property keeps its last value after the focus has gone.
    if (hasFocus() && property("chronarKeyboardFocus").toBool()) {
        paintFocusRing(p, box, metrics::radiusSm, t);
    }
}

void DisplayOptionRow::focusInEvent(QFocusEvent* event) {
    markKeyboardFocus(this, event);
    QAbstractButton::focusInEvent(event);
}

// --- FieldListEditor ---------------------------------------------------------------------------

namespace {

// The 22 x 17 arrow buttons: radius 5, border2, no fill, the arrow in text2; 30 % when disabled.
class MoveButton : public PaintedButton {
public:
    MoveButton(bool up, QWidget* parent) : PaintedButton(parent), up_(up) {
        setFixedSize(22, 17);
        setToolTipText(qs(up ? settings_text::kMoveUpTip : settings_text::kMoveDownTip));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const ThemeTokens& t = themeOf(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(isEnabled() ? 1.0 : 0.3);
        const QRectF r(rect());
        paintBox(p, r, 5, QColor(0, 0, 0, 0), t.border2);
        // The kit's arrow points right: a quarter turn makes it point up, three quarters down.
        p.save();
        // With the origin in the middle of the button, the arrow turns on the spot and its 12 x 12
        // box runs from -6 to 6. Positive angles turn clockwise here because y grows downwards, so
        // -90 takes an arrow that points right to pointing up.
        p.translate(r.center());
        p.rotate(up_ ? -90 : 90);
        paintIcon(p, QRectF(-6, -6, 12, 12), QStringLiteral("arrow"), 11, t.text2);
        // The focus ring is given in the button's own coordinates, so the shift and the turn have
        // to be undone before it is painted.
        p.restore();
        if (showsFocusRing(this)) {
            paintFocusRing(p, r, 5, t);
        }
    }

private:
    bool up_;
};

// A row of the editor: radiusSm, surface2 fill, border-token border.
class FieldRowBox : public ThemedBox {
public:
    explicit FieldRowBox(QWidget* parent)
        : ThemedBox(metrics::radiusSm, ColorRole::Surface2, ColorRole::Border, parent) {}
};

// "hlavní": 8.5 px bold, upper case, accent text in a 1 px accent frame of radius 4.
class MainBadge : public ThemedLabel {
public:
    explicit MainBadge(QWidget* parent)
        : ThemedLabel(qs(settings_text::kMainBadge), textStyle::caps(8.5, 700, 0.04), ColorRole::Accent,
                      parent) {
        setContentsMargins(4, 0, 4, 0);
        setAlignment(Qt::AlignCenter);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        {
            // The inner block ends this painter before the base class paints. Two painters can't
            // be active on one widget at the same time.
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            paintBox(p, QRectF(rect()), 4, QColor(0, 0, 0, 0), themeOf(this).accent);
        }
        ThemedLabel::paintEvent(event);
    }
};

} // namespace

FieldListEditor::FieldListEditor(bool withBadge, std::function<void(const Json&)> onChange, QWidget* parent)
    : QWidget(parent), withBadge_(withBadge), onChange_(std::move(onChange)) {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(5);
}

// Rows are built when first needed and then kept: with five built and three wanted, the last two
// are hidden, not deleted. A row stands for a position, not for a field. When the field in the
// third row moves up, the widgets stay where they are and setList() gives them new contents.
void FieldListEditor::ensureRows(std::size_t count) {
    while (rows_.size() < count) {
        const int index = static_cast<int>(rows_.size());
        Row row;
        row.box = new FieldRowBox(this);
        auto* line = new QHBoxLayout(row.box);
        line->setContentsMargins(8, 4, 8, 4);
        line->setSpacing(8);
        row.label = new ThemedLabel(QString(), textStyle::body(12, 600), ColorRole::Text, row.box);
        line->addWidget(row.label, 0, Qt::AlignVCenter);
        row.badge = new MainBadge(row.box);
        row.badge->hide();
        line->addWidget(row.badge, 0, Qt::AlignVCenter);
        line->addStretch(1);
        auto* controls = new QHBoxLayout();
        controls->setSpacing(4);
        row.up = new MoveButton(true, row.box);
        row.down = new MoveButton(false, row.box);
        row.show = new Switch(true, {}, qs(settings_text::kHideTip), Switch::Size::Sm, row.box);
        controls->addWidget(row.up, 0, Qt::AlignVCenter);
        controls->addWidget(row.down, 0, Qt::AlignVCenter);
        controls->addWidget(row.show, 0, Qt::AlignVCenter);
        line->addLayout(controls);
        // The index is captured by value and stays right because rows are never reordered. list_
        // is read at the time of the click, so the request always builds on the latest list. The
        // editor does not apply the result itself; it waits for setList().
        connect(row.up, &QAbstractButton::clicked, this, [this, index] {
            if (onChange_) {
                onChange_(movedField(list_, index, -1));
            }
        });
        connect(row.down, &QAbstractButton::clicked, this, [this, index] {
            if (onChange_) {
                onChange_(movedField(list_, index, +1));
            }
        });
        connect(row.show, &Switch::changeRequested, this, [this, index] {
            if (onChange_) {
                onChange_(toggledField(list_, index));
            }
        });
        column_->addWidget(row.box);
        rows_.push_back(row);
    }
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        rows_[i].box->setVisible(i < count);
    }
}

void FieldListEditor::setList(const Json& list) {
    // Stored before the early return below, because the buttons work on list_ even when the rows
    // look the same. The rows are derived from this same list, so that row i and entry i are the
    // same field.
    list_ = normaliseFieldList(list);
    std::vector<FieldRow> next = fieldRows(list_, withBadge_);
    if (next == shown_ && !rows_.empty()) {
        return;
    }
    shown_ = std::move(next);
    ensureRows(shown_.size());
    for (std::size_t i = 0; i < shown_.size(); ++i) {
        const FieldRow& field = shown_[i];
        Row& row = rows_[i];
        const QString label = qs(field.label);
        row.label->setText(label);
        row.label->setColorRole(field.show ? ColorRole::Text : ColorRole::Text3);
        row.badge->setVisible(field.mainBadge);
        row.up->setEnabled(field.canMoveUp);
        row.down->setEnabled(field.canMoveDown);
        row.show->setOn(field.show);
        // The tip says what a press will do, not the present state: a shown field offers "Skrýt".
        row.show->setToolTipText(qs(field.show ? settings_text::kHideTip : settings_text::kShowTip));
        // The same buttons stand in every row: their names say which field they move or switch.
        const QString suffix = QStringLiteral(": ") + label;
        row.up->setAccessibleName(qs(settings_text::kMoveUpTip) + suffix);
        row.down->setAccessibleName(qs(settings_text::kMoveDownTip) + suffix);
        // Built from the tip set just above, so it has to come after it. A shown "Projekt" gives
        // "Skrýt: Projekt".
        row.show->setAccessibleName(row.show->toolTip() + suffix);
    }
}

// Null for an index outside the rows built so far. The check uses rows_, not the list shown, so
// the index of a row that is hidden at the moment still gives its button. The widgets belong to
// the editor; the lookups below follow the same rule.
PaintedButton* FieldListEditor::moveUpButton(int index) const {
    return index >= 0 && index < static_cast<int>(rows_.size()) ? rows_[static_cast<std::size_t>(index)].up
                                                                : nullptr;
}

PaintedButton* FieldListEditor::moveDownButton(int index) const {
    return index >= 0 && index < static_cast<int>(rows_.size()) ? rows_[static_cast<std::size_t>(index)].down
                                                                : nullptr;
}

Switch* FieldListEditor::showSwitch(int index) const {
    return index >= 0 && index < static_cast<int>(rows_.size()) ? rows_[static_cast<std::size_t>(index)].show
                                                                : nullptr;
}

// Within the members of this class, this name hides the free function fieldLabel() that turns a
// field into its label.
ThemedLabel* FieldListEditor::fieldLabel(int index) const {
    return index >= 0 && index < static_cast<int>(rows_.size()) ? rows_[static_cast<std::size_t>(index)].label
                                                                : nullptr;
}

// Each row has a badge, whether it is shown or not, so a result that is not null does not mean
// that the field is marked as the main one.
QWidget* FieldListEditor::badge(int index) const {
    return index >= 0 && index < static_cast<int>(rows_.size()) ? rows_[static_cast<std::size_t>(index)].badge
                                                                : nullptr;
}

} // namespace chronar
