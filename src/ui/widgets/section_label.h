// An upper-case caption followed on the same row by a rule line that fills the rest of the row.
#pragma once

#include <QWidget>

class QHBoxLayout;

namespace chronar {

class SectionLabel : public QWidget {
    Q_OBJECT
public:
    explicit SectionLabel(const QString& caption, QWidget* parent = nullptr);

    QString caption() const { return caption_; }
    void setCaption(const QString& caption);
    // Widgets placed at the end of the line (e.g. the refresh button of the active section).
    void addTrailingWidget(QWidget* widget);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont captionFont() const;
    int captionWidth() const;

    QString caption_;
    QHBoxLayout* trailing_;
};

} // namespace chronar
