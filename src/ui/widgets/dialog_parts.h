// The parts the dialogs share: the header row with its close button, the field caption, the text
// area and the note field. (The buttons are in buttons.h.)
#pragma once

#include <QTextEdit>
#include <QWidget>

class QHBoxLayout;

namespace chronar {

class CloseButton;
class ThemedLabel;

// Gap 10, padding 13 x 15, a border-colour line below; the close button "✕" at the right end.
class DialogHeader : public QWidget {
    Q_OBJECT
public:
    explicit DialogHeader(QWidget* parent = nullptr);

    // The row before the close button, for the dialog's title and its other items.
    QHBoxLayout* row() const { return row_; }
    CloseButton* closeButton() const { return close_; }

Q_SIGNALS:
    void closeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QHBoxLayout* row_;
    CloseButton* close_;
};

// A band across a dialog on the surface2 fill with a border-colour line above it (footers, the
// error line) or below it (a tool row under the header).
class DialogBand : public QWidget {
    Q_OBJECT
public:
    enum class Line { Above, Below };

    explicit DialogBand(QWidget* parent = nullptr, Line line = Line::Above);
    // The last thing in the box: its bottom corners follow the box's rounding.
    void setBottomRounded(bool rounded);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Line line_;
    bool bottomRounded_ = false;
};

// 10 px, weight 600, letter spacing 0.06 em, upper case, text3, 5 px below it. An optional
// suffix follows in normal case and weight ("Poznámka " + "(volitelné)").
class FieldCaption : public QWidget {
    Q_OBJECT
public:
    explicit FieldCaption(const QString& caption, const QString& suffix = QString(),
                          QWidget* parent = nullptr);

    QString caption() const { return caption_; }
    QString suffix() const { return suffix_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString caption_;
    QString suffix_;
};

// Full width, 12 px, line height 1.4, padding 8 x 10, border2 border, surface2 fill, resizable
// vertically by its corner grip, at least 34 px high. Plain text only; `maxLength` characters at most.
class TextArea : public QTextEdit {
    Q_OBJECT
public:
    explicit TextArea(QWidget* parent = nullptr);

    QString text() const { return toPlainText(); }
    void setText(const QString& text);
    // 0: no limit. Typing or pasting past the limit keeps only what fits.
    void setMaxLength(int length);
    int maxLength() const { return maxLength_; }
    // The starting height in text rows (the grip may change it later).
    void setRows(int rows);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class Grip;
    void applyLineHeight();
    void enforceMaxLength(int position, int added);
    int heightForRows(int rows) const;

    int maxLength_ = 0;
    int rows_ = 2;
    int chosenHeight_ = 0;
    bool adjusting_ = false;
    Grip* grip_;
};

// The note of a work log: the caption "Poznámka (volitelné)" over a 2-row text area of at most
// 2000 characters with the placeholder "Co se na požadavku dělalo…". Disabled while a submission runs.
class NoteField : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxLength = 2000;

    explicit NoteField(QWidget* parent = nullptr);

    QString note() const;
    void setNote(const QString& note);
    void setSubmitting(bool submitting);
    TextArea* textArea() const { return area_; }

Q_SIGNALS:
    void noteChanged(const QString& note);

private:
    TextArea* area_;
};

} // namespace chronar
