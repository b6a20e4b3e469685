// The controls of the settings window: the number field, an option of the display section and the
// field list editor. Each shows the value it is given and reports what the user asks for; the view
// writes it into the settings, and the new settings come back to be shown.
#pragma once

#include "ui/settings/settings_content.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>

#include <cstdint>
#include <functional>
#include <vector>

class QHBoxLayout;
class QVBoxLayout;

namespace chronar {

class PaintedButton;
class RadioDot;
class SegmentedChoice;
class Switch;
class ThemedLabel;

// A whole number within limits, typed or stepped with the arrow keys (and the wheel while it has
// the focus). Every change of the text reports the value it stands for (entryValue), so nothing
// out of range is ever stored; while the user types, the field keeps the typed text (emptying it to
// type 5 must give 5, not 15), and it shows the stored value again when the user leaves it, presses
// Enter or Escape, or steps it. No spin buttons; 64 px wide, monospaced, right-aligned. Screen
// readers get its value, limits and step.
class NumberField : public QAbstractSpinBox {
    Q_OBJECT
    Q_PROPERTY(double value READ value WRITE enterValue)
    Q_PROPERTY(double minimum READ minimum CONSTANT)
    Q_PROPERTY(double maximum READ maximum CONSTANT)
    Q_PROPERTY(double stepSize READ stepSize CONSTANT)
public:
    NumberField(NumberLimits limits, std::function<void(std::int64_t)> onEntry, QWidget* parent = nullptr);

    double value() const { return shown_; }
    // The text being edited.
    QLineEdit* editor() const { return lineEdit(); }
    double minimum() const { return static_cast<double>(limits_.min); }
    double maximum() const { return static_cast<double>(limits_.max); }
    double stepSize() const { return static_cast<double>(limits_.step); }

    // Shows a stored value.
    void showValue(double stored);
    // A value set from outside the keyboard (a screen reader): taken as if it had been typed.
    void enterValue(double value);

    QValidator::State validate(QString& input, int& pos) const override;
    void stepBy(int steps) override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    StepEnabled stepEnabled() const override;
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;

private:
    void typed(const QString& text);
    void commit(std::int64_t value);
    // The typed text gives way to the stored value.
    void endEditing();
    void showStoredText();
    void refreshColours();

    NumberLimits limits_;
    std::function<void(std::int64_t)> onEntry_;
    double shown_ = 0;
    // The text is the user's, typed since the field last showed the stored value.
    bool editing_ = false;
};

// One option of the display section: a row that starts with a radio dot, with a title over a
// smaller text, and, for a named display, the top/bottom choice at its right end. The whole row
// (but the choice) is the control; a display without a name can't be chosen. Screen readers see a
// radio button named by the title, selected or not, that they can press.
class DisplayOptionRow : public QAbstractButton {
    Q_OBJECT
public:
    // The automatic option: the title over a hint that wraps.
    DisplayOptionRow(const QString& title, const QString& hint, std::function<void()> onChoose,
                     QWidget* parent = nullptr);
    // A display: the title over its name, cut with an ellipsis; `onAnchor` gets "top" or "bottom".
    DisplayOptionRow(const DisplayOption& option, std::function<void()> onChoose,
                     std::function<void(const QString&)> onAnchor, QWidget* parent = nullptr);

    bool selected() const { return selected_; }
    void setSelected(bool selected);
    void setAnchor(const std::string& anchor);
    // Null for the automatic option and for a display without a name.
    SegmentedChoice* anchorChoice() const { return anchor_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool hitButton(const QPoint& pos) const override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void build(const QString& title, const QString& text, bool wrap);

    std::function<void()> onChoose_;
    bool selected_ = false;
    QHBoxLayout* row_ = nullptr;
    RadioDot* dot_ = nullptr;
    SegmentedChoice* anchor_ = nullptr;
};

// The rows of one field list: the field's label (with the "hlavní" badge on the first shown field
// of the app list), a move-up and a move-down button and a small switch. Each action reports the
// whole new list.
class FieldListEditor : public QWidget {
    Q_OBJECT
public:
    FieldListEditor(bool withBadge, std::function<void(const Json&)> onChange, QWidget* parent = nullptr);

    // Shows the rows of `list` (the stored field list).
    void setList(const Json& list);

    // The controls of row `index`, for tests and screen readers alike.
    PaintedButton* moveUpButton(int index) const;
    PaintedButton* moveDownButton(int index) const;
    Switch* showSwitch(int index) const;
    ThemedLabel* fieldLabel(int index) const;
    QWidget* badge(int index) const;

private:
    struct Row {
        QWidget* box = nullptr;
        ThemedLabel* label = nullptr;
        QWidget* badge = nullptr;
        PaintedButton* up = nullptr;
        PaintedButton* down = nullptr;
        Switch* show = nullptr;
    };

    void ensureRows(std::size_t count);

    bool withBadge_;
    std::function<void(const Json&)> onChange_;
    Json list_ = Json::array();
    std::vector<FieldRow> shown_;
    QVBoxLayout* column_;
    std::vector<Row> rows_;
};

} // namespace chronar
