// A check box of the kit: a 14 px box with radius 4 (border2 border, accent fill and a check mark in
// accentFg when checked) and an optional label beside it. A check box for screen readers.
#pragma once

#include "ui/widgets/themed_label.h"

#include <QCheckBox>
#include <QSignalBlocker>

namespace chronar {

class CheckBox : public QCheckBox {
    Q_OBJECT
public:
    static constexpr int kBox = 14;
    static constexpr int kGap = 7;

    explicit CheckBox(const QString& label = QString(), TextStyle style = textStyle::body(11, 600),
                      QWidget* parent = nullptr);

    // The state the view shows, without a toggled() signal: views listen to toggled() for the
    // user's changes, which come from a click, the keyboard or a screen reader's toggle action.
    void setCheckedQuietly(bool checked);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

} // namespace chronar
