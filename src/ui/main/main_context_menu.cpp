/*
 * Shows a small removal menu on a layer that covers the parent widget. open stores the ticket, its
 * held time and the pointer position, and place sizes the box from them. A click on the entry
 * removes the ticket at once when no time is held; otherwise ask swaps the entry for a question
 * with two buttons. Both ways end in removeTicket, which calls the callback given at construction.
 */
#include "ui/main/main_context_menu.h"

#include "ledger/format.h"
#include "ui/main/main_content.h"
#include "ui/main/main_texts.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/menu_parts.h"
#include "ui/widgets/qt_text.h"
#include "ui/widgets/theme_apply.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <utility>

namespace chronar {

// The entry and the question share one column, and open and ask keep just one of them visible. The
// widgets belong to their Qt parents, so nothing is deleted by hand.
MainContextMenu::MainContextMenu(std::function<void(const std::string& tno)> remove, QWidget* parent)
    : QWidget(parent), remove_(std::move(remove)) {
    box_ = new QWidget(this);
    auto* column = new QVBoxLayout(box_);
    column->setContentsMargins(5, 5, 5, 5);
    column->setSpacing(0);
    removeEntry_ = new MenuEntry(QStringLiteral("bin"), qs(main_text::kRemove), true, box_);
    column->addWidget(removeEntry_);
    confirm_ = new QWidget(box_);
    auto* confirmColumn = new QVBoxLayout(confirm_);
    confirmColumn->setContentsMargins(6, 6, 6, 6);
    confirmColumn->setSpacing(9);
    question_ = new QLabel(confirm_);
    question_->setWordWrap(true);
    question_->setTextFormat(Qt::RichText);
    question_->setFont(bodyFont(11));
    confirmColumn->addWidget(question_);
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(6);
    const FlatLook cancelLook{.border = ColorRole::Border2,
                              .ink = ColorRole::Text2,
                              .fontPx = 11,
                              .weight = 600,
                              .padV = 7,
                              .padH = 10};
    auto* cancel = new FlatButton(qs(main_text::kRemoveCancel), cancelLook, confirm_);
    // Starts from the cancel look, so both buttons keep the same font size and padding.
    FlatLook removeLook = cancelLook;
    removeLook.border.reset();
    removeLook.fill = ColorRole::Danger;
    removeLook.fixedInk = fixed::white();
    removeLook.weight = 700;
    auto* confirmRemove = new FlatButton(qs(main_text::kRemoveConfirm), removeLook, confirm_);
    cancel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    confirmRemove->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    buttons->addWidget(cancel, 1);
    buttons->addWidget(confirmRemove, 1);
    confirmColumn->addLayout(buttons);
    column->addWidget(confirm_);
    connect(removeEntry_, &QAbstractButton::clicked, this, [this] {
        // Decided by the time passed to open, not by a value read again at the click.
        if (held_ > 0) {
            ask();
        } else {
            removeTicket();
        }
    });
    connect(cancel, &QAbstractButton::clicked, this, [this] { hide(); });
    connect(confirmRemove, &QAbstractButton::clicked, this, [this] { removeTicket(); });
    // A child that is not hidden explicitly would appear together with its parent.
    hide();
}

void MainContextMenu::open(const std::string& tno, double held, QPoint at) {
    tno_ = tno;
    held_ = held;
    at_ = at;
    // An earlier use may have ended on the question. The switch comes before place, because a
    // layout leaves hidden widgets out of its size.
    removeEntry_->show();
    confirm_->hide();
    // Taken anew at each opening, since the parent may have been resized. The layer starts at the
    // parent's origin, so both share the same coordinates.
    setGeometry(parentWidget()->rect());
    place();
    show();
    raise();
}

void MainContextMenu::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintFloatingBox(p, box_->geometry(), themeOf(this));
}

// A press on the box's bare margin arrives here too, since a plain QWidget passes on presses it
// does not handle. Accepting it keeps it from the parent below.
void MainContextMenu::mousePressEvent(QMouseEvent* event) {
    event->accept();
    hide();
}

void MainContextMenu::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
    hide();
}

// Uses the stored pointer position, so ask can run it again when the content changes size.
void MainContextMenu::place() {
    const QWidget* view = parentWidget();
    const MenuSpot spot = contextMenuSpot(at_.x(), at_.y(), view->width(), view->height());
    const QSize size = box_->sizeHint().expandedTo(QSize(kContextMenuWidth, 0));
    // The question wraps, so its height depends on the width finally given; the size hint alone
    // may assume another width.
    box_->setGeometry(spot.left, spot.top, size.width(),
                      box_->layout()->hasHeightForWidth() ? box_->layout()->totalHeightForWidth(size.width())
                                                          : size.height());
}

void MainContextMenu::ask() {
    const ThemeTokens& t = themeOf(this);
    question_->setStyleSheet(QString());
    // All values go into one arg call, so a percent sign inside an inserted text is not taken for
    // a placeholder. The wording is escaped because the label reads its text as HTML.
    question_->setText(QStringLiteral("<span style=\"color:%1; line-height:145%\">%2<b style=\"color:%3; "
                                      "font-family:monospace\">%4</b>%5</span>")
                           .arg(t.text2.name(), qs(main_text::kRemoveQuestion).toHtmlEscaped(),
                                t.danger.name(), qs(formatClock(held_)),
                                qs(main_text::kRemoveQuestionEnd).toHtmlEscaped()));
    // The same sentence without markup, for assistive tools.
    question_->setAccessibleName(qs(main_text::kRemoveQuestion) + qs(formatClock(held_)) +
                                 qs(main_text::kRemoveQuestionEnd));
    removeEntry_->hide();
    confirm_->show();
    place();
    // The layer itself paints the frame behind the box, so it must be repainted for the new size.
    update();
}

void MainContextMenu::removeTicket() {
    // Closed first, so the menu is already gone while the callback runs.
    hide();
    remove_(tno_);
}

} // namespace chronar
