// The window set on screen: the ten top-level windows made from the configuration, each hosting
// its page's view, and the window operations over them.
#pragma once

#include "shell/command_surface.h"
#include "shell/event_bus.h"
#include "shell/window_config.h"
#include "shell/window_ops.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QScreen;
class QVBoxLayout;

namespace chronar {

// One window of the set: frameless and translucent, sized and placed by its view.
class ShellWindow : public QWidget {
    Q_OBJECT
public:
    explicit ShellWindow(const WindowConfig& config);

    const WindowConfig& config() const { return config_; }
    // Makes `view` the window's whole content.
    void host(std::unique_ptr<QWidget> view);
    QWidget* hostedView() const { return view_; }

    // Flag changes that never hide the window: a hidden window takes them as they are, a visible
    // one gets them through its native window in place (a QWidget re-creates and hides a visible
    // window whose flags change).
    void setFlagInPlace(Qt::WindowType flag, bool on);
    void setAlwaysOnTop(bool on);
    void setSizeLogical(QSize size);
    void setCloseInterceptor(QObject* context, std::function<void()> handler);

Q_SIGNALS:
    void moved();
    void resized();

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    WindowConfig config_;
    QVBoxLayout* layout_;
    QWidget* view_ = nullptr;
    // "Off" on a visible window waits for the end of the current run of work: "off, then on" is how
    // callers bring an overlay to the front, and that is a raise, not two flag changes.
    QTimer pendingTopmostOff_;
    QPointer<QObject> closeContext_;
    std::function<void()> closeHandler_;
};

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
    // Hands the view of a page to its window; the window owns it from now on.
    void host(const std::string& label, std::unique_ptr<QWidget> view);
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
    void setIgnoreCursorEvents(const std::string& label, bool ignore) override;
    void setTitle(const std::string& label, const std::string& title) override;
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
    QPoint cursorPosition() const override;
    QMetaObject::Connection onWindowEvent(const std::string& label, WindowEvent event, QObject* context,
                                          std::function<void()> handler) override;
    void interceptCloseRequest(const std::string& label, QObject* context,
                               std::function<void()> handler) override;

private:
    ShellWindow& require(const std::string& label) const;
    void watchScreen(QScreen* screen);
    void displaysChanged();

    std::map<std::string, QPointer<ShellWindow>> windows_;
    EventBus* bus_;
    // A monitor change arrives as a burst of screen signals; the pages hear of it once.
    QTimer displaysChangedTimer_;
    QObject screenWatch_;
};

// The shell's window commands: the show and hide commands and the two work-area queries. The show
// and hide commands do nothing while `windowSet` gives no window set.
void registerWindowCommands(CommandSurface& commands, std::function<WindowOps*()> windowSet);

// A display's work area (its bounds less panels and docks) in physical pixels; [0, 0, 0, 0] when
// no display contains the point, or there is no primary display.
Json monitorWorkArea(QPoint physicalPoint);
Json primaryWorkArea();

// The shell's placement of the overlays before any view has measured itself: strip, hotspot and
// panel centred at the top of the primary display, then the strip made click-through. Throws
// FatalConfigError when the strip window is missing; every other failure is ignored.
void startupPlacement(WindowOps& windows);

// The logical x of a window of `width` logical pixels centred on a display `displayWidth` logical
// pixels wide, never left of the display's origin.
double startupX(double displayWidth, int width);

} // namespace chronar
