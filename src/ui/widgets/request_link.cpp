/*
 * Attaches two actions to a button: its clicked signal invokes the open command, while an event
 * filter catches the middle button and copies the link. Both read the ticket number when they run,
 * so setTno() affects the next use without rewiring. OpenRequestButton is an icon button that
 * creates such a helper for itself.
 */
#include "ui/widgets/request_link.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QMouseEvent>

namespace chronar {

namespace {

void writeSystemClipboard(const QString& text) {
    // The clipboard needs a QGuiApplication; under a plain QCoreApplication, or with none, nothing
    // is written.
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!gui) {
        return;
    }
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->setText(text);
    }
}

} // namespace

QString requestLinkText(const std::string& tno, const std::string& brixWebBase) {
    return QString::fromStdString(tno + ":\n\n" + brixWebBase + "/" + tno);
}

CopyRequestLink::CopyRequestLink(QAbstractButton* button, std::string tno, std::string brixWebBase,
                                 CommandSurface* commands, QObject* parent)
    : QObject(parent ? parent : button), button_(button), tno_(std::move(tno)),
      brixWebBase_(std::move(brixWebBase)), commands_(commands), writeClipboard_(writeSystemClipboard) {
    button_->installEventFilter(this);
    connect(button_, &QAbstractButton::clicked, this, &CopyRequestLink::openRequest);
}

void CopyRequestLink::copyLink() {
    const QString text = requestLinkText(tno_, brixWebBase_);
    // A clipboard that can't be reached is not the user's problem here.
    try {
        if (writeClipboard_) {
            writeClipboard_(text);
        }
    } catch (...) {
        // A writer that throws also suppresses copied(), so listeners do not announce a copy that
        // failed.
        return;
    }
    Q_EMIT copied(text);
}

void CopyRequestLink::openRequest() {
    if (commands_) {
        Json args = Json::object();
        args["tno"] = tno_;
        invokeIgnoringFailure(commands_, "open_request", std::move(args));
    }
}

bool CopyRequestLink::eventFilter(QObject* watched, QEvent* event) {
    if (watched == button_ &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease ||
         event->type() == QEvent::MouseButtonDblClick)) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::MiddleButton) {
            // Only the press copies. Qt reports the second press of a double click as
            // MouseButtonDblClick, so a quick double click copies once. A disabled button copies
            // nothing, though the event is still swallowed.
            if (event->type() == QEvent::MouseButtonPress && button_->isEnabled()) {
                copyLink();
            }
            // The middle button never opens anything.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

OpenRequestButton::OpenRequestButton(std::string tno, std::string brixWebBase, CommandSurface* commands,
                                     const QString& tooltip, QWidget* parent)
    : IconButton(QStringLiteral("external-link"), tooltip, parent) {
    setCompact();
    link_ = new CopyRequestLink(this, std::move(tno), std::move(brixWebBase), commands, this);
}

} // namespace chronar
