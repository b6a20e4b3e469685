// The update window: hidden until the check at its start finds a newer version, then a dialog
// offering it ("Odložit" / "Aktualizovat"), centred on the chosen display whenever its size changes.
// Closing it (also by Escape, but not while installing) hides the window and dismisses the update.
#pragma once

#include "ui/view_context.h"
#include "ui/widgets/dialog_frame.h"

#include <QWidget>

#include <functional>
#include <memory>

class QMouseEvent;

namespace chronar {

class DialogButton;
class ThemedLabel;
class UpdateOfferText;
class UpdateTracker;

class UpdateDialog : public DialogFrame {
    Q_OBJECT
public:
    static constexpr int kWidth = 440;

    // `drag` moves the window with the pointer (the header serves as its handle).
    UpdateDialog(UpdateTracker& tracker, std::function<void()> drag, DialogMode mode,
                 QWidget* parent = nullptr);

    DialogButton* postponeButton() const { return postpone_; }
    DialogButton* applyButton() const { return apply_; }
    ThemedLabel* errorLabel() const { return error_; }
    QWidget* offerLabel() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();

    UpdateTracker& tracker_;
    std::function<void()> drag_;
    QWidget* header_;
    UpdateOfferText* offer_;
    ThemedLabel* error_;
    DialogButton* postpone_;
    DialogButton* apply_;
};

struct UpdateSource;

std::unique_ptr<QWidget> makeUpdateView(ViewContext& context);
// The same on another source of updates (tests).
std::unique_ptr<QWidget> makeUpdateView(ViewContext& context, UpdateSource source);

} // namespace chronar
