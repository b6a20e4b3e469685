/*
 * Keeps one dialog at a time in a column layout, with an optional sub-view that takes its place
 * for a while. Opening discards the earlier content, asks the factory for a new dialog, sizes and
 * centres the window, and then runs the show command; closing drops both contents and runs the
 * hide command. The size last given to the window is kept in placedSize_, and layout requests from
 * the content are compared with it to decide whether the window has to be placed again. The window
 * operations are optional, and a failure in them leaves the open or closed state as it is.
 */
#include "ui/widgets/dialog_window_host.h"

#include "ui/widgets/card_window_shape.h"

#include "core/failure.h"
#include "page/page.h"
#include "ui/view_context.h"
#include "ui/widgets/theme_apply.h"

#include <QKeyEvent>
#include <QPointer>
#include <QVBoxLayout>

namespace chronar {

namespace {

// The explicit maximum is applied after the hints and the explicit minimum last. A hint of 300 x
// 100 with a minimum hint of 320 x 80 gives 320 x 100; a maximum width of 310 then cuts it to 310
// x 100.
QSize layoutSize(const QWidget* w) {
    return w->sizeHint()
        .expandedTo(w->minimumSizeHint())
        .boundedTo(w->maximumSize())
        .expandedTo(w->minimumSize());
}

// The host's own window: sized to the content in the chosen display's physical pixels and centred
// on that display, its close request handed to the host.
class ViewWindowDialogOps final : public DialogWindowOps {
public:
    explicit ViewWindowDialogOps(ViewWindow window) : window_(std::move(window)) {}
    void resizeToContent(QSize size) override {
        content_ = QSizeF(size);
        window_.sizeToContent(content_);
    }
    // Centring uses the size kept by the last resizeToContent(), so that call has to come first.
    void centreOnChosenDisplay() override { window_.centreOnChosenDisplay(content_); }
    void interceptCloseRequest(std::function<void()> handler) override {
        window_.onCloseRequested(&guard_, std::move(handler));
    }

private:
    ViewWindow window_;
    QSizeF content_;
    QObject guard_;
};

} // namespace

DialogWindowHost::DialogWindowHost(DialogHostConfig config, DialogFactory factory, EventBus* bus,
                                   CommandSurface* commands, DialogWindowOps* ops, QWidget* parent)
    : QWidget(parent), config_(std::move(config)), factory_(std::move(factory)), commands_(commands),
      ops_(ops) {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    setFocusPolicy(Qt::StrongFocus);
    // An event without a payload opens with a null Json, the same as open() called without an
    // argument.
    if (bus && !config_.openEvent.empty()) {
        openSubscription_ = bus->listen(
            config_.openEvent, [this](const Payload& payload) { open(payload ? payload->json() : Json()); });
    }
    if (ops_) {
        // The handler may outlive the host; the QPointer is null by then and the request does
        // nothing.
        QPointer<DialogWindowHost> self(this);
        ignoreFailure("dialog window", [&] {
            ops_->interceptCloseRequest([self] {
                if (self) {
                    self->closeView();
                }
            });
        });
    }
}

DialogWindowHost::DialogWindowHost(DialogHostConfig config, DialogFactory factory, ViewContext& context,
                                   QWidget* parent)
    : DialogWindowHost(std::move(config), std::move(factory), context.page.bus(), context.page.commands(),
                       nullptr, parent) {
    // The delegated constructor ran with null operations and so skipped the close request; it is
    // hooked up below, once ops_ points to the owned object.
    ownOps_ = std::make_unique<ViewWindowDialogOps>(context.window);
    ops_ = ownOps_.get();
    // The dialog's card fills the window.
    new CardWindowShape(this, context.window,
                        [](QSize size) { return roundedCardRegion(size, metrics::radius); });
    QPointer<DialogWindowHost> self(this);
    ignoreFailure("dialog window", [&] {
        ops_->interceptCloseRequest([self] {
            if (self) {
                self->closeView();
            }
        });
    });
}

DialogWindowHost::~DialogWindowHost() = default;

// Opening while already open replaces the dialog. The opening counts, and the window is shown,
// even when there is no factory or it returns null; the size hint is then 1 x 0.
void DialogWindowHost::open(const Json& payload) {
    dropSubView();
    // Edits of an earlier opening are discarded.
    discard(dialog_);
    ++openings_;
    open_ = true;
    if (factory_) {
        if (std::unique_ptr<QWidget> dialog = factory_(*this, payload)) {
            // The layout makes the dialog a child of the host, so Qt's parent ownership takes over
            // from the unique_ptr.
            dialog_ = dialog.release();
            column_->addWidget(dialog_);
            // Made apart from the window: it takes the window's theme now.
            adoptTheme(dialog_);
            dialog_->installEventFilter(this);
            dialog_->show();
        }
    }
    updateGeometry();
    // A focus the dialog has set inside itself is kept. Otherwise the host takes it, so that
    // Escape arrives at keyPressEvent().
    if (!focusWidget() || !isAncestorOf(focusWidget())) {
        setFocus(Qt::OtherFocusReason);
    }
    place(true);
    Q_EMIT opened();
}

// When the host is closed, the view passed in is destroyed on return. A second sub-view replaces
// the first, while the dialog is only hidden and keeps its state.
void DialogWindowHost::showSubView(std::unique_ptr<QWidget> view) {
    if (!open_ || !view) {
        return;
    }
    dropSubView();
    if (dialog_) {
        dialog_->hide();
    }
    subView_ = view.release();
    column_->addWidget(subView_);
    adoptTheme(subView_);
    subView_->installEventFilter(this);
    subView_->show();
    updateGeometry();
    place(true);
}

void DialogWindowHost::closeSubView() {
    if (!subView_) {
        return;
    }
    dropSubView();
    if (dialog_) {
        dialog_->show();
    }
    updateGeometry();
    place(true);
}

// The state is cleared before the hide command, onClosed and closed(), so their receivers see a
// closed host. There is no check for being open: each call runs all three.
void DialogWindowHost::closeView() {
    dropSubView();
    discard(dialog_);
    open_ = false;
    // An invalid size also stops a comparison still queued by eventFilter().
    placedSize_ = QSize();
    updateGeometry();
    invokeDetached(config_.hideCommand);
    if (config_.onClosed) {
        config_.onClosed();
    }
    Q_EMIT closed();
}

void DialogWindowHost::dropSubView() {
    discard(subView_);
}

// Takes the pointer by reference so that the member itself becomes null. The filter goes at once,
// so layout requests of content awaiting deletion no longer count.
void DialogWindowHost::discard(QWidget*& content) {
    if (!content) {
        return;
    }
    content->hide();
    content->removeEventFilter(this);
    // Later: the content may be the one asking to close, and it goes once it has returned.
    content->deleteLater();
    content = nullptr;
}

QWidget* DialogWindowHost::visibleContent() const {
    return subView_ ? subView_ : dialog_;
}

QSize DialogWindowHost::sizeHint() const {
    if (!open_) {
        // A closed view is one pixel wide.
        return QSize(1, 0);
    }
    const QWidget* content = visibleContent();
    return content ? layoutSize(content) : QSize(1, 0);
}

// With fill set, the dialog puts no lower limit on the window; otherwise the minimum equals the
// size hint.
QSize DialogWindowHost::minimumSizeHint() const {
    return open_ && !config_.fill ? sizeHint() : QSize(1, 0);
}

void DialogWindowHost::place(bool show) {
    if (!config_.fill && ops_) {
        const QSize size = sizeHint();
        // Recorded before the window is touched, so a layout request with the same size does not
        // place it again, even if the resize failed. With fill set it stays invalid, which turns
        // both layout checks off.
        placedSize_ = size;
        ignoreFailure("dialog window", [&] { ops_->resizeToContent(size); });
        ignoreFailure("dialog window", [&] { ops_->centreOnChosenDisplay(); });
    }
    if (show) {
        invokeDetached(config_.showCommand);
    }
}

void DialogWindowHost::invokeDetached(const std::string& command) {
    if (commands_ && !command.empty()) {
        invokeIgnoringFailure(commands_, command);
    }
}

bool DialogWindowHost::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::LayoutRequest && open_ && !config_.fill && placedSize_.isValid() &&
        sizeHint() != placedSize_) {
        // The content changed its size while open: size and centre again at once.
        place(false);
    }
    return handled;
}

bool DialogWindowHost::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::LayoutRequest && open_ && !config_.fill && placedSize_.isValid() &&
        (watched == dialog_ || watched == subView_)) {
        // Let the content settle its own layout first, then compare.
        QPointer<DialogWindowHost> self(this);
        // Queued, so it runs after the current event is delivered. The view may have been closed
        // or resized by then, hence the conditions are tested again. A request from the hidden
        // dialog changes nothing, as sizeHint() follows the sub-view.
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (self && self->open_ && self->placedSize_.isValid() &&
                    self->sizeHint() != self->placedSize_) {
                    self->place(false);
                }
            },
            Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

void DialogWindowHost::keyPressEvent(QKeyEvent* event) {
    // A refused Escape goes on to the base class like any other key.
    if (event->key() == Qt::Key_Escape && open_ && (!config_.escapeAllowed || config_.escapeAllowed())) {
        event->accept();
        closeView();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace chronar
