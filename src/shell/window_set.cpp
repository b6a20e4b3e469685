/*
 * Creates the configured windows, keeps them in a map by label and carries out window operations
 * addressed by label. Operations that need the window itself go through require(), which throws
 * WindowOpFailure once it is gone, while window() and exists() report absence quietly. Callers
 * give and get physical pixels in most size and position calls and Qt works in logical ones, so a
 * display is chosen first and its scale does the conversion. Physical moves and resizes meet in
 * placePhysical(), which notes the request in asked_ for a later move to reuse. Screen signals
 * restart one timer, and its timeout emits the displays-changed event.
 */
#include "shell/window_set.h"

#include "core/log.h"
#include "shell/screens.h"

#include <QCursor>
#include <QGuiApplication>
#include <QRegion>
#include <QScreen>
#include <QWindow>
#include <QtMath>

#include <cmath>

#ifndef Q_OS_MACOS
#include "shell/platform/x11_compositor.h"
#include "shell/platform/x11_frames.h"
#include "shell/platform/x11_stacking.h"

#include <QtGui/qguiapplication_platform.h>
#endif

namespace chronar {

namespace {

// Quiet time that must pass after the last screen signal before the event goes out.
constexpr int kDisplaysChangedDelayMs = 150;

#if !defined(Q_OS_MACOS) && QT_CONFIG(xcb)
// The application's X11 connection; null on any other platform.
QNativeInterface::QX11Application* x11Application() {
    // qGuiApp is null while no application object exists; that gives null too, so callers have a
    // single test to make.
    return qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
}
#endif

// Each side is rounded on its own: 101 x 51 at scale 1.5 is 151.5 x 76.5 and becomes 152 x 77.
QSize scaled(QSize logical, double scale) {
    return {qRound(logical.width() * scale), qRound(logical.height() * scale)};
}

// The display Qt converts a top-level window's geometry with: the one it is on while that holds
// its middle, else the one under its middle. Qt learns of a move to another display only when the
// window system answers; this one knows at once.
const QScreen* screenOf(const ShellWindow& w) {
    const QScreen* current = w.screen();
    const QPoint middle = w.frameGeometry().center();
    // The window's own display is tried first, so where displays overlap, as mirrored ones do, the
    // list order can't take the window away from it.
    if (current && current->geometry().contains(middle)) {
        return current;
    }
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen->geometry().contains(middle)) {
            return screen;
        }
    }
    // The middle lies on no display. The result may be null here, and callers test for it.
    return current;
}

} // namespace

// --- ShellWindows ------------------------------------------------------------------------------

ShellWindows::ShellWindows(const std::vector<WindowConfig>& configs, EventBus* bus) : bus_(bus) {
    for (const auto& config : configs) {
        // The windows have no parent, so the destructor deletes them. The map holds QPointers,
        // which turn null when a closed window deletes itself.
        windows_[config.label] = new ShellWindow(config);
    }
    displaysChangedTimer_.setSingleShot(true);
    displaysChangedTimer_.setInterval(kDisplaysChangedDelayMs);
    // screenWatch_ is the context of these connections: they end with it, so no lambda runs with a
    // dangling this.
    QObject::connect(&displaysChangedTimer_, &QTimer::timeout, &screenWatch_, [this] {
        log::shell.info("displays changed: {} connected", QGuiApplication::screens().size());
        if (bus_) {
            bus_->emit(events::kDisplaysChanged);
        }
    });
    // The cast gives null without a GUI application, and then no screen is watched.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QObject::connect(app, &QGuiApplication::screenAdded, &screenWatch_, [this](QScreen* screen) {
            // A new screen brings its own geometry signals, which have to be connected before
            // later changes to it can be noticed.
            watchScreen(screen);
            displaysChanged();
        });
        QObject::connect(app, &QGuiApplication::screenRemoved, &screenWatch_, [this] { displaysChanged(); });
        QObject::connect(app, &QGuiApplication::primaryScreenChanged, &screenWatch_,
                         [this] { displaysChanged(); });
        // Screens present before this point send no screenAdded, so they are connected by hand.
        for (QScreen* screen : QGuiApplication::screens()) {
            watchScreen(screen);
        }
    }
}

ShellWindows::~ShellWindows() {
    displaysChangedTimer_.stop();
    for (auto& [label, window] : windows_) {
        // A window that has already deleted itself reads as null, and deleting null does nothing.
        delete window.data();
    }
}

void ShellWindows::watchScreen(QScreen* screen) {
    QObject::connect(screen, &QScreen::geometryChanged, &screenWatch_, [this] { displaysChanged(); });
    // The available area can change while the screen's geometry stays the same, as when a desktop
    // panel appears, so both signals are needed.
    QObject::connect(screen, &QScreen::availableGeometryChanged, &screenWatch_,
                     [this] { displaysChanged(); });
}

void ShellWindows::displaysChanged() {
    // Starting a running timer begins its interval anew: signals at 0, 40 and 100 ms end in one
    // event at 250 ms.
    displaysChangedTimer_.start();
}

ShellWindow* ShellWindows::window(const std::string& label) const {
    // find() leaves the map as it is; an unknown label and a deleted window both come out as
    // nullptr.
    auto it = windows_.find(label);
    return it == windows_.end() ? nullptr : it->second.data();
}

// The reference is for use within the call. A closed window deletes itself from the event loop, so
// a stored reference could outlive it.
ShellWindow& ShellWindows::require(const std::string& label) const {
    ShellWindow* w = window(label);
    if (!w) {
        throw WindowOpFailure("window not found: " + label);
    }
    return *w;
}

void ShellWindows::showInitial() {
    for (auto& [label, w] : windows_) {
        // The map is sorted by label, so the windows come up in that order, not in the order of
        // the configuration.
        if (w && w->config().visibleAtStart) {
            w->show();
        }
    }
}

bool ShellWindows::exists(const std::string& label) const {
    return window(label) != nullptr;
}

void ShellWindows::show(const std::string& label) {
    require(label).show();
}

void ShellWindows::hide(const std::string& label) {
    require(label).hide();
}

void ShellWindows::setFocus(const std::string& label) {
    ShellWindow& w = require(label);
    // raise() changes the stacking only; the keyboard focus has to be requested separately.
    w.raise();
    w.activateWindow();
}

void ShellWindows::unminimize(const std::string& label) {
    ShellWindow& w = require(label);
    if (w.isMinimized()) {
        // Clearing just this bit keeps the other states: a maximized window that was minimized
        // comes back maximized.
        w.setWindowState(w.windowState() & ~Qt::WindowMinimized);
    }
}

void ShellWindows::close(const std::string& label) {
    // This runs the window's closeEvent(), so a window with a close interceptor stays open and its
    // handler is called instead.
    require(label).close();
}

bool ShellWindows::isVisible(const std::string& label) const {
    return require(label).isVisible();
}

void ShellWindows::setAlwaysOnTop(const std::string& label, bool on) {
    require(label).setAlwaysOnTop(on);
}

bool ShellWindows::onTopInOrder(const std::vector<std::string>& labels) const {
#if !defined(Q_OS_MACOS) && QT_CONFIG(xcb)
    auto* x11 = x11Application();
    if (!x11) {
        return false;
    }
    std::vector<unsigned> ours;
    for (const auto& label : labels) {
        // winId() would create a native window for a widget that has none, so the handle is tested
        // first. Unknown, closed and hidden windows are left out of the list.
        if (const ShellWindow* w = window(label); w && w->isVisible() && w->windowHandle()) {
            ours.push_back(static_cast<unsigned>(w->winId()));
        }
    }
    // The program's hidden windows are unmapped: lying above the overlays, they hide nothing.
    std::vector<unsigned> hidden;
    // allWindows() also covers windows of the program that are outside this set.
    for (const QWindow* w : QGuiApplication::allWindows()) {
        if (w->handle() && !w->isVisible()) {
            hidden.push_back(static_cast<unsigned>(w->winId()));
        }
    }
    return x11StackedOnTop(x11->connection(), x11DefaultRoot(x11->display()), ours, hidden);
#else
    (void)labels;
    return false;
#endif
}

void ShellWindows::setIgnoreCursorEvents(const std::string& label, bool ignore) {
    // Changed in place, a visible window stays on the screen; setWindowFlags() would hide it.
    require(label).setFlagInPlace(Qt::WindowTransparentForInput, ignore);
}

void ShellWindows::setTitle(const std::string& label, const std::string& title) {
    require(label).setWindowTitle(QString::fromStdString(title));
}

void ShellWindows::setMask(const std::string& label, const std::vector<QRect>& rects) {
    ShellWindow& w = require(label);
    // An empty list takes the mask off, so the whole window shows again.
    if (rects.empty()) {
        w.clearMask();
        return;
    }
    QRegion region;
    for (const QRect& rect : rects) {
        // The region is a union, so overlapping rectangles are fine.
        region += rect;
    }
    w.setMask(region);
}

void ShellWindows::setInputRegion(const std::string& label, const std::vector<QRect>& rects) {
#if !defined(Q_OS_MACOS) && QT_CONFIG(xcb)
    ShellWindow& w = require(label);
    auto* x11 = x11Application();
    // Without an X11 connection or a native window the request is dropped, not kept for later.
    if (!x11 || !w.windowHandle()) {
        return;
    }
    // The X server counts in the window's device pixels.
    const double s = w.devicePixelRatioF();
    std::vector<QRect> native;
    native.reserve(rects.size());
    for (const QRect& r : rects) {
        // Edges round outwards so that partly covered device pixels count. QRect::right() is the
        // last pixel inside, hence the + 1: x 3 and width 5 at scale 1.5 run from floor(4.5) = 4
        // to ceil(12) = 12, a width of 8.
        const QPoint topLeft(qFloor(r.left() * s), qFloor(r.top() * s));
        const QPoint end(qCeil((r.right() + 1) * s), qCeil((r.bottom() + 1) * s));
        native.emplace_back(topLeft, QSize(end.x() - topLeft.x(), end.y() - topLeft.y()));
    }
    x11SetInputRegion(x11->connection(), static_cast<unsigned>(w.winId()),
                      rects.empty() ? std::nullopt : std::optional(native));
#else
    (void)label;
    (void)rects;
#endif
}

bool ShellWindows::fillNatively(const std::string& label, std::optional<std::uint32_t> argb) {
#if !defined(Q_OS_MACOS) && QT_CONFIG(xcb)
    ShellWindow& w = require(label);
    auto* x11 = x11Application();
    // A colour needs a visible window, while nullopt is passed on for a hidden one too. The result
    // tells whether the request was handed to X11.
    if (x11 && w.windowHandle() && (!argb || w.isVisible())) {
        x11FillWindow(x11->connection(), static_cast<unsigned>(w.winId()), argb);
        return true;
    }
#else
    (void)label;
    (void)argb;
#endif
    return false;
}

std::unique_ptr<NativeFrames> ShellWindows::nativeFrames(const std::string& label,
                                                         const std::vector<QImage>& frames) {
#if !defined(Q_OS_MACOS) && QT_CONFIG(xcb)
    ShellWindow& w = require(label);
    auto* x11 = x11Application();
    if (x11 && w.windowHandle()) {
        // The caller owns the result; without X11 or a native window it gets nullptr.
        return X11Frames::make(x11->connection(), static_cast<unsigned>(w.winId()), frames);
    }
#else
    (void)label;
    (void)frames;
#endif
    return nullptr;
}

double ShellWindows::scaleFactor(const std::string& label) const {
    const ShellWindow& w = require(label);
    const QScreen* screen = screenOf(w);
    // The display's own ratio is preferred, because the widget's may still be that of the display
    // it has just left.
    return screen ? screen->devicePixelRatio() : w.devicePixelRatioF();
}

QPoint ShellWindows::outerPosition(const std::string& label) const {
    const ShellWindow& w = require(label);
    const QScreen* screen = screenOf(w);
    return screen ? toPhysical(w.frameGeometry().topLeft(), geometryOf(screen)) : w.frameGeometry().topLeft();
}

QSize ShellWindows::outerSize(const std::string& label) const {
    // scaleFactor() picks the same display as outerPosition(), so the reported place and size
    // belong to one scale.
    return scaled(require(label).frameGeometry().size(), scaleFactor(label));
}

QSize ShellWindows::innerSize(const std::string& label) const {
    return scaled(require(label).size(), scaleFactor(label));
}

void ShellWindows::setPhysicalSize(const std::string& label, QSize size) {
    // A new size can carry the window's middle to another display, so the position is given again
    // and both are converted together.
    placePhysical(label, outerPosition(label), size);
}

void ShellWindows::setPhysicalPosition(const std::string& label, QPoint position) {
    // Logical pixels may not hold a physical size exactly (an odd width at scale 2): the size asked
    // for last is still the one meant, for as long as nothing else has resized the window.
    const auto it = asked_.find(label);
    const bool meant = it != asked_.end() && it->second.logical == require(label).size();
    placePhysical(label, position, meant ? it->second.physical : outerSize(label));
}

void ShellWindows::placePhysical(const std::string& label, QPoint position, QSize size) {
    ShellWindow& w = require(label);
    // Qt converts a window's logical geometry with the display under its middle, and keeps the
    // logical size when the window goes to another display: both are converted with the display the
    // window will stand on, not the one it stands on now. A point off every display (a strip wider
    // than its display starts left of it) goes by the window's middle, else by its own display.
    const QScreen* screen = screenAtPhysical(QRect(position, size).center());
    // With the middle on no display, the corner is tried before the window's present display.
    if (!screen) {
        screen = screenAtPhysical(position);
    }
    if (!screen) {
        screen = screenOf(w);
    }
    const ScreenGeometry geometry = screen ? geometryOf(screen) : ScreenGeometry{};
    const QPoint logicalPosition = screen ? toLogical(position, geometry) : position;
    const QSize logicalSize(qRound(size.width() / geometry.scale), qRound(size.height() / geometry.scale));
    // One geometry change: a move and a resize one after the other pass through a place of their own,
    // where the window's middle may lie on a third display or on none.
    const QRect logical(logicalPosition, logicalSize);
    if (w.geometry() != logical) {
        if (!w.config().resizable && w.size() != logicalSize) {
            // A fixed-size window has equal minimum and maximum sizes, and setGeometry() would be
            // held to the old ones. setSizeLogical() below fixes the size again.
            w.setMinimumSize(0, 0);
            w.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        }
        w.setGeometry(logical);
        w.setSizeLogical(logicalSize);
    }
    // Noted even when nothing moved, since 301 and 302 can share one logical size. The size is
    // read back from the window because its limits may have changed it, and setPhysicalPosition()
    // compares with the real one.
    asked_[label] = {size, w.size()};
}

void ShellWindows::setLogicalSize(const std::string& label, QSize size) {
    require(label).setSizeLogical(size);
}

void ShellWindows::setLogicalPosition(const std::string& label, QPointF position) {
    // Halves go up on both sides of zero: 10.5 becomes 11 and -10.5 becomes -10.
    require(label).move(static_cast<int>(std::floor(position.x() + 0.5)),
                        static_cast<int>(std::floor(position.y() + 0.5)));
}

void ShellWindows::startDragging(const std::string& label) {
    ShellWindow& w = require(label);
    // A window without a native handle and a platform that refuses the move end in the same
    // failure.
    if (QWindow* native = w.windowHandle(); !native || !native->startSystemMove()) {
        throw WindowOpFailure("dragging not supported: " + label);
    }
}

std::optional<DisplayInfo> ShellWindows::currentDisplay(const std::string& label) const {
    const QScreen* screen = screenOf(require(label));
    return screen ? std::optional(displayOf(screen)) : std::nullopt;
}

std::optional<DisplayInfo> ShellWindows::primaryDisplay() const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? std::optional(displayOf(screen)) : std::nullopt;
}

std::vector<DisplayInfo> ShellWindows::displays() const {
    std::vector<DisplayInfo> all;
    for (const QScreen* screen : QGuiApplication::screens()) {
        all.push_back(displayOf(screen));
    }
    return all;
}

bool ShellWindows::compositing() const {
#if !defined(Q_OS_MACOS) && QT_CONFIG(xcb)
    // On X11 the compositing manager owns a selection; every other platform composites.
    if (auto* x11 = x11Application()) {
        // Made on the first call and kept, which is why the member is mutable.
        if (!compositorWatch_) {
            compositorWatch_ = std::make_unique<X11CompositorWatch>(x11->display(), x11->connection());
        }
        return compositorWatch_->running();
    }
#endif
    return true;
}

QPoint ShellWindows::cursorPosition() const {
    const QPoint logical = QCursor::pos();
    // The display under the cursor sets the scale, whichever display the program's windows are on.
    const QScreen* screen = QGuiApplication::screenAt(logical);
    return screen ? toPhysical(logical, geometryOf(screen)) : logical;
}

QMetaObject::Connection ShellWindows::onWindowEvent(const std::string& label, WindowEvent event,
                                                    QObject* context, std::function<void()> handler) {
    ShellWindow& w = require(label);
    switch (event) {
    case WindowEvent::Moved:
        // The connection ends with the window or with the context, whichever goes first; the
        // returned handle can end it sooner.
        return QObject::connect(&w, &ShellWindow::moved, context, std::move(handler));
    case WindowEvent::Resized:
        return QObject::connect(&w, &ShellWindow::resized, context, std::move(handler));
    }
    return {};
}

void ShellWindows::interceptCloseRequest(const std::string& label, QObject* context,
                                         std::function<void()> handler) {
    // A window holds one interceptor, so this replaces an earlier one.
    require(label).setCloseInterceptor(context, std::move(handler));
}

} // namespace chronar
