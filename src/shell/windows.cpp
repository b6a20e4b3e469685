/*
 * Builds the frameless windows from their configuration, runs operations on them by label, and
 * registers the commands that show and hide them or report work areas. A command handler fetches
 * the window set, checks that its window exists and runs its steps one by one; the operations
 * throw on failure, and the commands and start-up code catch and log that per step. Taking a
 * visible window off the top is put off to the event loop, so switching it off and straight on
 * again raises it without dropping the flag. A closed window either calls its interceptor or
 * deletes itself, after which its entry in the map reads as null.
 */
#include "shell/windows.h"

#include "shell/logging.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace chronar {

namespace {

// Counted from the last screen signal, since each signal restarts the timer.
constexpr int kDisplaysChangedDelayMs = 150;

// Qt keeps a screen's origin the same in logical and physical pixels and scales everything else
// about that origin.
QRect physicalBounds(const QScreen* screen) {
    const QRect g = screen->geometry();
    const double s = screen->devicePixelRatio();
    // A display at (1920, 0) of 1280 x 720 logical pixels at scale 1.5 covers 1920 x 1080 physical
    // ones from the same origin.
    return {g.topLeft(), QSize(qRound(g.width() * s), qRound(g.height() * s))};
}

QPoint toPhysical(QPoint logical, const QScreen* screen) {
    const QPoint origin = screen->geometry().topLeft();
    const double s = screen->devicePixelRatio();
    // Only the distance from the origin is scaled: with origin x 1920 and scale 1.5, logical 2020
    // becomes 1920 + 150 = 2070.
    return origin + QPoint(qRound((logical.x() - origin.x()) * s), qRound((logical.y() - origin.y()) * s));
}

QPoint toLogical(QPoint physical, const QScreen* screen) {
    const QPoint origin = screen->geometry().topLeft();
    const double s = screen->devicePixelRatio();
    // Rounding means a round trip can shift by a pixel: with origin x 1920 and scale 2, physical
    // 2021 becomes logical 1971, which converts back to 2022.
    return origin + QPoint(qRound((physical.x() - origin.x()) / s), qRound((physical.y() - origin.y()) / s));
}

QRect physicalWorkArea(const QScreen* screen) {
    const QRect a = screen->availableGeometry();
    const double s = screen->devicePixelRatio();
    // The corner's offset inside the display is scaled as well: a bar 30 logical pixels high at
    // scale 2 puts the work area 60 physical pixels down.
    return {toPhysical(a.topLeft(), screen), QSize(qRound(a.width() * s), qRound(a.height() * s))};
}

DisplayInfo displayOf(const QScreen* screen) {
    const QRect b = physicalBounds(screen);
    return {screen->name().toStdString(), screen->devicePixelRatio(), b.topLeft(), b.size()};
}

QScreen* screenAtPhysical(QPoint point) {
    for (QScreen* screen : QGuiApplication::screens()) {
        // Logical bounds would be too small on a scaled display: x = 1500 is outside 1280 logical
        // pixels but inside the 1920 physical ones they make at scale 1.5. Where displays overlap,
        // the first in Qt's list wins.
        if (physicalBounds(screen).contains(point)) {
            return screen;
        }
    }
    return nullptr;
}

Json rectJson(const QRect& r) {
    return Json::array({r.x(), r.y(), r.width(), r.height()});
}

// Each step of a show command ignores its own failure.
template <class Step> void tryStep(const char* command, Step step) {
    try {
        step();
    } catch (const std::exception& e) {
        shellLog()->debug("{}: {}", command, e.what());
    }
}

} // namespace

// --- ShellWindow -------------------------------------------------------------------------------

ShellWindow::ShellWindow(const WindowConfig& config) : config_(config) {
    Qt::WindowFlags flags =
        (config.skipTaskbar ? Qt::Tool : Qt::Window) | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint;
    if (config.alwaysOnTop) {
        flags |= Qt::WindowStaysOnTopHint;
    }
    setWindowFlags(flags);
    // This has to be set before the native window is created, because the window's surface gets
    // its alpha channel then.
    setAttribute(Qt::WA_TranslucentBackground);
    if (!config.focused) {
        // Showing such a window leaves the keyboard focus where it is; setFocus() can still
        // request it.
        setAttribute(Qt::WA_ShowWithoutActivating);
    }
#ifdef Q_OS_MACOS
    // Tool windows would vanish whenever another application is active.
    setAttribute(Qt::WA_MacAlwaysShowToolWindow);
#endif
    setObjectName(QString::fromStdString(config.label));
    setWindowTitle(QString::fromStdString(config.title));

    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    // The views size their window to their content; the layout must not hold it larger.
    layout_->setSizeConstraint(QLayout::SetNoConstraint);

    if (config.minSize) {
        setMinimumSize(config.minSize->width, config.minSize->height);
    }
    // For a window that isn't resizable this replaces the minimum set above, as a fixed size sets
    // both limits.
    setSizeLogical({config.size.width, config.size.height});
    if (config.centred) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect frame(QPoint(), size());
            // A window of 800 x 600 on a 1920 x 1080 display at the origin lands at (560, 240).
            // The whole display counts here, not just its work area.
            frame.moveCenter(screen->geometry().center());
            move(frame.topLeft());
        }
    } else if (config.positioned) {
        // The window starts in the corner; startupPlacement() later gives some windows their
        // horizontal place. A window neither centred nor positioned is left to the window system.
        move(0, 0);
    }

    pendingTopmostOff_.setSingleShot(true);
    // An interval of zero fires on the next pass of the event loop, after the code that asked for
    // it has returned.
    pendingTopmostOff_.setInterval(0);
    connect(&pendingTopmostOff_, &QTimer::timeout, this,
            [this] { setFlagInPlace(Qt::WindowStaysOnTopHint, false); });
}

void ShellWindow::host(std::unique_ptr<QWidget> view) {
    // A null view changes nothing: the view already hosted stays.
    if (!view) {
        return;
    }
    if (view_) {
        layout_->removeWidget(view_);
        delete view_;
    }
    // The layout makes the window the view's parent, so the window deletes it from here on and
    // view_ is a plain pointer to it.
    view_ = view.release();
    layout_->addWidget(view_);
    // A child added to a window that is already visible stays hidden until it is shown.
    view_->show();
}

void ShellWindow::setFlagInPlace(Qt::WindowType flag, bool on) {
    Qt::WindowFlags flags = windowFlags();
    // Nothing to change, so the native window isn't touched.
    if (flags.testFlag(flag) == on) {
        return;
    }
    flags.setFlag(flag, on);
    // Tell the native window directly and keep the widget's record in step with it; going through
    // setWindowFlags would hide the window.
    overrideWindowFlags(flags);
    // Before the native window exists, the widget's record is enough: the window is created with
    // those flags.
    if (QWindow* native = windowHandle()) {
        native->setFlags(flags);
    }
}

void ShellWindow::setAlwaysOnTop(bool on) {
    if (!on) {
        // On a visible window the flag goes with the timer, which gives a following call with true
        // the chance to cancel it. A hidden window has nothing to disturb and loses the flag at
        // once.
        if (isVisible()) {
            pendingTopmostOff_.start();
        } else {
            setFlagInPlace(Qt::WindowStaysOnTopHint, false);
        }
        return;
    }
    // The pending switch-off must be stopped first, or it would fire later and undo this call.
    pendingTopmostOff_.stop();
    setFlagInPlace(Qt::WindowStaysOnTopHint, true);
    if (isVisible()) {
        // Raising happens even if the flag was already set, which is how a repeated call brings
        // the window back above others.
        raise();
    }
}

void ShellWindow::setSizeLogical(QSize size) {
    if (config_.resizable) {
        resize(size);
    } else {
        // A fixed size also tells the window manager not to offer resizing.
        setFixedSize(size);
    }
}

void ShellWindow::setCloseInterceptor(QObject* context, std::function<void()> handler) {
    // Both values are replaced together. A null context or an empty handler turns interception
    // off, since closeEvent() requires both.
    closeContext_ = context;
    closeHandler_ = std::move(handler);
}

void ShellWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // Moves made by the program are reported too, so a handler that moves the window can cause
    // further calls of itself.
    Q_EMIT moved();
}

void ShellWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Q_EMIT resized();
}

void ShellWindow::closeEvent(QCloseEvent* event) {
    if (closeContext_ && closeHandler_) {
        // Ignoring the event keeps the window open; what happens to it is up to the handler.
        event->ignore();
        // The handler may hide or even close the window; let the close event finish first.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Tested again because the interceptor may have been replaced or removed since the
                // call was queued. If the window is deleted first, Qt drops the queued call.
                if (closeContext_ && closeHandler_) {
                    closeHandler_();
                }
            },
            Qt::QueuedConnection);
        return;
    }
    // A window the user closes is gone for good; its show command does nothing from then on.
    event->accept();
    // The window is still handling its own event, so it can't be deleted on the spot. Until the
    // event loop deletes it, exists() still answers true.
    deleteLater();
}

// --- ShellWindows ------------------------------------------------------------------------------

ShellWindows::ShellWindows(const std::vector<WindowConfig>& configs, EventBus* bus) : bus_(bus) {
    for (const auto& config : configs) {
        // The set owns these parentless windows, through pointers that notice when a window
        // deletes itself.
        windows_[config.label] = new ShellWindow(config);
    }
    displaysChangedTimer_.setSingleShot(true);
    displaysChangedTimer_.setInterval(kDisplaysChangedDelayMs);
    QObject::connect(&displaysChangedTimer_, &QTimer::timeout, &screenWatch_, [this] {
        shellLog()->info("displays changed: {} connected", QGuiApplication::screens().size());
        // The bus may be null; the change is then logged and nothing is emitted.
        if (bus_) {
            bus_->emit("cs:displays-changed");
        }
    });
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QObject::connect(app, &QGuiApplication::screenAdded, &screenWatch_, [this](QScreen* screen) {
            // The newcomer's own signals are connected as well, so a later change of its
            // resolution restarts the timer too.
            watchScreen(screen);
            displaysChanged();
        });
        QObject::connect(app, &QGuiApplication::screenRemoved, &screenWatch_, [this] { displaysChanged(); });
        QObject::connect(app, &QGuiApplication::primaryScreenChanged, &screenWatch_,
                         [this] { displaysChanged(); });
        // For screens that were there before the connections above.
        for (QScreen* screen : QGuiApplication::screens()) {
            watchScreen(screen);
        }
    }
}

ShellWindows::~ShellWindows() {
    // Stopped first, so that no event can go out while the windows are being deleted.
    displaysChangedTimer_.stop();
    for (auto& [label, window] : windows_) {
        delete window.data();
    }
}

void ShellWindows::watchScreen(QScreen* screen) {
    QObject::connect(screen, &QScreen::geometryChanged, &screenWatch_, [this] { displaysChanged(); });
    QObject::connect(screen, &QScreen::availableGeometryChanged, &screenWatch_,
                     [this] { displaysChanged(); });
}

void ShellWindows::displaysChanged() {
    displaysChangedTimer_.start();
}

ShellWindow* ShellWindows::window(const std::string& label) const {
    auto it = windows_.find(label);
    return it == windows_.end() ? nullptr : it->second.data();
}

ShellWindow& ShellWindows::require(const std::string& label) const {
    ShellWindow* w = window(label);
    // Covers both a label that was never configured and a window that has since been closed.
    if (!w) {
        throw WindowOpFailure("window not found: " + label);
    }
    return *w;
}

void ShellWindows::host(const std::string& label, std::unique_ptr<QWidget> view) {
    // For a missing window this does nothing, unlike the operations that throw; the view is then
    // destroyed with the parameter.
    if (ShellWindow* w = window(label)) {
        w->host(std::move(view));
    }
}

void ShellWindows::showInitial() {
    for (auto& [label, w] : windows_) {
        // A null entry is a window already closed; it is passed over.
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
    w.raise();
    w.activateWindow();
}

void ShellWindows::unminimize(const std::string& label) {
    ShellWindow& w = require(label);
    if (w.isMinimized()) {
        // Removes the minimized bit alone, so a maximized or full-screen state survives.
        w.setWindowState(w.windowState() & ~Qt::WindowMinimized);
    }
}

void ShellWindows::close(const std::string& label) {
    require(label).close();
}

bool ShellWindows::isVisible(const std::string& label) const {
    return require(label).isVisible();
}

void ShellWindows::setAlwaysOnTop(const std::string& label, bool on) {
    require(label).setAlwaysOnTop(on);
}

void ShellWindows::setIgnoreCursorEvents(const std::string& label, bool ignore) {
    // Done without hiding the window, so this can be switched while it is on the screen.
    require(label).setFlagInPlace(Qt::WindowTransparentForInput, ignore);
}

void ShellWindows::setTitle(const std::string& label, const std::string& title) {
    require(label).setWindowTitle(QString::fromStdString(title));
}

double ShellWindows::scaleFactor(const std::string& label) const {
    return require(label).devicePixelRatioF();
}

QPoint ShellWindows::outerPosition(const std::string& label) const {
    const ShellWindow& w = require(label);
    const QScreen* screen = w.screen();
    // Without a screen there is no scale to apply, and the logical corner is returned as it is.
    return screen ? toPhysical(w.frameGeometry().topLeft(), screen) : w.frameGeometry().topLeft();
}

QSize ShellWindows::outerSize(const std::string& label) const {
    const ShellWindow& w = require(label);
    const double s = w.devicePixelRatioF();
    // The frame's size is scaled here; innerSize() scales the content area alone.
    return {qRound(w.frameGeometry().width() * s), qRound(w.frameGeometry().height() * s)};
}

QSize ShellWindows::innerSize(const std::string& label) const {
    const ShellWindow& w = require(label);
    const double s = w.devicePixelRatioF();
    return {qRound(w.width() * s), qRound(w.height() * s)};
}

void ShellWindows::setPhysicalSize(const std::string& label, QSize size) {
    ShellWindow& w = require(label);
    const double s = w.devicePixelRatioF();
    // The scale is the window's own at the time of the call: 300 physical pixels become 150
    // logical at scale 2 and 200 at scale 1.5.
    w.setSizeLogical({qRound(size.width() / s), qRound(size.height() / s)});
}

void ShellWindows::setPhysicalPosition(const std::string& label, QPoint position) {
    ShellWindow& w = require(label);
    // The display the point lies on decides the scale; a point off every display (a strip wider
    // than its display starts left of it) goes by the window's own display.
    const QScreen* screen = screenAtPhysical(position);
    if (!screen) {
        screen = w.screen();
    }
    // On a display with origin x 1920 and scale 1.5, physical 2220 becomes logical 1920 + 200 =
    // 2120.
    w.move(screen ? toLogical(position, screen) : position);
}

void ShellWindows::setLogicalSize(const std::string& label, QSize size) {
    require(label).setSizeLogical(size);
}

void ShellWindows::setLogicalPosition(const std::string& label, QPointF position) {
    // Adding a half and rounding down sends halves upwards for negative coordinates too: -0.5
    // becomes 0.
    require(label).move(static_cast<int>(std::floor(position.x() + 0.5)),
                        static_cast<int>(std::floor(position.y() + 0.5)));
}

void ShellWindows::startDragging(const std::string& label) {
    ShellWindow& w = require(label);
    if (QWindow* native = w.windowHandle(); !native || !native->startSystemMove()) {
        // Thrown so that the caller learns that no drag has begun.
        throw WindowOpFailure("dragging not supported: " + label);
    }
}

std::optional<DisplayInfo> ShellWindows::currentDisplay(const std::string& label) const {
    const QScreen* screen = require(label).screen();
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

QPoint ShellWindows::cursorPosition() const {
    const QPoint logical = QCursor::pos();
    const QScreen* screen = QGuiApplication::screenAt(logical);
    // A cursor on no known display is reported in logical pixels, unconverted.
    return screen ? toPhysical(logical, screen) : logical;
}

QMetaObject::Connection ShellWindows::onWindowEvent(const std::string& label, WindowEvent event,
                                                    QObject* context, std::function<void()> handler) {
    ShellWindow& w = require(label);
    switch (event) {
    case WindowEvent::Moved:
        return QObject::connect(&w, &ShellWindow::moved, context, std::move(handler));
    case WindowEvent::Resized:
        return QObject::connect(&w, &ShellWindow::resized, context, std::move(handler));
    }
    // Reached only for a value outside the enum; the empty connection reads as false.
    return {};
}

void ShellWindows::interceptCloseRequest(const std::string& label, QObject* context,
                                         std::function<void()> handler) {
    require(label).setCloseInterceptor(context, std::move(handler));
}

// --- commands and routines ---------------------------------------------------------------------

void reassertTopmost(WindowOps& windows) {
    // Overlays are raised one after another, so of the visible ones the last in the list ends on
    // top. Each has its own try block, and a failure leaves the rest to be handled.
    for (const auto& label : overlayLabels()) {
        try {
            if (!windows.exists(label)) {
                continue;
            }
            // On a visible window this merely starts the timer, which the next call stops: the
            // flag stays set and the window is raised. On a hidden one the flag really goes off
            // and on.
            windows.setAlwaysOnTop(label, false);
            windows.setAlwaysOnTop(label, true);
        } catch (const std::exception& e) {
            shellLog()->debug("reassert_topmost {}: {}", label, e.what());
        }
    }
}

Json monitorWorkArea(QPoint physicalPoint) {
    const QScreen* screen = screenAtPhysical(physicalPoint);
    // A point on no display gives [0, 0, 0, 0] rather than an error, so callers should check for
    // an empty area.
    return rectJson(screen ? physicalWorkArea(screen) : QRect(0, 0, 0, 0));
}

Json primaryWorkArea() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return rectJson(screen ? physicalWorkArea(screen) : QRect(0, 0, 0, 0));
}

void registerWindowCommands(CommandSurface& commands, std::function<WindowOps*()> windowSet) {
    enum class Step { Show, Hide, TopOff, TopOn, Unminimize, Focus };
    struct ShowCommand {
        const char* name;
        const char* label;
        std::vector<Step> steps;
    };
    using enum Step;
    // Static because the handlers below keep references to its rows and run long after this
    // function has returned. Steps run from left to right. The add window goes off the top before
    // it is shown: while hidden it loses the flag at once and so appears as an ordinary window.
    static const std::vector<ShowCommand> table = {
        // The panel comes to the front without taking the keyboard focus.
        {"show_panel", "panel", {Show, TopOff, TopOn}},
        {"show_finish", "finish", {Show, TopOn, Focus}},
        {"show_send", "send", {Show, TopOn, Focus}},
        {"show_update", "update", {Show, TopOn, Focus}},
        {"show_add", "add", {TopOff, Show, Focus}},
        {"show_settings", "settings", {Show, Unminimize, Focus}},
        {"show_main", "main", {Show, Unminimize, Focus}},
        {"hide_panel", "panel", {Hide}},
        {"hide_finish", "finish", {Hide}},
        {"hide_send", "send", {Hide}},
        {"hide_add", "add", {Hide}},
        {"hide_settings", "settings", {Hide}},
        {"hide_update", "update", {Hide}},
    };
    for (const ShowCommand& command : table) {
        commands.setSyncHandler(command.name, [windowSet, &command](const Json&) -> Json {
            // The window set is fetched at each call, so commands can be registered before it
            // exists.
            WindowOps* ops = windowSet ? windowSet() : nullptr;
            const std::string label = command.label;
            // A missing set or a closed window makes the command do nothing and answer null, the
            // same answer as after success.
            if (!ops || !ops->exists(label)) {
                return nullptr;
            }
            WindowOps& windows = *ops;
            for (const Step step : command.steps) {
                // Each step is tried by itself: if Unminimize fails, Focus still runs.
                tryStep(command.name, [&] {
                    switch (step) {
                    case Show:
                        windows.show(label);
                        break;
                    case Hide:
                        windows.hide(label);
                        break;
                    case TopOff:
                        windows.setAlwaysOnTop(label, false);
                        break;
                    case TopOn:
                        windows.setAlwaysOnTop(label, true);
                        break;
                    case Unminimize:
                        windows.unminimize(label);
                        break;
                    case Focus:
                        windows.setFocus(label);
                        break;
                    }
                });
            }
            return nullptr;
        });
    }
    commands.setSyncHandler("monitor_work_area", [](const Json& args) -> Json {
        // at() throws when x or y is missing, and get() when it isn't a number; neither is caught
        // here.
        return monitorWorkArea({args.at("x").get<int>(), args.at("y").get<int>()});
    });
    commands.setSyncHandler("primary_work_area", [](const Json&) -> Json { return primaryWorkArea(); });
}

double startupX(double displayWidth, int width) {
    // Centres the window, but not past the left edge: 400 on 1920 gives 760, while 1000 on 800
    // would give -100 and becomes 0.
    return std::max(0.0, (displayWidth - width) * 0.5);
}

void startupPlacement(WindowOps& windows) {
    // The strip is the one window start-up can't do without; the others are skipped when missing.
    if (!windows.exists("strip")) {
        throw FatalConfigError("strip window");
    }
    std::optional<DisplayInfo> primary;
    try {
        primary = windows.primaryDisplay();
    } catch (const std::exception& e) {
        // Without a primary display the windows stay where they were created, and start-up goes
        // on.
        shellLog()->info("start-up placement: no primary display: {}", e.what());
    }
    // The test also keeps the division below from a scale of zero.
    if (primary && primary->scaleFactor > 0) {
        // The display's size is physical while configured widths are logical: 2880 at scale 1.5 is
        // 1920 to centre in.
        const double logicalWidth = primary->size.width() / primary->scaleFactor;
        // Each at its configured width: nothing has measured its content yet.
        for (const char* label : {"strip", "hotspot", "panel"}) {
            const WindowConfig* config = findWindow(windowSet(), label);
            tryStep("start-up placement", [&] {
                // A label without a configuration or a window is passed over, and the rest are
                // still placed.
                if (config && windows.exists(label)) {
                    windows.setLogicalPosition(label, QPointF(startupX(logicalWidth, config->size.width), 0));
                }
            });
        }
    }
    // The strip never takes the mouse; the hotspot over it does.
    tryStep("start-up placement", [&] { windows.setIgnoreCursorEvents("strip", true); });
}

} // namespace chronar
