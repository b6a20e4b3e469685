/*
 * Draws the program's buttons by hand on top of QAbstractButton, which still supplies clicks, keys
 * and enabling. PaintedButton keeps the label, the accessible name, the cursor and the keyboard
 * focus mark; the classes built on it add their measures and a paintEvent. Changes that affect the
 * size call updateGeometry as well as update, because sizeHint measures the label in the current
 * font. The label is kept apart from QAbstractButton's own text, so an ampersand in it makes no
 * shortcut.
 */
#include "ui/widgets/buttons.h"

#include "ui/widgets/icons.h"
#include "ui/widgets/painting.h"
#include "ui/widgets/theme_apply.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace chronar {

namespace {

constexpr double kDisabledOpacity = 0.5;

QColor transparent() {
    return QColor(0, 0, 0, 0);
}

} // namespace

// One letter or digit is enough: "3 h" has words, "+" and "✕" have none, and neither has an empty
// label.
bool labelHasWords(const QString& label) {
    for (const QChar c : label) {
        if (c.isLetterOrNumber()) {
            return true;
        }
    }
    return false;
}

PaintedButton::PaintedButton(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

void PaintedButton::setLabel(const QString& label) {
    // Views hand their labels over at every refresh: the same one changes nothing (a repaint of a
    // rounded button costs more than the tick).
    if (label == label_ && !label_.isNull()) {
        return;
    }
    label_ = label;
    updateAccessibleName();
    updateGeometry();
    update();
}

void PaintedButton::setToolTipText(const QString& tooltip) {
    setToolTip(tooltip);
    updateAccessibleName();
}

void PaintedButton::updateAccessibleName() {
    // A sign such as "+" says little to a screen reader, so the tooltip speaks for it; without a
    // tooltip the sign itself has to do. This depends on both texts, so the setters of both call
    // it.
    setAccessibleName(labelHasWords(label_) || toolTip().isEmpty() ? label_ : toolTip());
}

void PaintedButton::focusInEvent(QFocusEvent* event) {
    // Only focus moved by the keyboard shows the mark; a click or a window coming up does not.
    const Qt::FocusReason reason = event->reason();
    setProperty("chronarKeyboardFocus", reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                                            reason == Qt::ShortcutFocusReason);
    QAbstractButton::focusInEvent(event);
}

void PaintedButton::focusOutEvent(QFocusEvent* event) {
    // Cleared on leaving, so that the mark can't outlast the focus it stood for.
    setProperty("chronarKeyboardFocus", false);
    QAbstractButton::focusOutEvent(event);
}

bool PaintedButton::event(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) {
        // A widget keeps its cursor when it is disabled, so the hand has to be exchanged here,
        // whoever changed the state.
        setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    return QAbstractButton::event(event);
}

double PaintedButton::contentOpacity() const {
    return isEnabled() ? 1.0 : kDisabledOpacity;
}

// ---------------------------------------------------------------------------------------------

IconButton::IconButton(const QString& iconName, const QString& tooltip, QWidget* parent)
    : PaintedButton(parent), iconName_(iconName) {
    setFixedSize(24, 24);
    // There is no label yet, so the tooltip becomes the accessible name.
    setToolTipText(tooltip);
}

IconButton* IconButton::withSign(const QString& sign, const QString& tooltip, double fontPx, int weight,
                                 QWidget* parent) {
    auto* button = new IconButton(QString(), tooltip, parent);
    button->setSign(sign, fontPx, weight);
    return button;
}

void IconButton::setIconName(const QString& name) {
    iconName_ = name;
    update();
}

void IconButton::setSign(const QString& sign, double fontPx, int weight) {
    // paintEvent prefers an icon to a sign, so the name has to go for the sign to appear; a later
    // setIconName covers the sign again.
    iconName_.clear();
    signPx_ = fontPx;
    signWeight_ = weight;
    setLabel(sign);
}

void IconButton::setIconColorRole(ColorRole role) {
    role_ = role;
    update();
}

void IconButton::setIconPx(int px) {
    iconPx_ = px;
    update();
}

void IconButton::setHighlighted(bool on) {
    highlighted_ = on;
    update();
}

void IconButton::paintEvent(QPaintEvent*) {
    const ThemeTokens& t = themeOf(this);
    QPainter p(this);
    p.setOpacity(contentOpacity());
    const QRectF r = rect();
    paintBox(p, r, metrics::radiusSm, transparent(), highlighted_ ? t.accent : t.border2);
    // The highlight overrides the colour role but does not change it, so the earlier colour
    // returns when it ends.
    const QColor ink = highlighted_ ? t.accent : t.color(role_);
    if (!iconName_.isEmpty()) {
        paintIcon(p, r, iconName_, iconPx_, ink);
    } else {
        p.setFont(bodyFont(signPx_, signWeight_));
        p.setPen(ink);
        p.drawText(r, Qt::AlignCenter, label());
    }
    // The ring is painted last so that the box and the sign can't cover it.
    if (showsFocusRing(this)) {
        paintFocusRing(p, r, metrics::radiusSm, t);
    }
}

// ---------------------------------------------------------------------------------------------

DialogButton::DialogButton(Kind kind, const QString& label, QWidget* parent)
    : PaintedButton(parent), kind_(kind) {
    // Each kind starts from its own font and padding, which the setters may replace later.
    // QMargins takes left, top, right, bottom.
    switch (kind) {
    case Kind::Secondary:
        fontPx_ = 12, weight_ = 600, padding_ = QMargins(14, 8, 14, 8);
        break;
    case Kind::AccentOutline:
        fontPx_ = 12, weight_ = 600, padding_ = QMargins(15, 8, 15, 8);
        break;
    case Kind::Primary:
        fontPx_ = 12, weight_ = 700, padding_ = QMargins(18, 8, 18, 8);
        break;
    case Kind::Chip:
        fontPx_ = 10, weight_ = 600, padding_ = QMargins(8, 4, 8, 4);
        break;
    }
    // With a fixed policy a layout gives the button exactly its sizeHint.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setLabel(label);
}

void DialogButton::setIconName(const QString& name) {
    iconName_ = name;
    updateGeometry();
    update();
}

void DialogButton::setFontPx(double px) {
    fontPx_ = px;
    updateGeometry();
    update();
}

void DialogButton::setWeight(int weight) {
    weight_ = weight;
    updateGeometry();
    update();
}

void DialogButton::setPadding(int vertical, int horizontal) {
    // The arguments come vertical first, while QMargins starts with the left side: setPadding(6,
    // 12) gives 12, 6, 12, 6.
    padding_ = QMargins(horizontal, vertical, horizontal, vertical);
    updateGeometry();
    update();
}

void DialogButton::setBusy(bool busy, double opacity) {
    busy_ = busy;
    busyOpacity_ = opacity;
    // Busy and enabled are one switch here: ending the busy state enables the button even if it
    // had been disabled for another reason.
    setEnabled(!busy);
    update();
}

QFont DialogButton::labelFont() const {
    return bodyFont(fontPx_, weight_);
}

QSize DialogButton::sizeHint() const {
    const QFontMetricsF fm(labelFont());
    double width = fm.horizontalAdvance(label());
    if (!iconName_.isEmpty()) {
        // The icon is one pixel larger than the font, rounded up, and 4 px separate it from a
        // label: at 12 px it adds 13 + 4 = 17. paintEvent uses the same sums, and the two must
        // agree or the content no longer fits.
        width += std::ceil(fontPx_ + 1) + (label().isEmpty() ? 0 : 4);
    }
    const double height = fm.height();
    // The 2 is one pixel of border on each side. A Secondary label 50.3 wide and 15 high gives 51
    // + 14 + 14 + 2 = 81 by 15 + 8 + 8 + 2 = 33.
    return QSize(static_cast<int>(std::ceil(width)) + padding_.left() + padding_.right() + 2,
                 static_cast<int>(std::ceil(height)) + padding_.top() + padding_.bottom() + 2);
}

void DialogButton::paintEvent(QPaintEvent*) {
    const ThemeTokens& t = themeOf(this);
    QPainter p(this);
    // A busy button is disabled too; its own opacity replaces the usual half and is not multiplied
    // with it.
    p.setOpacity(busy_ ? busyOpacity_ : contentOpacity());
    QColor fill = transparent();
    QColor border = transparent();
    QColor ink = t.text2;
    switch (kind_) {
    case Kind::Secondary:
        border = t.border2;
        break;
    case Kind::AccentOutline:
        border = t.accent, fill = t.accentDim, ink = t.accent;
        break;
    case Kind::Primary:
        // The fill's own edge stands for the border.
        border = t.accent, fill = t.accent, ink = t.accentFg;
        break;
    case Kind::Chip:
        border = t.border2, fill = t.surface2;
        break;
    }
    const QRectF r = rect();
    paintBox(p, r, metrics::radiusSm, fill, border);

    const QFont font = labelFont();
    const QFontMetricsF fm(font);
    const int iconPx = iconName_.isEmpty() ? 0 : static_cast<int>(std::ceil(fontPx_ + 1));
    const double gap = iconPx > 0 && !label().isEmpty() ? 4 : 0;
    const double contentWidth = iconPx + gap + fm.horizontalAdvance(label());
    // Icon, gap and label are centred as one block: in a width of 100, 13 + 4 + 43 = 60 starts at
    // 20 and the label at 37.
    double x = r.center().x() - contentWidth / 2;
    if (iconPx > 0) {
        paintIcon(p, QRectF(x, r.top(), iconPx, r.height()), iconName_, iconPx, ink);
        x += iconPx + gap;
    }
    p.setFont(font);
    p.setPen(ink);
    p.drawText(QRectF(x, r.top(), r.right() - x, r.height()), Qt::AlignVCenter | Qt::AlignLeft, label());
    if (showsFocusRing(this)) {
        paintFocusRing(p, r, metrics::radiusSm, t);
    }
}

// ---------------------------------------------------------------------------------------------

CloseButton::CloseButton(QWidget* parent) : PaintedButton(parent) {
    setFixedSize(26, 24);
    // setLabel writes the accessible name itself, so the spoken name must be set after it. A later
    // tooltip or a different label computes the name anew.
    setLabel(QStringLiteral("✕"));
    // The sign alone reads badly aloud.
    setAccessibleName(QStringLiteral("Zavřít"));
}

void CloseButton::paintEvent(QPaintEvent*) {
    const ThemeTokens& t = themeOf(this);
    QPainter p(this);
    p.setOpacity(contentOpacity());
    p.setFont(bodyFont(14));
    p.setPen(t.text2);
    p.drawText(rect(), Qt::AlignCenter, label());
    if (showsFocusRing(this)) {
        paintFocusRing(p, rect(), metrics::radiusSm, t);
    }
}

// ---------------------------------------------------------------------------------------------

FlatButton::FlatButton(const QString& label, FlatLook look, QWidget* parent)
    : PaintedButton(parent), look_(std::move(look)) {
    setLabel(label);
}

void FlatButton::setLook(const FlatLook& look) {
    // An equal look is dropped here, so views may hand it over at every refresh without a new
    // layout or repaint.
    if (look == look_) {
        return;
    }
    look_ = look;
    updateGeometry();
    update();
}

QSize FlatButton::sizeHint() const {
    const QFontMetricsF fm(bodyFont(look_.fontPx, look_.weight));
    return QSize(static_cast<int>(std::ceil(fm.horizontalAdvance(label()))) + 2 * look_.padH + 2,
                 static_cast<int>(std::ceil(fm.height())) + 2 * look_.padV + 2);
}

bool FlatButton::event(QEvent* event) {
    // The base class sets the arrow cursor for a disabled button, so it has to run first for the
    // forbidden cursor to remain.
    const bool handled = PaintedButton::event(event);
    if (event->type() == QEvent::EnabledChange) {
        setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ForbiddenCursor);
    }
    return handled;
}

// Both states share font and padding, so switching between them changes the size only through the
// label.
FlatLook ledgerPauseLook(bool paused) {
    FlatLook look;
    look.fontPx = 12;
    look.weight = 600;
    look.padV = 8;
    look.padH = 16;
    if (paused) {
        look.fill = ColorRole::Danger;
        look.border = ColorRole::Danger;
        // A fixed ink wins over the ink role in paintEvent, so the text stays white in any theme.
        look.fixedInk = fixed::white();
    } else {
        look.fill = ColorRole::Surface2;
        look.border = ColorRole::Border2;
        look.ink = ColorRole::Text;
    }
    return look;
}

void FlatButton::paintEvent(QPaintEvent*) {
    const ThemeTokens& t = themeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(isEnabled() ? 1.0 : disabledOpacity_);
    const QRectF r = rect();
    // A fixed colour wins over a theme role, and with neither the part is transparent. The border
    // follows the same order; the ink has no transparent case, as its role is always there.
    const QColor fill = look_.fixedFill ? *look_.fixedFill
                        : look_.fill    ? t.color(*look_.fill)
                                        : transparent();
    const QColor border = look_.fixedBorder ? *look_.fixedBorder
                          : look_.border    ? t.color(*look_.border)
                                            : transparent();
    paintBox(p, r, metrics::radiusSm, fill, border);
    p.setFont(bodyFont(look_.fontPx, look_.weight));
    p.setPen(look_.fixedInk ? *look_.fixedInk : t.color(look_.ink));
    p.drawText(r, Qt::AlignCenter, label());
    if (showsFocusRing(this)) {
        paintFocusRing(p, r, metrics::radiusSm, t);
    }
}

} // namespace chronar
