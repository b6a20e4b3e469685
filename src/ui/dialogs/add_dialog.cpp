#include "ui/dialogs/add_dialog.h"

#include "core/text.h"
#include "ledger/format.h"
#include "ledger/ticket_link.h"
#include "page/page.h"
#include "server/errors.h"
#include "server/server_services.h"
#include "server/sign_in_status.h"
#include "ui/widgets/attention_card.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/dialog_parts.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/painting.h"
#include "ui/widgets/qt_text.h"
#include "ui/widgets/request_link.h"
#include "ui/widgets/split_button.h"
#include "ui/widgets/theme_apply.h"
#include "ui/widgets/themed_label.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace chronar {

namespace {

// A label that cuts its text with an ellipsis instead of growing.
// An elided label that asks for no width of its own: the row gives it what is left.
class ItemLabel : public ElidedLabel {
public:
    using ElidedLabel::ElidedLabel;
    QSize sizeHint() const override { return {0, ElidedLabel::sizeHint().height()}; }
};

// A line of the border colour (or accentDim) that fills the rest of a row.
class Rule : public QWidget {
public:
    explicit Rule(QWidget* parent) : QWidget(parent) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    void setRole(ColorRole role) {
        if (role != role_) {
            role_ = role;
            update();
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), themeOf(this).color(role_));
    }

private:
    ColorRole role_ = ColorRole::Border;
};

// A round dot of a fixed size in a token's colour or a colour of its own.
class Dot : public QWidget {
public:
    Dot(int size, QWidget* parent) : QWidget(parent) { setFixedSize(size, size); }
    void setColor(const QColor& color) {
        fixed_ = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(fixed_.isValid() ? fixed_ : themeOf(this).accent);
        p.drawEllipse(QRectF(rect()));
    }

private:
    QColor fixed_;
};

// An icon of the kit in a token's colour or a colour of its own, with a tooltip that names it.
class IconMark : public QWidget {
public:
    IconMark(QString icon, int size, ColorRole role, QWidget* parent)
        : QWidget(parent), icon_(std::move(icon)), size_(size), role_(role) {
        setFixedSize(size, size);
    }
    void setFixedColor(const QColor& color) { fixed_ = color; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintIcon(p, QRectF(rect()), icon_, size_, fixed_.isValid() ? fixed_ : themeOf(this).color(role_));
    }

private:
    QString icon_;
    int size_;
    ColorRole role_;
    QColor fixed_;
};

// The count of a column: monospaced 9.5 px bold, text3, on a surface3 chip of radius 3.
class CountChip : public QWidget {
public:
    explicit CountChip(QWidget* parent) : QWidget(parent) {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setAccessibleName(QStringLiteral("0"));
    }
    void setCount(std::size_t count) {
        const QString text = QString::number(count);
        if (text == text_) {
            return;
        }
        text_ = text;
        setAccessibleName(text_);
        updateGeometry();
        update();
    }
    QString text() const { return text_; }
    QSize sizeHint() const override {
        const QFontMetricsF fm(monoFont(9.5, 700));
        return QSize(static_cast<int>(std::ceil(fm.horizontalAdvance(text_))) + 10,
                     static_cast<int>(std::ceil(fm.height())) + 2);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const ThemeTokens& t = themeOf(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(t.surface3);
        p.drawRoundedRect(QRectF(rect()), 3, 3);
        p.setFont(monoFont(9.5, 700));
        p.setPen(t.text3);
        p.drawText(rect(), Qt::AlignCenter, text_);
    }

private:
    QString text_ = QStringLiteral("0");
};

// The priority badge: a 6 px dot and the label in upper case, both in the priority's colour.
class Badge : public QWidget {
public:
    explicit Badge(QWidget* parent) : QWidget(parent) {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    void set(const PriorityBadge& badge) {
        if (badge == badge_) {
            return;
        }
        badge_ = badge;
        setAccessibleName(qs(badge_.label));
        updateGeometry();
        update();
    }
    QSize sizeHint() const override {
        const QFontMetricsF fm(font());
        return QSize(static_cast<int>(std::ceil(fm.horizontalAdvance(qs(badge_.label).toUpper()))) + 11,
                     static_cast<int>(std::ceil(fm.height())));
    }

protected:
    QFont font() const {
        QFont f = bodyFont(9, 700);
        setLetterSpacingEm(f, 0.04);
        f.setCapitalization(QFont::AllUppercase);
        return f;
    }
    void paintEvent(QPaintEvent*) override {
        const QColor color(qs(badge_.color));
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QRectF(0, (height() - 6) / 2.0, 6, 6));
        p.setPen(color);
        p.setFont(font());
        p.drawText(QRectF(11, 0, width() - 11, height()), Qt::AlignLeft | Qt::AlignVCenter, qs(badge_.label));
    }

private:
    PriorityBadge badge_;
};

// The colours of a line field: the theme's text on no background of its own.
void refreshFieldPalette(QLineEdit* field) {
    const ThemeTokens& t = themeOf(field);
    QPalette p = field->palette();
    p.setColor(QPalette::Text, t.text);
    p.setColor(QPalette::Disabled, QPalette::Text, t.text3);
    p.setColor(QPalette::PlaceholderText, t.text3);
    p.setColor(QPalette::Highlight, t.accentDim);
    p.setColor(QPalette::HighlightedText, t.text);
    p.setColor(QPalette::Base, QColor(0, 0, 0, 0));
    field->setPalette(p);
}

// The search field: the theme's colours, no frame.
class ThemedField : public QLineEdit {
public:
    explicit ThemedField(QWidget* parent) : QLineEdit(parent) {
        setFrame(false);
        refreshFieldPalette(this);
    }

protected:
    bool event(QEvent* event) override {
        if (event->type() == themeChangedEventType() || event->type() == QEvent::ParentChange ||
            event->type() == QEvent::Polish) {
            refreshFieldPalette(this);
        }
        return QLineEdit::event(event);
    }
};

// The tool row: surface2 behind it and a border line below.
class ToolRow : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        const ThemeTokens& t = themeOf(this);
        QPainter p(this);
        p.fillRect(rect(), t.surface2);
        p.fillRect(QRect(0, height() - 1, width(), 1), t.border);
    }
};

// The search box: magnifier, field and, while there is a search, the clear button.
class SearchBox : public ThemedBox {
public:
    explicit SearchBox(QWidget* parent)
        : ThemedBox(metrics::radiusSm, ColorRole::SurfaceSolid, ColorRole::Border2, parent) {}
};

// A scroll area without a frame or a background of its own, scrolling vertically only.
QScrollArea* makeList(QWidget* content, QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    scroll->setWidget(content);
    return scroll;
}

ThemedLabel* emptyLabel(QWidget* parent) {
    auto* label = new ThemedLabel(QString(), {11}, ColorRole::Text3, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setContentsMargins(10, 22, 10, 22);
    label->setWordWrap(true);
    return label;
}

QString openTip(const std::string& tno) {
    return qs(add_text::kOpenTip).replace(QStringLiteral("{tno}"), qs(tno));
}

} // namespace

// ---------------------------------------------------------------------------------------------

TicketNumberField::TicketNumberField(QWidget* parent) : QLineEdit(parent) {
    setFrame(false);
    refreshColours();
}

bool TicketNumberField::pasteText(const QString& text) {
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
    QLineEdit::keyPressEvent(event);
}

void TicketNumberField::mouseReleaseEvent(QMouseEvent* event) {
    // X11's middle-button paste of the selection.
    if (event->button() == Qt::MiddleButton && !isReadOnly() &&
        QGuiApplication::clipboard()->supportsSelection()) {
        if (pasteText(QGuiApplication::clipboard()->text(QClipboard::Selection))) {
            event->accept();
            return;
        }
    }
    QLineEdit::mouseReleaseEvent(event);
}

void TicketNumberField::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = createStandardContextMenu();
    const QList<QAction*> actions = menu->actions();
    for (QAction* action : actions) {
        if (action->objectName() == QStringLiteral("edit-paste")) {
            action->disconnect();
            connect(action, &QAction::triggered, this, [this] {
                if (!pasteText(QGuiApplication::clipboard()->text())) {
                    paste();
                }
            });
        }
    }
    menu->exec(event->globalPos());
    delete menu;
}

bool TicketNumberField::event(QEvent* event) {
    if (event->type() == themeChangedEventType() || event->type() == QEvent::ParentChange ||
        event->type() == QEvent::Polish) {
        refreshColours();
    }
    return QLineEdit::event(event);
}

void TicketNumberField::refreshColours() {
    refreshFieldPalette(this);
}

void TicketNumberField::paintEvent(QPaintEvent* event) {
    const ThemeTokens& t = themeOf(this);
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(isEnabled() ? 1.0 : 0.5);
        paintBox(p, QRectF(rect()), metrics::radiusSm, t.surfaceSolid, hasFocus() ? t.accent : t.border2);
    }
    QLineEdit::paintEvent(event);
}

// ---------------------------------------------------------------------------------------------

// One listed request: open button, resolved mark, display fields, badge or estimate with the ticket
// number, and its action.
class AddDialog::ItemRow : public ThemedBox {
public:
    ItemRow(const AddItem& item, bool helpdesk, AddDialog* dialog, QWidget* parent)
        : ThemedBox(metrics::radiusSm, ColorRole::Surface2, ColorRole::Border, parent), dialog_(dialog) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        auto* line = new QHBoxLayout(this);
        line->setContentsMargins(10, 7, 10, 7);
        line->setSpacing(10);

        Page& page = dialog_->env_.page;
        const std::string brixBase = dialog_->env_.server ? dialog_->env_.server->config().brixWebBase : "";
        open_ = new OpenRequestButton(item.tno, brixBase, page.commands(), openTip(item.tno), this);
        open_->setFixedSize(26, 26);
        open_->setIconPx(13);
        line->addWidget(open_);

        resolved_ = new IconMark(QStringLiteral("check"), 15, ColorRole::Text, this);
        resolved_->setFixedColor(QColor(qs(add_text::kResolvedColor)));
        resolved_->setToolTip(qs(add_text::kResolvedTip));
        resolved_->setAccessibleName(qs(add_text::kResolvedTip));
        line->addWidget(resolved_);

        fields_ = new QVBoxLayout();
        fields_->setContentsMargins(0, 0, 0, 0);
        fields_->setSpacing(1);
        line->addLayout(fields_, 1);

        auto* side = new QVBoxLayout();
        side->setContentsMargins(0, 0, 0, 0);
        side->setSpacing(2);
        if (helpdesk) {
            badge_ = new Badge(this);
            side->addWidget(badge_, 0, Qt::AlignRight);
        } else {
            est_ = new ThemedLabel(QString(), {13, 700, true}, ColorRole::Text2, this);
            side->addWidget(est_, 0, Qt::AlignRight);
        }
        tno_ = new ThemedLabel(QString(), {9.5, 400, true}, ColorRole::Text3, this);
        side->addWidget(tno_, 0, Qt::AlignRight);
        line->addLayout(side);

        pause_ = new IconButton(QStringLiteral("pause"), qs(add_text::kPauseTip), this);
        pause_->setFixedSize(45, 26);
        QObject::connect(pause_, &QAbstractButton::clicked, this,
                         [this] { dialog_->env_.page.ledger().pauseRow(item_.requestId); });
        line->addWidget(pause_);

        SplitButtonSpec resume;
        resume.mainIcon = QStringLiteral("play");
        resume.mainTooltip = qs(add_text::kResumeTip);
        resume.soloTooltip = qs(add_text::kResumeSoloTip);
        resume.height = 26;
        resume.mainWidth = 28;
        resume.soloWidth = 17;
        resume.fontPx = 11;
        resume_ = new SplitButton(
            resume, [this] { dialog_->env_.page.ledger().resumeRow(item_.requestId); },
            [this] { dialog_->env_.page.ledger().soloRow(item_.requestId); }, this);
        line->addWidget(resume_);

        SplitButtonSpec activate;
        activate.main = qs(add_text::kActivate);
        activate.mainTooltip = qs(add_text::kActivateTip);
        activate.soloTooltip = qs(add_text::kActivateSoloTip);
        activate.height = 26;
        activate.mainPadding = 11;
        activate.soloWidth = 17;
        activate.fontPx = 10.5;
        activate_ = new SplitButton(
            activate, [this] { dialog_->activate(item_, false); }, [this] { dialog_->activate(item_, true); },
            this);
        line->addWidget(activate_);
        set(item, true);
    }

    void set(const AddItem& item, bool first = false) {
        if (!first && item == item_) {
            return;
        }
        if (first || item.fields != item_.fields) {
            while (QLayoutItem* old = fields_->takeAt(0)) {
                delete old->widget();
                delete old;
            }
            for (std::size_t i = 0; i < item.fields.size(); ++i) {
                auto* label = i == 0 ? new ItemLabel(qs(item.fields[i]), {12, 600}, ColorRole::Text, this)
                                     : new ItemLabel(qs(item.fields[i]), {10.5}, ColorRole::Text2, this);
                label->setToolTip(qs(item.fields[i]));
                label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
                fields_->addWidget(label);
            }
            QStringList name;
            name << qs(item.tno);
            for (const auto& field : item.fields) {
                name << qs(field);
            }
            setAccessibleName(name.join(QStringLiteral(" · ")));
        }
        if (first || item.tno != item_.tno) {
            tno_->setText(qs(item.tno));
            open_->link()->setTno(item.tno);
            open_->setToolTipText(openTip(item.tno));
        }
        resolved_->setVisible(item.resolved);
        if (badge_ && item.badge) {
            badge_->set(*item.badge);
        }
        if (est_) {
            est_->setVisible(item.est.has_value());
            est_->setText(item.est ? qs(add_text::kEstimatePrefix) + qs(*item.est) : QString());
        }
        pause_->setVisible(item.action == ItemAction::Pause);
        resume_->setVisible(item.action == ItemAction::Resume);
        activate_->setVisible(item.action == ItemAction::Activate);
        item_ = item;
    }

    const AddItem& item() const { return item_; }
    SplitButton* activateButton() const { return activate_; }

private:
    AddDialog* dialog_;
    AddItem item_;
    OpenRequestButton* open_;
    IconMark* resolved_;
    QVBoxLayout* fields_;
    Badge* badge_ = nullptr;
    ThemedLabel* est_ = nullptr;
    ThemedLabel* tno_;
    IconButton* pause_;
    SplitButton* resume_;
    SplitButton* activate_;
};

// A day of the plan: the header row (dot for today, date, relative day, rule) and its items.
class AddDialog::Group : public QWidget {
public:
    Group(const PlanGroup& group, AddDialog* dialog, QWidget* parent) : QWidget(parent), dialog_(dialog) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(5);
        auto* header = new QHBoxLayout();
        header->setContentsMargins(0, 0, 0, 0);
        header->setSpacing(8);
        dot_ = new Dot(7, this);
        header->addWidget(dot_);
        date_ = new ThemedLabel(QString(), {11.5, 700}, ColorRole::Text, this);
        header->addWidget(date_);
        relative_ = new ThemedLabel(QString(), {10}, ColorRole::Text3, this);
        header->addWidget(relative_);
        rule_ = new Rule(this);
        header->addWidget(rule_, 1, Qt::AlignVCenter);
        column->addLayout(header);
        items_ = new QVBoxLayout();
        items_->setContentsMargins(0, 0, 0, 0);
        items_->setSpacing(5);
        column->addLayout(items_);
        set(group, true);
    }

    void set(const PlanGroup& group, bool first = false) {
        if (!first && group == group_) {
            return;
        }
        const bool emphasised = group.emphasis != DayEmphasis::None;
        dot_->setVisible(group.emphasis == DayEmphasis::Today);
        date_->setText(qs(group.dateLabel));
        date_->setColorRole(emphasised ? ColorRole::Accent : ColorRole::Text);
        relative_->setText(qs(group.relativeLabel));
        relative_->setTextStyle({10, group.emphasis == DayEmphasis::Today ? 700 : 400});
        relative_->setColorRole(group.emphasis == DayEmphasis::Today  ? ColorRole::Accent
                                : group.emphasis == DayEmphasis::Near ? ColorRole::Text2
                                                                      : ColorRole::Text3);
        rule_->setRole(emphasised ? ColorRole::AccentDim : ColorRole::Border);
        setAccessibleName(qs(group.dateLabel + " " + group.relativeLabel));
        dialog_->syncItems(items_, rows_, group.items, false);
        group_ = group;
    }

    ItemRow* row(const std::string& tno) const {
        auto it = rows_.find(tno);
        return it == rows_.end() ? nullptr : it->second;
    }

private:
    AddDialog* dialog_;
    PlanGroup group_;
    Dot* dot_;
    ThemedLabel* date_;
    ThemedLabel* relative_;
    Rule* rule_;
    QVBoxLayout* items_;
    std::map<std::string, ItemRow*> rows_;
};

// A column: heading row (name, count chip, hint at the right) and its list, scrolling on its own.
class AddDialog::Column : public QWidget {
public:
    Column(const QString& name, const QString& hint, bool ruleRight, QWidget* parent)
        : QWidget(parent), ruleRight_(ruleRight) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, ruleRight ? 1 : 0, 0);
        column->setSpacing(0);
        auto* heading = new QHBoxLayout();
        heading->setContentsMargins(15, 12, 15, 8);
        heading->setSpacing(7);
        auto* title = new ThemedLabel(name, {11, 700}, ColorRole::Text, this);
        heading->addWidget(title);
        count_ = new CountChip(this);
        heading->addWidget(count_, 0, Qt::AlignVCenter);
        heading->addStretch(1);
        heading->addWidget(new ThemedLabel(hint, {10}, ColorRole::Text3, this));
        column->addLayout(heading);
        content_ = new QWidget(this);
        list_ = new QVBoxLayout(content_);
        list_->setContentsMargins(15, 0, 15, 15);
        list_->setSpacing(0);
        scroll_ = makeList(content_, this);
        scroll_->setAccessibleName(name);
        column->addWidget(scroll_, 1);
        setAccessibleName(name);
    }

    CountChip* count() const { return count_; }
    QScrollArea* scroll() const { return scroll_; }
    QVBoxLayout* list() const { return list_; }
    QWidget* content() const { return content_; }

protected:
    void paintEvent(QPaintEvent*) override {
        if (ruleRight_) {
            QPainter p(this);
            p.fillRect(QRect(width() - 1, 0, 1, height()), themeOf(this).border);
        }
    }

private:
    bool ruleRight_;
    CountChip* count_;
    QScrollArea* scroll_;
    QWidget* content_;
    QVBoxLayout* list_;
};

// ---------------------------------------------------------------------------------------------

AddDialog::AddDialog(AddDialogEnv env, DialogMode mode, QWidget* parent)
    : DialogFrame(mode, kFullWidth, parent), env_(std::move(env)), mode_(mode) {
    setAccessibleName(qs(add_text::kTitle));
    QVBoxLayout* box = boxLayout();

    header_ = new DialogHeader(this->box());
    auto* title = new ThemedLabel(qs(add_text::kTitle), {14, 700}, ColorRole::Text, header_);
    header_->row()->addWidget(title);
    subtitle_ = new ThemedLabel(qs(add_text::kSubtitle), {11}, ColorRole::Text3, header_);
    header_->row()->addWidget(subtitle_);
    header_->row()->addStretch(1);
    header_->installEventFilter(this);
    connect(header_, &DialogHeader::closeRequested, this, [this] {
        if (env_.close) {
            env_.close();
        }
    });
    box->addWidget(header_);

    buildGate(box);
    buildFull(box);

    if (env_.server) {
        signIn_ = new SignInStatus(env_.server->sharedSignIn(), env_.page.insideShell(), this);
        connect(signIn_, &SignInStatus::changed, this, [this] { refreshGate(); });
    }
    refreshGate();
    refreshTool();
    refresh();
    ledgerSubscription_ = env_.page.ledger().subscribe([this](const auto&) { refresh(); });
    settingsSubscription_ = env_.page.settings().subscribe([this](const auto&) { refresh(); });
    fetch();
}

AddDialog::~AddDialog() = default;

void AddDialog::buildGate(QVBoxLayout* box) {
    gate_ = new QWidget(this->box());
    auto* column = new QVBoxLayout(gate_);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    checking_ = new ThemedLabel(qs(add_text::kChecking), {12}, ColorRole::Text3, gate_);
    checking_->setAlignment(Qt::AlignCenter);
    column->addWidget(checking_);
    signInCard_ = new AttentionCard({qs(add_text::kSignInTitle), qs(add_text::kSignInText), std::nullopt,
                                     qs(add_text::kSignInAction), qs(add_text::kSignInTip),
                                     [this] {
                                         if (signIn_) {
                                             signIn_->login();
                                         }
                                     }},
                                    gate_);
    column->addWidget(signInCard_);
    signInHint_ = new ThemedLabel(qs(add_text::kSignInHint), {11}, ColorRole::Text3, gate_);
    signInHint_->setWordWrap(true);
    column->addWidget(signInHint_);
    column->addStretch(1);
    box->addWidget(gate_, 1);
}

void AddDialog::buildFull(QVBoxLayout* box) {
    full_ = new QWidget(this->box());
    auto* column = new QVBoxLayout(full_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* tool = new ToolRow(full_);
    auto* toolColumn = new QVBoxLayout(tool);
    toolColumn->setContentsMargins(15, 12, 15, 13);
    toolColumn->setSpacing(8);
    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(
        new ThemedLabel(qs(add_text::kNumberCaption), {10, 600, false, 0.06, true}, ColorRole::Text3, tool));
    number_ = new TicketNumberField(tool);
    number_->setFont(monoFont(12));
    number_->setTextMargins(9, 7, 9, 7);
    number_->setFixedWidth(120);
    number_->setPlaceholderText(qs(add_text::kNumberPlaceholder));
    number_->setToolTip(qs(add_text::kNumberTip));
    number_->setAccessibleName(qs(add_text::kNumberCaption));
    number_->setAccessibleDescription(qs(add_text::kNumberTip));
    connect(number_, &QLineEdit::textChanged, this, [this] { refreshTool(); });
    connect(number_, &QLineEdit::returnPressed, this, [this] { lookUp(); });
    row->addWidget(number_);
    FlatLook lookupLook;
    lookupLook.fill = ColorRole::Accent;
    lookupLook.ink = ColorRole::AccentFg;
    lookupLook.fontPx = 11;
    lookupLook.weight = 600;
    lookupLook.padV = 7;
    lookupLook.padH = 13;
    lookup_ = new FlatButton(qs(add_text::kLookup), lookupLook, tool);
    lookup_->setDisabledOpacity(0.5);
    lookup_->setToolTipText(qs(add_text::kLookupTip));
    connect(lookup_, &QAbstractButton::clicked, this, [this] { lookUp(); });
    row->addWidget(lookup_);

    auto* searchBox = new SearchBox(tool);
    searchBox->setMinimumWidth(240);
    searchBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* searchRow = new QHBoxLayout(searchBox);
    searchRow->setContentsMargins(10, 1, 5, 1);
    searchRow->setSpacing(6);
    searchRow->addWidget(new IconMark(QStringLiteral("magnifier"), 13, ColorRole::Text3, searchBox));
    search_ = new ThemedField(searchBox);
    search_->setFont(bodyFont(12));
    search_->setTextMargins(0, 6, 0, 6);
    search_->setPlaceholderText(qs(add_text::kSearchPlaceholder));
    search_->setAccessibleName(qs(add_text::kSearchPlaceholder));
    connect(search_, &QLineEdit::textChanged, this, [this] {
        refreshTool();
        refresh();
    });
    searchRow->addWidget(search_, 1);
    FlatLook clearLook;
    clearLook.ink = ColorRole::Text3;
    clearLook.fontPx = 12;
    clearLook.weight = 400;
    clearLook.padV = 2;
    clearLook.padH = 6;
    auto* clear = new FlatButton(qs(add_text::kClearSearch), clearLook, searchBox);
    clear->setToolTipText(qs(add_text::kClearSearchTip));
    connect(clear, &QAbstractButton::clicked, this, [this] {
        search_->clear();
        search_->setFocus(Qt::OtherFocusReason);
    });
    clearSearch_ = clear;
    searchRow->addWidget(clear);
    row->addWidget(searchBox, 1);
    toolColumn->addLayout(row);
    error_ = new ThemedLabel(QString(), {10.5}, ColorRole::Danger, tool);
    error_->setWordWrap(true);
    toolColumn->addWidget(error_);
    column->addWidget(tool);

    auto* columns = new QWidget(full_);
    auto* side = new QHBoxLayout(columns);
    side->setContentsMargins(0, 0, 0, 0);
    side->setSpacing(0);
    planColumn_ = new Column(qs(add_text::kPlan), qs(add_text::kPlanHint), true, columns);
    helpdeskColumn_ = new Column(qs(add_text::kHelpdesk), qs(add_text::kHelpdeskHint), false, columns);
    side->addWidget(planColumn_, 1);
    side->addWidget(helpdeskColumn_, 1);
    if (mode_ == DialogMode::BareFill) {
        column->addWidget(columns, 1);
    } else {
        columns->setFixedHeight(kInPageListHeight);
        column->addWidget(columns);
    }

    planScroll_ = planColumn_->scroll();
    planScroll_->viewport()->installEventFilter(this);
    planScroll_->widget()->installEventFilter(this);
    planBox_ = new QVBoxLayout();
    planBox_->setContentsMargins(0, 0, 0, 0);
    planBox_->setSpacing(11);
    planColumn_->list()->addLayout(planBox_);
    planEmpty_ = emptyLabel(planColumn_->content());
    planColumn_->list()->addWidget(planEmpty_);
    planColumn_->list()->addStretch(1);

    helpdeskBox_ = new QVBoxLayout();
    helpdeskBox_->setContentsMargins(0, 0, 0, 0);
    helpdeskBox_->setSpacing(5);
    helpdeskColumn_->list()->addLayout(helpdeskBox_);
    helpdeskEmpty_ = emptyLabel(helpdeskColumn_->content());
    helpdeskColumn_->list()->addWidget(helpdeskEmpty_);
    helpdeskColumn_->list()->addStretch(1);

    box->addWidget(full_, 1);
}

bool AddDialog::listsShown() const {
    return full_->isVisibleTo(const_cast<AddDialog*>(this));
}

void AddDialog::refreshGate() {
    const std::optional<bool> loggedIn = signIn_ ? signIn_->loggedIn() : std::optional<bool>(true);
    const bool open = loggedIn.value_or(false);
    const bool busy = signIn_ && signIn_->busy();
    gate_->setVisible(!open);
    full_->setVisible(open);
    subtitle_->setVisible(open);
    checking_->setVisible(!loggedIn.has_value());
    signInCard_->setVisible(loggedIn.has_value() && !*loggedIn);
    signInHint_->setVisible(loggedIn.has_value() && !*loggedIn);
    signInCard_->setBusy(busy);
    signInCard_->setActionLabel(qs(busy ? add_text::kSignInBusy : add_text::kSignInAction));
    const auto error = signIn_ ? signIn_->error() : std::nullopt;
    signInCard_->setError(error ? std::optional<QString>(qs(*error)) : std::nullopt);
    if (mode_ != DialogMode::BareFill) {
        setBoxWidth(open ? kFullWidth : kGateWidth);
    }
}

void AddDialog::refreshTool() {
    const bool searching = !search_->text().isEmpty();
    clearSearch_->setVisible(searching);
    number_->setEnabled(!loading_);
    const QString label = qs(loading_ ? add_text::kLookupBusy : add_text::kLookup);
    if (lookup_->label() != label) {
        lookup_->setLabel(label);
    }
    lookup_->setEnabled(!loading_ && !trimmed(number_->text().toStdString()).empty());
    error_->setVisible(lookupError_.has_value());
    error_->setText(qs(lookupError_.value_or("")));
}

void AddDialog::setLists(AssignableLists lists) {
    lists_ = std::move(lists);
    // The plan scrolls to its day once, when the list arrives; later searches don't scroll.
    anchor_ = anchorDate(lists_.plan, todayKey());
    anchorPending_ = anchor_.has_value();
    refresh();
    planScroll_->viewport()->update();
}

void AddDialog::setSearch(const QString& text) {
    search_->setText(text);
}

void AddDialog::refresh() {
    AddContent next =
        addContent(lists_, env_.page.ledger().state(), env_.page.settings().current()["appFields"],
                   search_->text().toStdString(), todayKey());
    if (hasContent_ && next == content_) {
        return;
    }
    hasContent_ = true;
    content_ = std::move(next);
    syncPlan();
    syncHelpdesk();
    planColumn_->count()->setCount(content_.planCount);
    helpdeskColumn_->count()->setCount(content_.helpdeskCount);
    planEmpty_->setText(qs(content_.planEmpty));
    planEmpty_->setVisible(content_.plan.empty());
    helpdeskEmpty_->setText(qs(content_.helpdeskEmpty));
    helpdeskEmpty_->setVisible(content_.helpdesk.empty());
    Q_EMIT contentChanged();
}

void AddDialog::syncItems(QVBoxLayout* box, std::map<std::string, ItemRow*>& rows,
                          const std::vector<AddItem>& items, bool helpdesk) {
    for (auto it = rows.begin(); it != rows.end();) {
        const bool kept = std::any_of(items.begin(), items.end(),
                                      [&](const AddItem& item) { return item.tno == it->first; });
        if (kept) {
            ++it;
            continue;
        }
        box->removeWidget(it->second);
        it->second->hide();
        it->second->deleteLater();
        it = rows.erase(it);
    }
    QWidget* parent = box->parentWidget();
    for (std::size_t i = 0; i < items.size(); ++i) {
        const AddItem& item = items[i];
        auto it = rows.find(item.tno);
        if (it == rows.end()) {
            // New rows take the theme of the dialog they are in (themeOf looks upward).
            it = rows.emplace(item.tno, new ItemRow(item, helpdesk, this, parent)).first;
        } else {
            it->second->set(item);
        }
        if (box->indexOf(it->second) != static_cast<int>(i)) {
            box->removeWidget(it->second);
            box->insertWidget(static_cast<int>(i), it->second);
        }
        it->second->show();
    }
}

void AddDialog::syncHelpdesk() {
    syncItems(helpdeskBox_, helpdeskRows_, content_.helpdesk, true);
}

void AddDialog::syncPlan() {
    for (auto it = groups_.begin(); it != groups_.end();) {
        const bool kept = std::any_of(content_.plan.begin(), content_.plan.end(),
                                      [&](const PlanGroup& group) { return group.date == it->first; });
        if (kept) {
            ++it;
            continue;
        }
        planBox_->removeWidget(it->second);
        it->second->hide();
        it->second->deleteLater();
        it = groups_.erase(it);
    }
    for (std::size_t i = 0; i < content_.plan.size(); ++i) {
        const PlanGroup& group = content_.plan[i];
        auto it = groups_.find(group.date);
        if (it == groups_.end()) {
            it = groups_.emplace(group.date, new Group(group, this, planColumn_->content())).first;
        } else {
            it->second->set(group);
        }
        if (planBox_->indexOf(it->second) != static_cast<int>(i)) {
            planBox_->removeWidget(it->second);
            planBox_->insertWidget(static_cast<int>(i), it->second);
        }
        it->second->show();
    }
}

QWidget* AddDialog::helpdeskRow(const std::string& tno) const {
    auto it = helpdeskRows_.find(tno);
    return it == helpdeskRows_.end() ? nullptr : it->second;
}

QWidget* AddDialog::planGroup(const std::string& date) const {
    auto it = groups_.find(date);
    return it == groups_.end() ? nullptr : it->second;
}

QWidget* AddDialog::planRow(const std::string& date, const std::string& tno) const {
    auto it = groups_.find(date);
    return it == groups_.end() ? nullptr : it->second->row(tno);
}

void AddDialog::scrollToAnchor() {
    if (!anchor_) {
        return;
    }
    // The list's layout settles first: the group's place is measured, not guessed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    auto it = groups_.find(*anchor_);
    if (it == groups_.end()) {
        return;
    }
    QWidget* viewport = planScroll_->viewport();
    const int groupTop = it->second->mapTo(viewport, QPoint(0, 0)).y();
    const int delta = groupTop - (viewport->height() - it->second->height()) / 2;
    QScrollBar* bar = planScroll_->verticalScrollBar();
    bar->setValue(bar->value() + delta);
}

bool AddDialog::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange) {
        // Made before it had its window: what was coloured then takes the window's theme now.
        for (QWidget* widget : findChildren<QWidget*>()) {
            QEvent changed(themeChangedEventType());
            QCoreApplication::sendEvent(widget, &changed);
        }
    }
    return DialogFrame::event(event);
}

void AddDialog::showEvent(QShowEvent* event) {
    DialogFrame::showEvent(event);
    if (!focusedOnce_ && listsShown()) {
        // The search has the keyboard: typing filters at once.
        focusedOnce_ = true;
        search_->setFocus(Qt::OtherFocusReason);
    }
}

void AddDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        if (env_.close) {
            env_.close();
        }
        return;
    }
    DialogFrame::keyPressEvent(event);
}

bool AddDialog::eventFilter(QObject* watched, QEvent* event) {
    if (header_ && watched == header_ && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && env_.drag) {
        env_.drag();
        return true;
    }
    if (planScroll_ && (watched == planScroll_->viewport() || watched == planScroll_->widget()) &&
        event->type() == QEvent::Paint && anchorPending_) {
        // The frame with the arrived list is being drawn: centre the anchor's day right after it.
        anchorPending_ = false;
        QPointer<AddDialog> self(this);
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (self) {
                    self->scrollToAnchor();
                }
            },
            Qt::QueuedConnection);
    }
    return DialogFrame::eventFilter(watched, event);
}

QCoro::Task<void> AddDialog::fetch() {
    if (!env_.server) {
        co_return;
    }
    QPointer<AddDialog> self(this);
    auto backend = env_.server->sharedBackend();
    AssignableLists lists;
    try {
        lists = co_await backend->fetchAssignable();
    } catch (const std::exception&) {
        // The lists stay empty; the empty-list texts say enough.
        co_return;
    }
    if (self) {
        self->setLists(std::move(lists));
    }
}

QCoro::Task<void> AddDialog::lookUp() {
    const std::string text = trimmed(number_->text().toStdString());
    if (text.empty() || loading_) {
        co_return;
    }
    QPointer<AddDialog> self(this);
    lookupError_.reset();
    loading_ = true;
    refreshTool();
    std::optional<std::string> failure;
    try {
        if (!env_.server) {
            throw std::runtime_error("no server services");
        }
        co_await env_.server->lookUpAndActivate(text);
    } catch (const UiError& e) {
        failure = e.message();
    } catch (const std::exception&) {
        failure = add_text::kLookupFailed;
    }
    if (!self) {
        co_return;
    }
    loading_ = false;
    if (failure) {
        lookupError_ = failure;
        refreshTool();
        co_return;
    }
    number_->clear();
    refreshTool();
    if (env_.close) {
        env_.close();
    }
}

void AddDialog::activate(const AddItem& item, bool solo) {
    env_.page.ledger().dispatch(
        solo ? "soloActivateAssignable" : "activateAssignable",
        Json{{"tno", item.tno}, {"project", item.project}, {"desc", item.desc}, {"task", ""}});
}

} // namespace chronar
