// One window of the window set: a frameless, translucent top-level widget made from its
// configuration, hosting its page's view.
#pragma once

#include "shell/window_config.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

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
    // A view to make later: when the window is first shown, or at makePendingView(), whichever
    // comes first. Nothing when the window hosts a view already.
    void hostLater(std::function<std::unique_ptr<QWidget>()> make);
    void makePendingView();
    void setVisible(bool visible) override;
    // What a hidden window keeps of its picture.
    static constexpr QSize kHiddenPicture{1, 1};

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
    std::function<std::unique_ptr<QWidget>()> pendingView_;
    // "Off" on a visible window waits for the end of the current run of work: "off, then on" is how
    // callers bring an overlay to the front, and that is a raise, not two flag changes.
    QTimer pendingTopmostOff_;
    QPointer<QObject> closeContext_;
    std::function<void()> closeHandler_;
};

} // namespace chronar
