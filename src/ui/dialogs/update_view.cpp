/*
 * Builds the update window in two layers: a host widget that owns the tracker and opens or closes
 * the view, and the dialog shown inside it. The tracker's state drives both: its changed signal
 * makes the host open once a version is known, and makes an existing dialog redraw its offer,
 * buttons and error. Clicks go the other way, as calls to the tracker or as a close request that
 * passes through the host. The tracker is started last, after its listeners are connected.
 */
#include "ui/dialogs/update_view.h"

#include "ui/dialogs/update_texts.h"
#include "ui/dialogs/update_tracker.h"
#include "ui/widgets/accent_mark.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/dialog_parts.h"
#include "ui/widgets/dialog_window_host.h"
#include "ui/widgets/painting.h"
#include "ui/widgets/qt_text.h"
#include "ui/widgets/theme_apply.h"
#include "ui/widgets/themed_label.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace chronar {

// "Je dostupná verze v2.3.0. Chceš ji nainstalovat a restartovat aplikaci?", wrapped, with the
// version in the monospaced bold accent style; redrawn in the colours of a new theme.
class UpdateOfferText : public ThemedLabel {
public:
    explicit UpdateOfferText(QWidget* parent)
        : ThemedLabel(QString(), textStyle::body(13), ColorRole::Text, parent) {
        setWordWrap(true);
        setTextFormat(Qt::RichText);
    }
    // Draws even when the version is the same; render() is what skips the unchanged text.
    void setVersion(const QString& version) {
        version_ = version;
        render();
    }

protected:
    // The base class handles the event first. The accent colour is written into the HTML itself,
    // so it can't follow a theme by itself: the text is built again on a theme change, and on a
    // new parent, since themeOf(this) is asked for this widget where it now stands.
    bool event(QEvent* event) override {
        const bool handled = ThemedLabel::event(event);
        if (event->type() == themeChangedEventType() || event->type() == QEvent::ParentChange) {
            render();
        }
        return handled;
    }

private:
    void render() {
        const QString plain = qs(update_text::kDialogBefore) + QLatin1Char(' ') +
                              qs(update_text::kVersionPrefix) + version_ + qs(update_text::kDialogAfter);
        // Each piece of text is escaped before it joins the markup, so a "<" in a version shows as
        // a character. The three values go through one arg() call, which fills the places in a
        // single pass; chained calls would also replace a "%2" contained in an earlier value.
        const QString html =
            qs(update_text::kDialogBefore).toHtmlEscaped() +
            QStringLiteral(" <span style=\"font-family:'%1'; font-weight:700; color:%2\">%3</span>")
                .arg(monoFont(13, 700).family(), themeOf(this).accent.name(),
                     (qs(update_text::kVersionPrefix) + version_).toHtmlEscaped()) +
            qs(update_text::kDialogAfter).toHtmlEscaped();
        if (text() != html) {
            setText(html);
        }
        // Assistive tools get the sentence without the markup.
        setAccessibleName(plain);
    }

    QString version_;
};

UpdateDialog::UpdateDialog(UpdateTracker& tracker, std::function<void()> drag, DialogMode mode,
                           QWidget* parent)
    : DialogFrame(mode, kWidth, parent), tracker_(tracker), drag_(std::move(drag)) {
    setAccessibleName(qs(update_text::kDialogTitle));
    QVBoxLayout* box = boxLayout();
    auto* header = new DialogHeader(this->box());
    header->row()->addWidget(new AccentMark(header), 0, Qt::AlignVCenter);
    header->row()->addWidget(
        new ThemedLabel(qs(update_text::kDialogTitle), textStyle::body(14, 700), ColorRole::Text, header), 1);
    connect(header, &DialogHeader::closeRequested, this, [this] { requestClose(); });
    // The header's mouse presses go through eventFilter() below, which turns them into window
    // dragging.
    header->installEventFilter(this);
    header_ = header;
    box->addWidget(header);

    auto* body = new QWidget(this->box());
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(15, 15, 15, 15);
    column->setSpacing(10);
    offer_ = new UpdateOfferText(body);
    column->addWidget(offer_);
    error_ = new ThemedLabel(QString(), textStyle::body(12), ColorRole::Danger, body);
    error_->setWordWrap(true);
    // Starts hidden, so that it takes no room in the column until refresh() has an error to show.
    error_->hide();
    column->addWidget(error_);
    box->addWidget(body);

    auto* footer = new DialogBand(this->box());
    footer->setBottomRounded(true);
    auto* buttons = new QHBoxLayout(footer);
    buttons->setContentsMargins(15, 12, 15, 12);
    buttons->setSpacing(8);
    buttons->addStretch(1);
    postpone_ = new DialogButton(DialogButton::Kind::Secondary, qs(update_text::kPostpone), footer);
    connect(postpone_, &QAbstractButton::clicked, this, [this] { requestClose(); });
    buttons->addWidget(postpone_);
    apply_ = new DialogButton(DialogButton::Kind::Primary, qs(update_text::kApply), footer);
    // The click only tells the tracker. The dialog stays open, and its buttons change in refresh()
    // when the tracker reports a change.
    connect(apply_, &QAbstractButton::clicked, this, [this] { tracker_.apply(); });
    buttons->addWidget(apply_);
    box->addWidget(footer);

    connect(&tracker_, &UpdateTracker::changed, this, &UpdateDialog::refresh);
    // The signal brings only later changes, so the state the tracker already has is drawn here by
    // hand. All the widgets refresh() touches must exist by now.
    refresh();
}

// Copies the whole tracker state into the widgets on every change, so no earlier state has to be
// remembered. While busy, both buttons are disabled and the apply button carries the progress
// text; when busy ends, for instance with an error, they come back and the apply can be tried
// again.
void UpdateDialog::refresh() {
    const UpdateTrackerValue& value = tracker_.value();
    offer_->setVersion(value.version ? qs(*value.version) : QString());
    apply_->setText(qs(value.busy ? update_text::kApplying : update_text::kApply));
    apply_->setEnabled(!value.busy);
    postpone_->setEnabled(!value.busy);
    if (value.error) {
        error_->setText(qs(update_text::kFailedPrefix) + qs(*value.error));
    }
    // With no error the old text stays in the label, but hidden.
    error_->setVisible(value.error.has_value());
}

QWidget* UpdateDialog::offerLabel() const {
    return offer_;
}

bool UpdateDialog::eventFilter(QObject* watched, QEvent* event) {
    // Only a left press with a drag callback is consumed. Other events, and all presses when no
    // callback was given, take the base class's way.
    if (watched == header_ && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && drag_) {
        drag_();
        return true;
    }
    return DialogFrame::eventFilter(watched, event);
}

std::unique_ptr<QWidget> makeUpdateView(ViewContext& context) {
    return makeUpdateView(context, updateSourceOf(context));
}

std::unique_ptr<QWidget> makeUpdateView(ViewContext& context, UpdateSource source) {
    ViewWindow window = context.window;
    // No check period: the window checks once, at its start.
    auto tracker = std::make_unique<UpdateTracker>(std::move(source), nullptr, std::nullopt);
    // The callbacks below keep this plain pointer; it stays valid because the tracker becomes a
    // child of the host, which holds those callbacks.
    UpdateTracker* raw = tracker.get();

    DialogHostConfig config;
    config.showCommand = "show_update";
    config.hideCommand = "hide_update";
    config.escapeAllowed = [raw] { return !raw->value().busy; };
    config.onClosed = [raw] { raw->dismiss(); };
    // Makes a dialog for the host on request, each one on the same tracker. The window handle is
    // captured by value, so nothing here refers to the context after this function returns.
    auto factory = [raw, window](DialogWindowHost& host, const Json&) mutable -> std::unique_ptr<QWidget> {
        // The close callback may be called when the host is already gone; the QPointer is null
        // then and the call does nothing.
        QPointer<DialogWindowHost> guard(&host);
        auto dialog = std::make_unique<UpdateDialog>(
            *raw, [window]() mutable { window.startDragging(); }, DialogMode::Bare, &host);
        dialog->setOnClose([guard] {
            if (guard) {
                guard->closeView();
            }
        });
        return dialog;
    };
    auto host = std::make_unique<DialogWindowHost>(std::move(config), std::move(factory), context);
    host->setAccessibleName(QStringLiteral("update"));
    tracker->setParent(host.get());
    DialogWindowHost* hostPtr = host.get();
    QObject::connect(raw, &UpdateTracker::changed, hostPtr, [raw, hostPtr] {
        // Found: the window shows itself; dismissed: it is closed already.
        if (raw->value().version && !hostPtr->isOpen()) {
            hostPtr->open();
        }
    });
    // The host is already the parent, so release() leaves it as the only owner; otherwise the
    // unique_ptr would delete the tracker on return. Starting after the connect means that even an
    // immediate result is heard.
    tracker.release()->start();
    return host;
}

} // namespace chronar
