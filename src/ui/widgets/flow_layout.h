// A row of items that wraps onto further lines when it runs out of width (the main window's summary
// row and cards). Items keep their size hints; an item with a horizontal expanding policy takes the
// rest of its line.
#pragma once

#include <QLayout>
#include <QList>

namespace chronar {

class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget* parent = nullptr, int hSpacing = 10, int vSpacing = 8);
    ~FlowLayout() override;

    // Items of a line are aligned at their bottoms instead of their centres.
    void setAlignBottom(bool bottom) { alignBottom_ = bottom; }
    // The last item sits at the right end of its line.
    void setLastAtRight(bool right) { lastAtRight_ = right; }

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> items_;
    int hSpacing_;
    int vSpacing_;
    bool alignBottom_ = false;
    bool lastAtRight_ = false;
};

} // namespace chronar
