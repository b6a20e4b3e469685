/*
 * Applies the theme's field palette on construction and again from event(), before QLineEdit
 * itself handles a theme change, a new parent or a polish.
 */
#include "ui/widgets/themed_field.h"

#include "ui/widgets/theme_apply.h"

#include <QEvent>

namespace chronar {

ThemedField::ThemedField(QWidget* parent) : QLineEdit(parent) {
    setFrame(false);
    applyFieldPalette(this);
}

bool ThemedField::event(QEvent* event) {
    if (event->type() == themeChangedEventType() || event->type() == QEvent::ParentChange ||
        event->type() == QEvent::Polish) {
        applyFieldPalette(this);
    }
    return QLineEdit::event(event);
}

} // namespace chronar
