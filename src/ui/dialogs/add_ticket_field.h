// The ticket-number field of the add-request dialog: a paste that names a ticket number replaces the
// whole field by that number; any other paste, and typing, go in as usual. Every way to paste takes
// that path: the paste keys, X11's middle button (the selection) and the context menu's "Paste".
#pragma once

#include "ui/widgets/themed_field.h"

namespace chronar {

class TicketNumberField : public ThemedField {
    Q_OBJECT
public:
    explicit TicketNumberField(QWidget* parent = nullptr);

    // What a paste of `text` does here; false when it went in unchanged.
    bool pasteText(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

} // namespace chronar
