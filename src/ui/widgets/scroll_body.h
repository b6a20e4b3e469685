// The scrolling body of a dialog or window: it asks for the whole height of its content and scrolls
// whatever the surrounding box can't give it. The content is a plain column with the given padding.
#pragma once

#include <QMargins>
#include <QScrollArea>

class QVBoxLayout;

namespace chronar {

class ScrollBody : public QScrollArea {
    Q_OBJECT
public:
    explicit ScrollBody(QMargins padding, int spacing = 0, QWidget* parent = nullptr);

    QWidget* content() const { return content_; }
    QVBoxLayout* column() const { return column_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* content_;
    QVBoxLayout* column_;
};

} // namespace chronar
