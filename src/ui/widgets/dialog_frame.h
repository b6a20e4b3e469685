// The box every dialog sits in: surface-solid fill, 1 px border2 border, radius 14, the theme
// shadow, a column layout. In a view it lies on a backdrop that covers the view (a click on the
// backdrop closes it); bare, it is alone in a window of its own; bare and filling, it fills that window.
#pragma once

#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace chronar {

enum class DialogMode { InView, Bare, BareFill };

class DialogFrame : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBackdropPadding = 20;
    static constexpr double kInViewMaxWidth = 0.94;
    static constexpr double kInViewMaxHeight = 0.88;
    static constexpr double kBareMaxHeight = 0.92;
    static constexpr int kBareHeightFallback = 760;

    // In a view, `parent` is the view it covers. `width` is the box's width (ignored when filling).
    DialogFrame(DialogMode mode, int width, QWidget* parent = nullptr);

    DialogMode mode() const { return mode_; }
    // The box and its column; the dialog puts its header, body and footer here.
    QWidget* box() const;
    QVBoxLayout* boxLayout() const { return column_; }
    void setOnClose(std::function<void()> onClose) { onClose_ = std::move(onClose); }
    // The dialog asks to close (its close button, "Zrušit", a click on the backdrop).
    void requestClose();

    // The box's size limits in the current surroundings (for tests and for the hosts).
    int boxMaxHeight() const;
    int boxWidth() const;
    // A dialog that changes its width (the add dialog's narrow sign-in prompt and its full lists).
    void setBoxWidth(int width);

    QSize sizeHint() const override;

Q_SIGNALS:
    void closeRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class Box;
    void placeBox();
    std::optional<int> availableScreenHeight() const;

    DialogMode mode_;
    int width_;
    Box* box_;
    QVBoxLayout* column_;
    std::function<void()> onClose_;
};

} // namespace chronar
