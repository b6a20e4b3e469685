/*
 * Gives a view a handle on its window and keeps the table from which views are made by name. The
 * handle's plain window calls ask ops() for the shell's window operations and run them through
 * ignoreFailure; without a shell they do nothing or return a preset answer. Placement calls gather
 * a PlacementTarget and hand it to the free functions of the same names. A view has to be
 * registered before createView looks it up, and its factory receives the context that
 * makeViewContext put together.
 */
#include "ui/view_context.h"

#include "core/failure.h"
#include "core/log.h"

#include <QWidget>

#include <map>

namespace chronar {

namespace {

struct Registration {
    ViewFactory make;
    ViewMaking making = ViewMaking::AtStart;
    StandInFactory standIn;
};

// Made on first use, so a registration during static initialisation finds the map ready whatever
// the order of the source files. The map has no lock, so registering must not overlap with a
// lookup on another thread.
std::map<std::string, Registration>& viewFactories() {
    static std::map<std::string, Registration> factories;
    return factories;
}

const Registration* registrationOf(const ViewContext& context) {
    const auto& factories = viewFactories();
    const auto it = factories.find(context.page.viewName());
    // The pointer leads into the map. Adding other names leaves it valid; registering the same
    // name again changes the entry it points to.
    return it == factories.end() ? nullptr : &it->second;
}

} // namespace

// Looked up on each call and not stored, so the answer follows the page's present state. Null
// means there is no page, it is outside the shell, or it has no window operations; callers test
// for it before use.
WindowOps* ViewWindow::ops() const {
    return page_ && page_->insideShell() ? page_->windows() : nullptr;
}

// This query does not go through ignoreFailure, so an exception thrown by the lookup reaches the
// caller.
bool ViewWindow::exists() const {
    WindowOps* windows = ops();
    return windows && windows->exists(label_);
}

void ViewWindow::show() {
    if (WindowOps* windows = ops()) {
        ignoreFailure("show window", [&] { windows->show(label_); });
    }
}

void ViewWindow::hide() {
    if (WindowOps* windows = ops()) {
        ignoreFailure("hide window", [&] { windows->hide(label_); });
    }
}

void ViewWindow::focus() {
    if (WindowOps* windows = ops()) {
        ignoreFailure("focus window", [&] { windows->setFocus(label_); });
    }
}

bool ViewWindow::isVisible() const {
    // The preset answer: a window that cannot be asked counts as hidden.
    bool visible = false;
    if (WindowOps* windows = ops()) {
        ignoreFailure("window visibility", [&] { visible = windows->isVisible(label_); });
    }
    return visible;
}

void ViewWindow::setIgnoreCursorEvents(bool ignore) {
    if (WindowOps* windows = ops()) {
        ignoreFailure("ignore cursor events", [&] { windows->setIgnoreCursorEvents(label_, ignore); });
    }
}

void ViewWindow::setTitle(const std::string& title) {
    if (WindowOps* windows = ops()) {
        ignoreFailure("window title", [&] { windows->setTitle(label_, title); });
    }
}

void ViewWindow::startDragging() {
    if (WindowOps* windows = ops()) {
        ignoreFailure("drag window", [&] { windows->startDragging(label_); });
    }
}

void ViewWindow::setLogicalSize(QSize size) {
    if (WindowOps* windows = ops()) {
        ignoreFailure("window size", [&] { windows->setLogicalSize(label_, size); });
    }
}

void ViewWindow::setPhysicalSize(QSize size) {
    if (WindowOps* windows = ops()) {
        ignoreFailure("window size", [&] { windows->setPhysicalSize(label_, size); });
    }
}

void ViewWindow::setPhysicalPosition(QPoint position) {
    if (WindowOps* windows = ops()) {
        ignoreFailure("window position", [&] { windows->setPhysicalPosition(label_, position); });
    }
}

void ViewWindow::setLogicalPosition(QPointF position) {
    if (WindowOps* windows = ops()) {
        ignoreFailure("window position", [&] { windows->setLogicalPosition(label_, position); });
    }
}

std::optional<QPoint> ViewWindow::outerPosition() const {
    // Empty means the position is unknown, which a caller can tell apart from a window at (0, 0).
    std::optional<QPoint> position;
    if (WindowOps* windows = ops()) {
        ignoreFailure("window position", [&] { position = windows->outerPosition(label_); });
    }
    return position;
}

std::optional<QSize> ViewWindow::innerSize() const {
    std::optional<QSize> size;
    if (WindowOps* windows = ops()) {
        ignoreFailure("window size", [&] { size = windows->innerSize(label_); });
    }
    return size;
}

std::optional<DisplayInfo> ViewWindow::displayOfWindow() const {
    std::optional<DisplayInfo> display;
    if (WindowOps* windows = ops()) {
        ignoreFailure("window display", [&] {
            // The primary display is asked only when the window has no current one. The result may
            // still be empty, so callers have to check it.
            display = windows->currentDisplay(label_);
            if (!display) {
                display = windows->primaryDisplay();
            }
        });
    }
    return display;
}

double ViewWindow::scaleFactor() const {
    // A factor of 1 leaves sizes unchanged when they are multiplied by it.
    double scale = 1.0;
    if (WindowOps* windows = ops()) {
        ignoreFailure("scale factor", [&] { scale = windows->scaleFactor(label_); });
    }
    return scale;
}

void ViewWindow::setMask(const QRegion& region) {
    if (WindowOps* windows = ops()) {
        // A QRegion iterates as rectangles that do not overlap. An empty region gives an empty
        // list, which is passed on and not skipped.
        const std::vector<QRect> rects(region.begin(), region.end());
        ignoreFailure("window mask", [&] { windows->setMask(label_, rects); });
    }
}

void ViewWindow::setInputRegion(const QRegion& region) {
    if (WindowOps* windows = ops()) {
        const std::vector<QRect> rects(region.begin(), region.end());
        ignoreFailure("input region", [&] { windows->setInputRegion(label_, rects); });
    }
}

// An invalid colour is sent as no value, which differs from black, 0xff000000. Alpha is dropped:
// half-transparent white goes out as 0xffffffff. The result is false unless the window operations
// report a fill.
bool ViewWindow::fillNatively(const QColor& color) {
    bool filled = false;
    if (WindowOps* windows = ops()) {
        // rgb() is opaque: 0xffRRGGBB.
        const auto argb = color.isValid() ? std::optional<std::uint32_t>(color.rgb()) : std::nullopt;
        ignoreFailure("window fill", [&] { filled = windows->fillNatively(label_, argb); });
    }
    return filled;
}

// The caller owns the result, which is null when there is no shell or nothing was made.
std::unique_ptr<NativeFrames> ViewWindow::nativeFrames(const std::vector<QImage>& frames) const {
    std::unique_ptr<NativeFrames> made;
    if (WindowOps* windows = ops()) {
        ignoreFailure("native frames", [&] { made = windows->nativeFrames(label_, frames); });
    }
    return made;
}

bool ViewWindow::compositing() const {
    // Preset to true, unlike the other yes-or-no queries here: without a shell the screen counts
    // as composited.
    bool composited = true;
    if (WindowOps* windows = ops()) {
        ignoreFailure("compositing", [&] { composited = windows->compositing(); });
    }
    return composited;
}

PlacementTarget ViewWindow::placementTarget() const {
    PlacementTarget target;
    if (page_) {
        // The namespace prefix is needed, since the bare name would find this member function and
        // not the free one.
        target = chronar::placementTarget(*page_);
    }
    // Set after the assignment above, which replaces the whole target. Without a page the label is
    // the only field filled in.
    target.label = label_;
    return target;
}

QCoro::Task<void> ViewWindow::placeAtEdge(QSizeF content) {
    return chronar::placeAtEdge(placementTarget(), content);
}

void ViewWindow::sizeToContent(QSizeF content) {
    const PlacementTarget target = placementTarget();
    // Without window operations there is nothing to resize, so no display is chosen either.
    if (!target.windows) {
        return;
    }
    if (const auto display = chosenDisplay(target)) {
        setPhysicalSize(physicalSize(content, display->scaleFactor));
    } else {
        // With no display to take a scale from, the factor 1.0 only turns the fractional size into
        // a whole one, and it is sent as logical pixels, not physical ones.
        setLogicalSize(physicalSize(content, 1.0));
    }
}

void ViewWindow::centreOnChosenDisplay(QSizeF content) {
    chronar::centreOnChosenDisplay(placementTarget(), content);
}

QCoro::Task<void> ViewWindow::coverWorkArea() {
    return chronar::coverWorkArea(placementTarget());
}

void ViewWindow::onMoved(QObject* context, std::function<void()> handler) {
    // Without a shell the handler is dropped and will not be called; nothing is queued for later.
    // The same holds for the resize and close handlers below.
    if (WindowOps* windows = ops()) {
        ignoreFailure("window moved",
                      [&] { windows->onWindowEvent(label_, WindowEvent::Moved, context, handler); });
    }
}

void ViewWindow::onResized(QObject* context, std::function<void()> handler) {
    if (WindowOps* windows = ops()) {
        ignoreFailure("window resized",
                      [&] { windows->onWindowEvent(label_, WindowEvent::Resized, context, handler); });
    }
}

void ViewWindow::onCloseRequested(QObject* context, std::function<void()> handler) {
    if (WindowOps* windows = ops()) {
        ignoreFailure("close request", [&] { windows->interceptCloseRequest(label_, context, handler); });
    }
}

std::vector<EventBus::Subscription> ViewWindow::onPlacementEvents(std::function<void()> handler) const {
    std::vector<EventBus::Subscription> subscriptions;
    // This needs only the page's bus, not ops(), so it also works outside the shell when there is
    // a bus. Without one the list comes back empty.
    if (EventBus* bus = page_ ? page_->bus() : nullptr) {
        for (const char* name : kPlacementEvents) {
            // The handler is captured by copy because the bus calls it after this function has
            // returned. The payload is ignored: each placement event means the same to the
            // handler.
            subscriptions.push_back(bus->listen(name, [handler](const Payload&) { handler(); }));
        }
    }
    return subscriptions;
}

ViewContext makeViewContext(Page& page, ServerServices* server) {
    // The window keeps the page's address, so the page has to outlive the context. A page without
    // a window name gets an empty label.
    return ViewContext{page, server, ViewWindow(&page, page.win().value_or(""))};
}

void registerView(const std::string& viewName, ViewFactory factory, ViewMaking making,
                  StandInFactory standIn) {
    viewFactories()[viewName] = Registration{std::move(factory), making, std::move(standIn)};
}

std::unique_ptr<QWidget> createView(ViewContext& context) {
    const std::string& name = context.page.viewName();
    const Registration* registration = registrationOf(context);
    // An unknown name and an entry with an empty factory end the same way: an error in the log and
    // a null view, which the caller has to handle.
    if (!registration || !registration->make) {
        log::ui.error("window {}: no view is registered for \"{}\"", context.window.label(), name);
        return nullptr;
    }
    std::unique_ptr<QWidget> view = registration->make(context);
    // The factory itself may return null, which is passed on without a log entry. Otherwise the
    // view's name becomes its object name, by which findChild and style sheets can reach it.
    if (view) {
        view->setObjectName(QString::fromStdString(name));
    }
    return view;
}

bool viewMadeWhenShown(const ViewContext& context) {
    const Registration* registration = registrationOf(context);
    // An unknown name gives false, the same answer as a view made at the start.
    return registration && registration->making == ViewMaking::WhenShown;
}

std::unique_ptr<QObject> createStandIn(ViewContext& context) {
    const Registration* registration = registrationOf(context);
    return registration && registration->standIn ? registration->standIn(context) : nullptr;
}

} // namespace chronar
