// The window set on screen: the ten top-level windows made from the configuration, each hosting
// its page's view, and the window operations over them.
#pragma once

#include "shell/event_bus.h"
#include "shell/shell_window.h"
#include "shell/window_config.h"
#include "shell/window_ops.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <map>
#include <memory>
#include <string>
#include <vector>

class QScreen;

namespace chronar {

#ifndef Q_OS_MACOS
class X11CompositorWatch;
#endif

class ShellWindows : public WindowOps {
public:
    // Creates every window of `configs`, hidden, at its configured size and place. `bus` gets
    // "cs:displays-changed" when a display is added or removed or changes its geometry.
    ShellWindows(const std::vector<WindowConfig>& configs, EventBus* bus);
    ~ShellWindows() override;
    ShellWindows(const ShellWindows&) = delete;
    ShellWindows& operator=(const ShellWindows&) = delete;

    // The window of that label, or nullptr when it doesn't exist (any more).
    ShellWindow* window(const std::string& label) const;
    // Shows the windows configured as visible at start.
    void showInitial();

    bool exists(const std::string& label) const override;
    void show(const std::string& label) override;
    void hide(const std::string& label) override;
    void setFocus(const std::string& label) override;
    void unminimize(const std::string& label) override;
    void close(const std::string& label) override;
    bool isVisible(const std::string& label) const override;
    void setAlwaysOnTop(const std::string& label, bool on) override;
    bool onTopInOrder(const std::vector<std::string>& labels) const override;
    void setIgnoreCursorEvents(const std::string& label, bool ignore) override;
    void setTitle(const std::string& label, const std::string& title) override;
    void setMask(const std::string& label, const std::vector<QRect>& rects) override;
    void setInputRegion(const std::string& label, const std::vector<QRect>& rects) override;
    bool fillNatively(const std::string& label, std::optional<std::uint32_t> argb) override;
    std::unique_ptr<NativeFrames> nativeFrames(const std::string& label,
                                               const std::vector<QImage>& frames) override;
    double scaleFactor(const std::string& label) const override;
    QPoint outerPosition(const std::string& label) const override;
    QSize outerSize(const std::string& label) const override;
    QSize innerSize(const std::string& label) const override;
    void setPhysicalSize(const std::string& label, QSize size) override;
    void setPhysicalPosition(const std::string& label, QPoint position) override;
    void setLogicalSize(const std::string& label, QSize size) override;
    void setLogicalPosition(const std::string& label, QPointF position) override;
    void startDragging(const std::string& label) override;
    std::optional<DisplayInfo> currentDisplay(const std::string& label) const override;
    std::optional<DisplayInfo> primaryDisplay() const override;
    std::vector<DisplayInfo> displays() const override;
    bool compositing() const override;
    QPoint cursorPosition() const override;
    QMetaObject::Connection onWindowEvent(const std::string& label, WindowEvent event, QObject* context,
                                          std::function<void()> handler) override;
    void interceptCloseRequest(const std::string& label, QObject* context,
                               std::function<void()> handler) override;

private:
    ShellWindow& require(const std::string& label) const;
    void watchScreen(QScreen* screen);
    void displaysChanged();
    // Moves and sizes the window in one go, both converted with the display it will stand on.
    void placePhysical(const std::string& label, QPoint position, QSize size);

    // The last physical size asked for and the logical size it became.
    struct AskedSize {
        QSize physical;
        QSize logical;
    };
    std::map<std::string, AskedSize> asked_;

    std::map<std::string, QPointer<ShellWindow>> windows_;
    EventBus* bus_;
    // A monitor change arrives as a burst of screen signals; the pages hear of it once.
    QTimer displaysChangedTimer_;
    QObject screenWatch_;
#ifndef Q_OS_MACOS
    // X11: the compositing manager followed from the X server's notices, made when first asked.
    mutable std::unique_ptr<X11CompositorWatch> compositorWatch_;
#endif
};

} // namespace chronar
