// The main window's header and its menu. The header: 34 px, surface2, a border line below, the
// product's mark and name, the version and the request counts; at the right the user's name, the
// menu button and the hide button; the window's drag handle. The menu: a transparent layer over the
// window (a click on it closes the menu) and the menu box under the header's right-hand group.
#pragma once

#include "ui/view_context.h"

#include <QWidget>

#include <functional>
#include <string>

class QLabel;

namespace chronar {

class ElidedLabel;
class FlatButton;
class ThemedLabel;

class MainHeader : public QWidget {
    Q_OBJECT
public:
    // `toggleMenu`: what the menu button does.
    MainHeader(ViewWindow window, std::function<void()> toggleMenu, QWidget* parent);

    void setVersion(const std::string& version);
    void setCounts(int active, int paused);
    void setUser(const std::string& name);
    void setMenuOpen(bool open);
    // The right-hand group (name, menu and hide buttons), in the parent's coordinates.
    QRect rightGroup() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void refreshIcon();

    ViewWindow window_;
    ThemedLabel* version_;
    ThemedLabel* counts_;
    QWidget* right_;
    QLabel* person_;
    ElidedLabel* user_;
    FlatButton* menuButton_;
};

// What the menu's entries do, and what happens when it closes.
struct MainMenuActions {
    std::function<void()> refreshNames;
    std::function<void()> settings;
    std::function<void()> registerScheme;
    std::function<void()> openLog;
    std::function<void()> signOut;
    std::function<void()> quit;
    // The menu closed, however it was (an entry, a click beside it, the menu button).
    std::function<void()> closed;
    // A click beside the menu closed it.
    std::function<void()> dismissed;
};

class MainMenu : public QWidget {
    Q_OBJECT
public:
    // `anchor`: the header's right-hand group, in the parent's coordinates.
    MainMenu(MainMenuActions actions, std::function<QRect()> anchor, QWidget* parent);

    // Over the whole parent, the box under the anchor.
    void place();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    MainMenuActions actions_;
    std::function<QRect()> anchor_;
    QWidget* box_;
};

} // namespace chronar
