/*
 * Routes each paste gesture through pasteText(), which says whether it took the text. On false the
 * handler falls back to the field's ordinary paste, so text without a ticket number still goes in.
 * Painting works in two layers: the themed box first, then the base field on top.
 */
#include "ui/dialogs/add_ticket_field.h"

#include "ledger/ticket_link.h"
#include "ui/widgets/painting.h"
#include "ui/widgets/qt_text.h"
#include "ui/widgets/theme_apply.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

namespace chronar {

TicketNumberField::TicketNumberField(QWidget* parent) : ThemedField(parent) {}

bool TicketNumberField::pasteText(const QString& text) {
    // The field is touched only after a number was found, so a failed call leaves its text as it
    // was for the fallback paste.
    const auto number = extractTicketNumber(text.toStdString());
    if (!number) {
        return false;
    }
    setText(qs(*number));
    return true;
}

void TicketNumberField::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Paste) && !isReadOnly()) {
        if (pasteText(QGuiApplication::clipboard()->text())) {
            event->accept();
            return;
        }
    }
    ThemedField::keyPressEvent(event);
}

void TicketNumberField::mouseReleaseEvent(QMouseEvent* event) {
    // X11's middle-button paste of the selection.
    if (event->button() == Qt::MiddleButton && !isReadOnly() &&
        QGuiApplication::clipboard()->supportsSelection()) {
        // On success the base handler is skipped, as it would insert the same selection once more.
        if (pasteText(QGuiApplication::clipboard()->text(QClipboard::Selection))) {
            event->accept();
            return;
        }
    }
    ThemedField::mouseReleaseEvent(event);
}

void TicketNumberField::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = createStandardContextMenu();
    const QList<QAction*> actions = menu->actions();
    for (QAction* action : actions) {
        if (action->objectName() == QStringLiteral("edit-paste")) {
            // Drops the built-in paste; otherwise both it and the handler below would run on one
            // click.
            action->disconnect();
            connect(action, &QAction::triggered, this, [this] {
                if (!pasteText(QGuiApplication::clipboard()->text())) {
                    paste();
                }
            });
        }
    }
    menu->exec(event->globalPos());
    // The caller owns the menu that createStandardContextMenu() returns, and exec() comes back
    // only after it has closed.
    delete menu;
}

void TicketNumberField::paintEvent(QPaintEvent* event) {
    const ThemeTokens& t = themeOf(this);
    {
        // The block ends this painter before the base class opens its own on the same widget.
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(isEnabled() ? 1.0 : 0.5);
        paintBox(p, QRectF(rect()), metrics::radiusSm, t.surfaceSolid, hasFocus() ? t.accent : t.border2);
    }
    ThemedField::paintEvent(event);
}

} // namespace chronar
