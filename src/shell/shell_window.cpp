#include "shell/shell_window.h"

#include <QBackingStore>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <utility>

namespace chronar {

// --- ShellWindow -------------------------------------------------------------------------------

ShellWindow::ShellWindow(const WindowConfig& config) : config_(config) {
    Qt::WindowFlags flags =
        (config.skipTaskbar ? Qt::Tool : Qt::Window) | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint;
    if (config.alwaysOnTop) {
        flags |= Qt::WindowStaysOnTopHint;
    }
    setWindowFlags(flags);
    setAttribute(Qt::WA_TranslucentBackground);
    if (!config.focused) {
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
    setSizeLogical({config.size.width, config.size.height});
    if (config.centred) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect frame(QPoint(), size());
            frame.moveCenter(screen->geometry().center());
            move(frame.topLeft());
        }
    } else if (config.positioned) {
        move(0, 0);
    }

    pendingTopmostOff_.setSingleShot(true);
    pendingTopmostOff_.setInterval(0);
    connect(&pendingTopmostOff_, &QTimer::timeout, this,
            [this] { setFlagInPlace(Qt::WindowStaysOnTopHint, false); });
}

void ShellWindow::host(std::unique_ptr<QWidget> view) {
    if (!view) {
        return;
    }
    if (view_) {
        layout_->removeWidget(view_);
        delete view_;
    }
    view_ = view.release();
    layout_->addWidget(view_);
    view_->show();
}

void ShellWindow::hostLater(std::function<std::unique_ptr<QWidget>()> make) {
    if (!view_) {
        pendingView_ = std::move(make);
    }
}

void ShellWindow::makePendingView() {
    if (auto make = std::exchange(pendingView_, nullptr)) {
        host(make());
    }
}

void ShellWindow::setVisible(bool visible) {
    // Shown before its view was made: the view comes first, so the window never shows empty.
    if (visible) {
        makePendingView();
    }
    QWidget::setVisible(visible);
    if (!visible) {
        // A hidden window keeps no picture of itself (the whole window's pixels, several MB for the
        // main window or the full-screen frame): it is painted again in full when it shows. One
        // pixel, not QSize(): the invalid size reaches the X backing store as 65535 x 65535.
        if (QBackingStore* store = backingStore(); store && store->size() != kHiddenPicture) {
            store->resize(kHiddenPicture);
        }
    }
}

void ShellWindow::setFlagInPlace(Qt::WindowType flag, bool on) {
    Qt::WindowFlags flags = windowFlags();
    if (flags.testFlag(flag) == on) {
        return;
    }
    flags.setFlag(flag, on);
    // Tell the native window directly and keep the widget's record in step with it; going through
    // setWindowFlags would hide the window.
    overrideWindowFlags(flags);
    if (QWindow* native = windowHandle()) {
        native->setFlags(flags);
    }
}

void ShellWindow::setAlwaysOnTop(bool on) {
    if (!on) {
        if (isVisible()) {
            pendingTopmostOff_.start();
        } else {
            setFlagInPlace(Qt::WindowStaysOnTopHint, false);
        }
        return;
    }
    pendingTopmostOff_.stop();
    setFlagInPlace(Qt::WindowStaysOnTopHint, true);
    if (isVisible()) {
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
    closeContext_ = context;
    closeHandler_ = std::move(handler);
}

void ShellWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    Q_EMIT moved();
}

void ShellWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Q_EMIT resized();
}

void ShellWindow::closeEvent(QCloseEvent* event) {
    if (closeContext_ && closeHandler_) {
        event->ignore();
        // The handler may hide or even close the window; let the close event finish first.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (closeContext_ && closeHandler_) {
                    closeHandler_();
                }
            },
            Qt::QueuedConnection);
        return;
    }
    // A window the user closes is only hidden: the next time it is asked for, it opens again.
    event->ignore();
    hide();
}

} // namespace chronar
