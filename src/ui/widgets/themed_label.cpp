/*
 * Labels that turn a TextStyle into a font and a colour role into palette entries. The
 * constructor, the colour setters and event() end in refresh(), which picks the colour and writes
 * it. The time label adds a fixed size, measured again when the shape of its text or its font or
 * style changes. The eliding label paints its text itself, with the same font and palette colour.
 */
#include "ui/widgets/themed_label.h"

#include "ui/widgets/theme_apply.h"

#include <QEvent>
#include <QPainter>

#include <utility>

namespace chronar {

QFont TextStyle::font() const {
    QFont f = mono ? monoFont(px, weight) : bodyFont(px, weight);
    if (letterSpacingEm != 0) {
        setLetterSpacingEm(f, letterSpacingEm);
    }
    if (upperCase) {
        f.setCapitalization(QFont::AllUppercase);
    }
    return f;
}

ThemedLabel::ThemedLabel(const QString& text, TextStyle style, ColorRole role, QWidget* parent)
    : QLabel(parent), style_(style), role_(role) {
    // Texts come from the ledger and the server: never read them as markup.
    setTextFormat(Qt::PlainText);
    setText(text);
    setFont(style_.font());
    refresh();
}

void ThemedLabel::setColorRole(ColorRole role) {
    role_ = role;
    // An invalid colour is how refresh() knows that no fixed colour is set, so the role counts
    // again.
    fixed_ = QColor();
    refresh();
}

void ThemedLabel::setFixedColor(const QColor& color) {
    fixed_ = color;
    refresh();
}

void ThemedLabel::setTextStyle(const TextStyle& style) {
    style_ = style;
    setFont(style_.font());
}

bool ThemedLabel::event(QEvent* event) {
    if (event->type() == themeChangedEventType() || event->type() == QEvent::ParentChange ||
        event->type() == QEvent::Polish) {
        refresh();
    }
    return QLabel::event(event);
}

void ThemedLabel::refresh() {
    const QColor color = fixed_.isValid() ? fixed_ : themeOf(this).color(role_);
    QPalette p = palette();
    // Comparing first spares the label a palette change on events that leave its colour as it was.
    if (p.color(QPalette::WindowText) != color) {
        p.setColor(QPalette::WindowText, color);
        p.setColor(QPalette::Text, color);
        setPalette(p);
    }
}

namespace {

// The text with every digit as "0": in a monospaced face, texts of one shape take the same room.
QString shapeOf(const QString& text) {
    QString shape = text;
    for (QChar& c : shape) {
        if (c >= u'0' && c <= u'9') {
            c = u'0';
        }
    }
    return shape;
}

TextStyle monospaced(TextStyle style) {
    style.mono = true;
    return style;
}

} // namespace

TimeLabel::TimeLabel(TextStyle style, ColorRole role, QWidget* parent, int width)
    : ThemedLabel(QString(), monospaced(style), role, parent), width_(width) {
    // The base constructor's setFont can't reach TimeLabel::event, since virtual calls stop at
    // ThemedLabel there, so the first fit is made here.
    fit();
}

void TimeLabel::setTime(const QString& text) {
    if (text == this->text()) {
        return;
    }
    // A label of a fixed size asks no layout to measure it again when its text changes.
    setText(text);
    QString shape = shapeOf(text);
    // From "12:34:59" to "12:35:00" the shape stays "00:00:00" and the size is kept; from "9:59"
    // to "10:00" it goes from "0:00" to "00:00" and the label is fitted anew.
    if (shape != shape_) {
        shape_ = std::move(shape);
        fit();
    }
}

bool TimeLabel::event(QEvent* event) {
    // The base goes first, so that the size is measured after QLabel has dealt with the new font
    // or style.
    const bool handled = ThemedLabel::event(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        fit();
    }
    return handled;
}

void TimeLabel::fit() {
    const QSize hint = sizeHint();
    setFixedSize(width_ > 0 ? width_ : hint.width(), hint.height());
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(QPalette::WindowText));
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, width());
    p.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, shown);
}

} // namespace chronar
