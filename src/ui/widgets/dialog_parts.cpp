/*
 * Building blocks for dialogs: a header, a tinted band, a field caption, a plain-text area and a
 * note field made of the last two. Input into the text area reaches enforceMaxLength() through the
 * document's contentsChange signal and is trimmed there, while setText() cuts its text beforehand
 * and renews the line height. Dragging the grip stores a height in the area, which sizeHint() then
 * prefers to the row count. Colours are read from the theme at paint time, apart from the text
 * area's palette, which event() renews.
 */
#include "ui/widgets/dialog_parts.h"

#include "ui/theme/theme.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/painting.h"
#include "ui/widgets/theme_apply.h"
#include "ui/widgets/themed_label.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace chronar {

DialogHeader::DialogHeader(QWidget* parent) : QWidget(parent) {
    auto* outer = new QHBoxLayout(this);
    // The line below takes the last pixel.
    outer->setContentsMargins(15, 13, 15, 14);
    outer->setSpacing(10);
    row_ = new QHBoxLayout();
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(10);
    // The stretch gives the row all spare width, which keeps the close button at the right end.
    outer->addLayout(row_, 1);
    close_ = new CloseButton(this);
    outer->addWidget(close_, 0, Qt::AlignVCenter);
    connect(close_, &QAbstractButton::clicked, this, &DialogHeader::closeRequested);
}

void DialogHeader::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(QRect(0, height() - 1, width(), 1), themeOf(this).border);
}

DialogBand::DialogBand(QWidget* parent, Line line) : QWidget(parent), line_(line) {}

// For a band at the bottom of the box: square corners would paint over the box's rounded ones.
void DialogBand::setBottomRounded(bool rounded) {
    bottomRounded_ = rounded;
    update();
}

void DialogBand::paintEvent(QPaintEvent*) {
    const ThemeTokens& t = themeOf(this);
    QPainter p(this);
    if (bottomRounded_) {
        // Inside the box's 1 px border.
        const double r = metrics::radius - metrics::bw;
        const QRectF area(rect());
        QPainterPath path;
        path.moveTo(area.topLeft());
        path.lineTo(area.topRight());
        path.lineTo(area.right(), area.bottom() - r);
        // The control point is the corner itself, so the curve runs from r above the corner to r
        // left of it.
        path.quadTo(area.bottomRight(), QPointF(area.right() - r, area.bottom()));
        path.lineTo(area.left() + r, area.bottom());
        path.quadTo(area.bottomLeft(), QPointF(area.left(), area.bottom() - r));
        path.closeSubpath();
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(path, t.surface2);
    } else {
        p.fillRect(rect(), t.surface2);
    }
    // Drawn after the fill, which would otherwise cover it.
    p.fillRect(QRect(0, line_ == Line::Above ? 0 : height() - 1, width(), 1), t.border);
}

// ---------------------------------------------------------------------------------------------

namespace {

constexpr int kCaptionGap = 5;

// Used for both measuring and painting, so the size hint matches what is drawn.
QFont captionFont() {
    return textStyle::caps(10, 600, 0.06).font();
}

QFont suffixFont() {
    return bodyFont(10, 400);
}

} // namespace

FieldCaption::FieldCaption(const QString& caption, const QString& suffix, QWidget* parent)
    : QWidget(parent), caption_(caption), suffix_(suffix) {
    // The caption is painted rather than held in a label, so screen readers get its text from
    // here.
    setAccessibleName(caption + suffix);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize FieldCaption::sizeHint() const {
    const QFontMetricsF caps(captionFont());
    const QFontMetricsF rest(suffixFont());
    const double width = caps.horizontalAdvance(caption_) + rest.horizontalAdvance(suffix_);
    const double height = std::max(caps.height(), rest.height());
    // Widths are fractional, so they are rounded up with a pixel to spare. The gap to the field
    // below is part of the caption's own height, so the layout needs no spacing.
    return QSize(static_cast<int>(std::ceil(width)) + 1, static_cast<int>(std::ceil(height)) + kCaptionGap);
}

void FieldCaption::paintEvent(QPaintEvent*) {
    const ThemeTokens& t = themeOf(this);
    QPainter p(this);
    p.setPen(t.text3);
    const QFont caps = captionFont();
    const QFontMetricsF fm(caps);
    const QRectF line(0, 0, width(), height() - kCaptionGap);
    p.setFont(caps);
    p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, caption_);
    if (!suffix_.isEmpty()) {
        p.setFont(suffixFont());
        // Starts right where the caption ends; a space between the two has to be part of the
        // strings.
        p.drawText(line.adjusted(fm.horizontalAdvance(caption_), 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   suffix_);
    }
}

// ---------------------------------------------------------------------------------------------

namespace {
constexpr double kTextPx = 12;
constexpr double kLineHeight = 1.4;
constexpr int kPadV = 8;
constexpr int kPadH = 10;
constexpr int kMinHeight = 34;
constexpr int kGripSize = 10;
} // namespace

// The corner grip that changes the text area's height (it is resizable vertically only).
class TextArea::Grip : public QWidget {
public:
    explicit Grip(TextArea* area) : QWidget(area), area_(area) {
        setFixedSize(kGripSize, kGripSize);
        setCursor(Qt::SizeVerCursor);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        // Global coordinates, because the grip moves along with the area's bottom edge during the
        // drag and local ones would shift with it.
        startY_ = event->globalPosition().y();
        startHeight_ = area_->height();
        event->accept();
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!(event->buttons() & Qt::LeftButton)) {
            return;
        }
        const int wanted =
            static_cast<int>(std::lround(startHeight_ + event->globalPosition().y() - startY_));
        // From a height of 52, a drag 30 px down gives 82; a drag 40 px up would give 12 and stops
        // at 34.
        area_->chosenHeight_ = std::max(kMinHeight, wanted);
        // The vertical size policy is Fixed, so the new height takes effect only when the layout
        // reads sizeHint() again.
        area_->updateGeometry();
        event->accept();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(themeOf(this).text3, 1));
        p.drawLine(QPointF(width() - 2, 3), QPointF(3, height() - 2));
        p.drawLine(QPointF(width() - 2, 6.5), QPointF(6.5, height() - 2));
    }

private:
    TextArea* area_;
    double startY_ = 0;
    int startHeight_ = 0;
};

TextArea::TextArea(QWidget* parent) : QTextEdit(parent) {
    setAcceptRichText(false);
    setTabChangesFocus(true);
    setFont(bodyFont(kTextPx));
    document()->setDocumentMargin(0);
    // The box (fill and border) is painted here; the text sits inside the border and the padding.
    setFrameStyle(QFrame::NoFrame);
    // The extra pixel on each side is the border's.
    setViewportMargins(kPadH + 1, kPadV + 1, kPadH + 1, kPadV + 1);
    viewport()->setAutoFillBackground(false);
    applyFieldPalette(this);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    applyLineHeight();
    grip_ = new Grip(this);
    connect(document(), &QTextDocument::contentsChange, this,
            [this](int position, int, int added) { enforceMaxLength(position, added); });
}

bool TextArea::event(QEvent* event) {
    if (event->type() == themeChangedEventType() || event->type() == QEvent::ParentChange ||
        event->type() == QEvent::Polish) {
        applyFieldPalette(this);
    }
    // This paint event is for the area around and beneath the viewport; the text is painted by the
    // viewport's own event and does not pass here.
    if (event->type() == QEvent::Paint) {
        const ThemeTokens& t = themeOf(this);
        QPainter p(this);
        paintBox(p, rect(), 0, t.surface2, t.border2);
        return true;
    }
    return QTextEdit::event(event);
}

void TextArea::applyLineHeight() {
    // Keeps the formatting from becoming a step the user could undo. Switching undo off also
    // discards the existing history.
    const bool undo = document()->isUndoRedoEnabled();
    document()->setUndoRedoEnabled(false);
    QTextCursor cursor(document());
    cursor.select(QTextCursor::Document);
    QTextBlockFormat format;
    // Line height as in CSS: a multiple of the font size, not of the font's own line spacing.
    format.setLineHeight(kTextPx * kLineHeight, QTextBlockFormat::FixedHeight);
    // Merging sets only the line height and leaves the blocks' other properties alone.
    cursor.mergeBlockFormat(format);
    document()->setUndoRedoEnabled(undo);
}

void TextArea::setText(const QString& text) {
    setPlainText(maxLength_ > 0 ? text.left(maxLength_) : text);
    // New blocks take the format of the block they split from, so only a reset needs this.
    applyLineHeight();
}

void TextArea::setMaxLength(int length) {
    // 0 means no limit, and negative values become 0. Text already too long is cut at once by
    // setting it again.
    maxLength_ = std::max(0, length);
    if (maxLength_ > 0 && toPlainText().size() > maxLength_) {
        setText(toPlainText());
    }
}

void TextArea::enforceMaxLength(int position, int added) {
    if (adjusting_ || maxLength_ <= 0) {
        return;
    }
    // characterCount() includes the final paragraph separator, so an empty document counts 1.
    const int length = document()->characterCount() - 1;
    const int excess = length - maxLength_;
    if (excess <= 0 || added <= 0) {
        return;
    }
    // Drop the end of what just came in, like a form field with a maximum length.
    const int end = position + added;
    // With a limit of 10 and 8 characters present, pasting 5 at position 3 gives 13, an excess of
    // 3: end is 8, start is 5, and the first two pasted characters stay. Text before the insertion
    // is never touched.
    const int start = std::max(position, end - excess);
    // The removal fires contentsChange again; the flag makes that nested call return at once.
    adjusting_ = true;
    QTextCursor cursor(document());
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    adjusting_ = false;
}

void TextArea::setRows(int rows) {
    rows_ = std::max(1, rows);
    updateGeometry();
}

int TextArea::heightForRows(int rows) const {
    const double line = kTextPx * kLineHeight;
    // Two rows need 33.6 px, rounded up to 34, plus 16 for padding and 2 for the border: 52.
    return std::max(kMinHeight, static_cast<int>(std::ceil(rows * line)) + 2 * kPadV + 2);
}

QSize TextArea::sizeHint() const {
    // Once the grip has been dragged, its height wins and setRows() no longer changes the hint.
    return QSize(200, chosenHeight_ > 0 ? chosenHeight_ : heightForRows(rows_));
}

QSize TextArea::minimumSizeHint() const {
    return QSize(60, kMinHeight);
}

void TextArea::resizeEvent(QResizeEvent* event) {
    QTextEdit::resizeEvent(event);
    grip_->move(width() - kGripSize - 1, height() - kGripSize - 1);
    // Keeps the grip above the viewport, which would otherwise cover it and take its clicks.
    grip_->raise();
}

// ---------------------------------------------------------------------------------------------

NoteField::NoteField(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new FieldCaption(QStringLiteral("Poznámka "), QStringLiteral("(volitelné)"), this));
    area_ = new TextArea(this);
    area_->setRows(2);
    area_->setMaxLength(kMaxLength);
    area_->setPlaceholderText(QStringLiteral("Co se na požadavku dělalo…"));
    area_->setAccessibleName(QStringLiteral("Poznámka (volitelné)"));
    column->addWidget(area_);
    // Text set through setNote() comes this way too, so noteChanged() is not limited to the user's
    // typing.
    connect(area_, &QTextEdit::textChanged, this, [this] { Q_EMIT noteChanged(area_->text()); });
}

QString NoteField::note() const {
    return area_->text();
}

void NoteField::setNote(const QString& note) {
    area_->setText(note);
}

void NoteField::setSubmitting(bool submitting) {
    // Only user input is held back; the text stays visible and setNote() still works.
    area_->setEnabled(!submitting);
}

} // namespace chronar
