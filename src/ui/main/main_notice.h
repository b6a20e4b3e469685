// The notice bubble of the main window: a short text in a floating box under the header's right
// end, over everything but the header menu. It lets clicks through to what is under it.
#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <string>

namespace chronar {

class ThemedLabel;

class MainNotice : public QWidget {
    Q_OBJECT
public:
    // `anchor`: the header's right-hand group, in the parent's coordinates.
    MainNotice(std::function<QRect()> anchor, QWidget* parent);

    // Shown with a text while the menu is closed; hidden otherwise.
    void set(const std::optional<std::string>& text, bool menuOpen);
    void place();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<QRect()> anchor_;
    ThemedLabel* label_;
};

} // namespace chronar
