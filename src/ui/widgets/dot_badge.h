// A badge of one colour: a 6 px dot and the label in upper case beside it (9 px, bold, letter
// spacing 0.04 em), both in that colour (the priority of a helpdesk item).
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace chronar {

class DotBadge : public QWidget {
    Q_OBJECT
public:
    explicit DotBadge(QWidget* parent = nullptr);

    // `label` as written; it is shown in upper case.
    void set(const QString& label, const QColor& color);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont labelFont() const;

    QString label_;
    QColor color_;
};

} // namespace chronar
