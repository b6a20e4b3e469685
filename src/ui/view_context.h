// What every view is given: its page, the server services of that page, and its own window. A view
// reaches its window only through ViewWindow, whose operations are bound to the window's label and
// swallow their failures (placement and window operations are background work: the next trigger
// repairs what one failed). Outside the native shell every window operation does nothing.
#pragma once

#include "page/page.h"
#include "page/placement.h"
#include "shell/event_bus.h"
#include "shell/window_ops.h"

#include <QCoro/QCoroTask>
#include <QMetaObject>
#include <QPoint>
#include <QRectF>
#include <QRegion>
#include <QSize>
#include <QSizeF>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QObject;
class QWidget;

namespace chronar {

class ServerServices;

class ViewWindow {
public:
    ViewWindow() = default;
    ViewWindow(Page* page, std::string label) : page_(page), label_(std::move(label)) {}

    const std::string& label() const { return label_; }
    // The window shell, for the few views that act on other windows too; null outside the shell.
    WindowOps* ops() const;
    // Inside the shell, with the window there.
    bool exists() const;

    void show();
    void hide();
    void focus();
    bool isVisible() const;
    void setIgnoreCursorEvents(bool ignore);
    void setTitle(const std::string& title);
    void startDragging();
    void setLogicalSize(QSize size);
    // Physical pixels, like the placement arithmetic.
    void setPhysicalSize(QSize size);
    void setPhysicalPosition(QPoint position);
    void setLogicalPosition(QPointF position);
    double scaleFactor() const;
    // Physical pixels; empty when unknown.
    std::optional<QPoint> outerPosition() const;
    std::optional<QSize> innerSize() const;
    // The display the window is on, else the primary one.
    std::optional<DisplayInfo> displayOfWindow() const;
    // Logical pixels of the window; an empty region shows the whole window.
    void setMask(const QRegion& region);
    // Logical pixels of the window that take the pointer; elsewhere it passes through to what lies
    // below. An empty region: the whole window.
    void setInputRegion(const QRegion& region);
    // The window system paints the whole window in the colour itself; false: paint it.
    bool fillNatively(const QColor& color);
    // A small animation's pictures kept by the window system for this window; null where it can't.
    std::unique_ptr<NativeFrames> nativeFrames(const std::vector<QImage>& frames) const;
    // Whether translucent pixels blend with what lies below (outside the shell: yes).
    bool compositing() const;

    // The placement operations, on this window with the page's settings of the moment.
    PlacementTarget placementTarget() const;
    // Sizes the window to the content and puts it at the anchored edge of the chosen display's
    // work area (strip, panel).
    QCoro::Task<void> placeAtEdge(QSizeF content);
    // Sizes the window to the content in the physical pixels of the chosen display.
    void sizeToContent(QSizeF content);
    // Sizes the window to the content and centres it on the chosen display (dialogs).
    void centreOnChosenDisplay(QSizeF content);
    // Ignores the mouse and covers the chosen display's work area (alert).
    QCoro::Task<void> coverWorkArea();

    // The window's notifications, while `context` lives.
    void onMoved(QObject* context, std::function<void()> handler);
    void onResized(QObject* context, std::function<void()> handler);
    // The close request goes to `handler` and the window stays as it is.
    void onCloseRequested(QObject* context, std::function<void()> handler);
    // "cs:reset-positions", "cs:overlay-reapply" and "cs:displays-changed": the overlays place
    // themselves again. Keep the subscriptions as long as the handler may run.
    [[nodiscard]] std::vector<EventBus::Subscription> onPlacementEvents(std::function<void()> handler) const;

private:
    Page* page_ = nullptr;
    std::string label_;
};

struct ViewContext {
    Page& page;
    // Null where none were installed (tests of a view alone).
    ServerServices* server = nullptr;
    ViewWindow window;
};

ViewContext makeViewContext(Page& page, ServerServices* server = nullptr);

// The views by name, as they are registered.
using ViewFactory = std::function<std::unique_ptr<QWidget>(ViewContext& context)>;
// What answers for a view that is not made yet: the events that would show its window or change what
// it will show (null: nothing needs answering).
using StandInFactory = std::function<std::unique_ptr<QObject>(ViewContext& context)>;
enum class ViewMaking {
    AtStart,   // made as the program starts, hidden or not (views that wait for events of their own)
    WhenShown, // made when its window is first shown; its stand-in, if any, runs until then
};
void registerView(const std::string& viewName, ViewFactory factory, ViewMaking making = ViewMaking::AtStart,
                  StandInFactory standIn = {});
// The view of the context's page, made by its registered factory. A view name without a factory
// is logged as an error and gives no view.
std::unique_ptr<QWidget> createView(ViewContext& context);
// Whether the context's page's view waits for its window to be shown.
bool viewMadeWhenShown(const ViewContext& context);
// The stand-in of the context's page's view; null when it has none.
std::unique_ptr<QObject> createStandIn(ViewContext& context);

} // namespace chronar
