// The context menu of the main window's request lists: a transparent layer over the window (a click
// on it closes the menu) and the box with "Odstranit z Chronaru", which asks first when the ticket
// holds collected time.
#pragma once

#include <QPoint>
#include <QWidget>

#include <functional>
#include <string>

class QLabel;

namespace chronar {

class MenuEntry;

class MainContextMenu : public QWidget {
    Q_OBJECT
public:
    // `remove`: takes the ticket's requests out of the ledger.
    MainContextMenu(std::function<void(const std::string& tno)> remove, QWidget* parent);

    // Over the whole parent, the box at `at` (in the parent's coordinates) or where it fits.
    void open(const std::string& tno, double held, QPoint at);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void place();
    void ask();
    void removeTicket();

    std::function<void(const std::string& tno)> remove_;
    QWidget* box_;
    MenuEntry* removeEntry_;
    QWidget* confirm_;
    QLabel* question_;
    std::string tno_;
    double held_ = 0;
    QPoint at_;
};

} // namespace chronar
