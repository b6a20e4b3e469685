/*
 * Provides the main window's header strip and the menu layer that drops from it. The two classes
 * do not refer to each other: the header calls a toggle callback and reports its right-hand group
 * as a rectangle, while the menu takes an anchor function and a set of actions, so their owner
 * joins them. The owner calls place to position the menu and setMenuOpen to mark the button.
 * Colours are looked up from the theme at painting, except for the person icon, which is rendered
 * in advance.
 */
#include "ui/main/main_header.h"

#include "ui/main/main_texts.h"
#include "ui/widgets/accent_mark.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/menu_parts.h"
#include "ui/widgets/qt_text.h"
#include "ui/widgets/theme_apply.h"
#include "ui/widgets/themed_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <utility>

namespace chronar {

// The parent must not be null: it is the context of the click connections below, and rightGroup
// maps into its coordinates.
MainHeader::MainHeader(ViewWindow window, std::function<void()> toggleMenu, QWidget* parent)
    : QWidget(parent), window_(std::move(window)) {
    setFixedHeight(metrics::headH);
    auto* row = new QHBoxLayout(this);
    // The bottom margin of 1 keeps the content off the border line that paintEvent draws.
    row->setContentsMargins(13, 0, 10, 1);
    row->setSpacing(10);
    row->addWidget(new AccentMark(this));
    auto* name =
        new ThemedLabel(qs(main_text::kProduct), TextStyle{.px = 12, .weight = 700, .letterSpacingEm = -0.01},
                        ColorRole::Text, this);
    row->addWidget(name);
    version_ = new ThemedLabel(QString(), textStyle::body(11), ColorRole::Text3, this);
    row->addWidget(version_);
    counts_ = new ThemedLabel(QString(), textStyle::body(11), ColorRole::Text3, this);
    row->addSpacing(4);
    row->addWidget(counts_);
    row->addStretch(1);
    // A widget of its own, so that rightGroup can report the name and both buttons as one
    // rectangle.
    right_ = new QWidget(this);
    auto* rightRow = new QHBoxLayout(right_);
    rightRow->setContentsMargins(0, 0, 0, 0);
    rightRow->setSpacing(2);
    person_ = new QLabel(right_);
    rightRow->addWidget(person_);
    rightRow->addSpacing(3);
    user_ = new ElidedLabel(QString(), textStyle::body(11), ColorRole::Text2, right_);
    // Caps the space a long name can take from the rest of the row.
    user_->setMaximumWidth(170);
    rightRow->addWidget(user_);
    rightRow->addSpacing(6);
    const FlatLook menuLook{.ink = ColorRole::Text2, .fontPx = 16, .weight = 400, .padV = 0, .padH = 0};
    menuButton_ = new FlatButton(qs(main_text::kMenu), menuLook, right_);
    menuButton_->setFixedSize(26, 22);
    menuButton_->setToolTipText(qs(main_text::kMenuTip));
    rightRow->addWidget(menuButton_);
    FlatLook hideLook = menuLook;
    hideLook.fontPx = 14;
    // Inside this constructor the local name covers QWidget::hide.
    auto* hide = new FlatButton(qs(main_text::kHide), hideLook, right_);
    hide->setFixedSize(26, 22);
    hide->setToolTipText(qs(main_text::kHideTip));
    rightRow->addWidget(hide);
    row->addWidget(right_);
    connect(menuButton_, &QAbstractButton::clicked, parent,
            [toggleMenu = std::move(toggleMenu)] { toggleMenu(); });
    connect(hide, &QAbstractButton::clicked, parent, [this] { window_.hide(); });
    // Starts without a name, which hides the label and the icon and also renders the icon for the
    // first time.
    setUser(std::string());
}

// An empty version clears the prefix as well, so no bare prefix is left standing.
void MainHeader::setVersion(const std::string& version) {
    version_->setText(version.empty() ? QString() : qs(main_text::kVersionPrefix) + qs(version));
}

void MainHeader::setCounts(int active, int paused) {
    counts_->setText(QString::number(active) + qs(main_text::kActiveCount) + QString::number(paused) +
                     qs(main_text::kPausedCount));
}

// Icon and name appear and disappear together. This changes the width of the right-hand group, and
// with it the anchor the menu can be placed by.
void MainHeader::setUser(const std::string& name) {
    user_->setText(qs(name));
    user_->setVisible(!name.empty());
    person_->setVisible(!name.empty());
    refreshIcon();
}

void MainHeader::setMenuOpen(bool open) {
    // Changes only the fill on a copy of the current look, so the size, ink and padding set in the
    // constructor stay.
    FlatLook look = menuButton_->look();
    look.fill = open ? std::optional<ColorRole>(ColorRole::Surface3) : std::nullopt;
    menuButton_->setLook(look);
}

// right_ is positioned relative to the header, so its corner is mapped one level up. The result is
// meaningful only once the layout has run.
QRect MainHeader::rightGroup() const {
    return QRect(mapTo(parentWidget(), right_->pos()), right_->size());
}

void MainHeader::paintEvent(QPaintEvent*) {
    const ThemeTokens& t = themeOf(this);
    QPainter p(this);
    p.fillRect(rect(), t.surface2);
    p.fillRect(QRect(0, height() - 1, width(), 1), t.border);
}

// Only the left button starts a drag; other buttons do nothing here.
void MainHeader::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        window_.startDragging();
    }
}

bool MainHeader::event(QEvent* event) {
    // The icon's colour is fixed in its pixmap, so a theme change needs a new one. The event still
    // goes on to the base class.
    if (event->type() == themeChangedEventType()) {
        refreshIcon();
    }
    return QWidget::event(event);
}

void MainHeader::refreshIcon() {
    // Rendered for the current device pixel ratio.
    person_->setPixmap(iconPixmap(QStringLiteral("person"), 11, themeOf(this).text2, devicePixelRatioF()));
}

// ---------------------------------------------------------------------------------------------

MainMenu::MainMenu(MainMenuActions actions, std::function<QRect()> anchor, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)), anchor_(std::move(anchor)) {
    // The box is larger than what is seen: its margins leave room for the shadow left, right and
    // below, but not above. place and paintEvent count with the same room, so the three must
    // change together.
    box_ = new QWidget(this);
    auto* column = new QVBoxLayout(box_);
    column->setContentsMargins(5 + kFloatingShadowRoom, 5, 5 + kFloatingShadowRoom, 5 + kFloatingShadowRoom);
    column->setSpacing(0);
    // Builds one entry and appends it, so the order of the calls below is the order in the menu. A
    // null tip leaves out the tooltip.
    const auto entry = [&](const char* icon, const char* text, const char* tip, bool danger,
                           const std::function<void()>& action) {
        auto* button = new MenuEntry(QString::fromUtf8(icon), qs(text), danger, box_);
        if (tip) {
            button->setToolTipText(qs(tip));
            button->setAccessibleName(qs(text));
        }
        // The action is copied into the connection, so it does not depend on the reference passed
        // to this helper.
        connect(button, &QAbstractButton::clicked, parent, [this, action] {
            // Every entry first closes the menu.
            hide();
            // hide has already run hideEvent, so the owner has heard `closed` before the action
            // starts.
            action();
        });
        column->addWidget(button);
    };
    entry("refresh", main_text::kRefreshNames, main_text::kRefreshNamesTip, false, actions_.refreshNames);
    entry("gear", main_text::kSettings, main_text::kSettingsTip, false, actions_.settings);
    column->addWidget(new MenuSeparator(box_));
    entry("link", main_text::kRegisterScheme, main_text::kRegisterSchemeTip, false, actions_.registerScheme);
    entry("document", main_text::kOpenLog, main_text::kOpenLogTip, false, actions_.openLog);
    column->addWidget(new MenuSeparator(box_));
    entry("sign-out", main_text::kSignOut, nullptr, false, actions_.signOut);
    column->addWidget(new MenuSeparator(box_));
    entry("power", main_text::kQuit, nullptr, true, actions_.quit);
    hide();
}

// Must run before the menu is shown and again after the parent or the anchor changes, as nothing
// here follows a resize. The anchor is asked for each time.
void MainMenu::place() {
    setGeometry(parentWidget()->rect());
    const QRect anchor = anchor_();
    // The box that is seen is at least 184 wide; the shadow room comes on top of that.
    const QSize size = box_->sizeHint().expandedTo(QSize(184 + 2 * kFloatingShadowRoom, 0));
    // QRect::right is one less than the true edge, hence the + 1. For an anchor at 700 with width
    // 190 the visible box ends at 890, level with the anchor, while its shadow room reaches
    // beyond. The top lies 6 below the anchor.
    box_->setGeometry(anchor.right() + 1 + kFloatingShadowRoom - size.width(), anchor.bottom() + 1 + 6,
                      size.width(), size.height());
}

void MainMenu::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Takes the shadow room off again, so the frame is drawn around the entries and the shadow has
    // space outside it.
    const QRect box =
        box_->geometry().adjusted(kFloatingShadowRoom, 0, -kFloatingShadowRoom, -kFloatingShadowRoom);
    paintFloatingBox(p, box, themeOf(this));
}

void MainMenu::mousePressEvent(QMouseEvent* event) {
    event->accept();
    // Through hideEvent this calls `closed` first, so `dismissed` always comes second. Neither is
    // tested before the call, so both must be set.
    hide();
    actions_.dismissed();
}

// However the menu closes (an entry, a click beside it, the "⋮" button), the header's button and the
// notice it covered come back. A window hidden with the menu open keeps it open.
void MainMenu::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // isHidden is true only after an explicit hide. When just the window is hidden, this event
    // arrives as well, but the flag stays false and `closed` is not called.
    if (isHidden()) {
        actions_.closed();
    }
}

} // namespace chronar
