// The view of a window that shows one dialog (send, finish, add, update): it stays closed until it
// is opened (by its event, or by open()), then makes a fresh dialog, sizes its window to the
// dialog, centres it on the chosen display and asks the shell to show it; closing (the dialog's
// close, Escape, the window's close request, the dialog finishing) hides it again.
#pragma once

#include "shell/command_surface.h"
#include "shell/event_bus.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class QVBoxLayout;

namespace chronar {

struct ViewContext;

// The window operations the host needs; in the program they are the view's own window (see the
// ViewContext constructor). Failures are the implementation's to swallow: the host's state changes
// regardless.
class DialogWindowOps {
public:
    virtual ~DialogWindowOps() = default;
    // Sizes the window to the content, given in logical pixels.
    virtual void resizeToContent(QSize size) = 0;
    // Centres the window on the chosen display (the preferred one of the settings, else the primary).
    virtual void centreOnChosenDisplay() = 0;
    // The window's own close request (title-bar close) is handed to `handler` instead of closing it.
    virtual void interceptCloseRequest(std::function<void()> handler) = 0;
};

struct DialogHostConfig {
    std::string openEvent;   // "open-send"; empty: opened only by open()
    std::string showCommand; // "show_send"
    std::string hideCommand; // "hide_send"
    // The dialog fills the window: no sizing and no centring (the add window).
    bool fill = false;
    // Whether Escape may close now (the update window refuses while it installs).
    std::function<bool()> escapeAllowed;
    // Called on every close, after the view became closed (cancel a sign-in, dismiss an update).
    std::function<void()> onClosed;
};

class DialogWindowHost : public QWidget {
    Q_OBJECT
public:
    // Makes the dialog of one opening from the event's payload (null when opened by open()).
    using DialogFactory =
        std::function<std::unique_ptr<QWidget>(DialogWindowHost& host, const Json& payload)>;

    // `bus` and `commands` are null outside the native shell; `ops` may be null (no window yet).
    DialogWindowHost(DialogHostConfig config, DialogFactory factory, EventBus* bus, CommandSurface* commands,
                     DialogWindowOps* ops, QWidget* parent = nullptr);
    // In the program: the host of the context's own window, sized and centred through the
    // placement operations (physical pixels of the chosen display).
    DialogWindowHost(DialogHostConfig config, DialogFactory factory, ViewContext& context,
                     QWidget* parent = nullptr);
    ~DialogWindowHost() override;

    bool isOpen() const { return open_; }
    // How many times the view was opened; each opening has a dialog of its own.
    int openings() const { return openings_; }
    QWidget* dialog() const { return dialog_; }
    QWidget* subView() const { return subView_; }

    // Opens with a fresh dialog (the opening event does this).
    void open(const Json& payload = nullptr);
    // Shows `view` in place of the dialog, which stays as it is, hidden (the day calendar).
    void showSubView(std::unique_ptr<QWidget> view);
    // Back to the dialog, unchanged.
    void closeSubView();
    // Drops the sub-view, becomes closed and hides the window. (Named apart from QWidget::close,
    // which would hide this widget instead.)
    void closeView();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void opened();
    void closed();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void place(bool show);
    void invokeDetached(const std::string& command);
    void dropSubView();
    // Hides and releases a dialog or sub-view, and clears the pointer.
    void discard(QWidget*& content);
    QWidget* visibleContent() const;

    DialogHostConfig config_;
    DialogFactory factory_;
    CommandSurface* commands_;
    DialogWindowOps* ops_;
    std::unique_ptr<DialogWindowOps> ownOps_;
    EventBus::Subscription openSubscription_;
    QVBoxLayout* column_;
    QWidget* dialog_ = nullptr;
    QWidget* subView_ = nullptr;
    bool open_ = false;
    int openings_ = 0;
    QSize placedSize_;
};

} // namespace chronar
