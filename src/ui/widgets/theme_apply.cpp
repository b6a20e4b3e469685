#include "ui/widgets/theme_apply.h"

#include "ui/page.h"

#include <QCoreApplication>
#include <QWidget>

namespace chronar {

namespace {

constexpr const char* kThemeProperty = "chronarTheme";

QString css(const QColor& c) {
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

} // namespace

const ThemeTokens& themeOf(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant name = w->property(kThemeProperty);
        if (name.isValid()) {
            return themeTokens(name.toString().toStdString());
        }
    }
    return darkTheme();
}

QEvent::Type themeChangedEventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

QString themeStyleSheet(const ThemeTokens& t) {
    // Scroll bars 9 px with a border2 thumb; the slider a 4 px border2 track with a 14 px accent
    // thumb in a 3 px accentDim ring; number fields without spin buttons; the shared text area.
    return QStringLiteral(R"(
QScrollBar:vertical { background: transparent; width: 9px; margin: 0; border: none; }
QScrollBar:horizontal { background: transparent; height: 9px; margin: 0; border: none; }
QScrollBar::handle:vertical { background: %1; border-radius: 4px; min-height: 24px; }
QScrollBar::handle:horizontal { background: %1; border-radius: 4px; min-width: 24px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
QSlider { background: transparent; min-height: 20px; }
QSlider::groove:horizontal { height: 4px; border-radius: 2px; background: %1; }
QSlider::sub-page:horizontal, QSlider::add-page:horizontal { background: transparent; }
QSlider::handle:horizontal { background: %2; border: 3px solid %3; background-clip: padding;
  width: 14px; height: 14px; margin: -8px 0; border-radius: 10px; }
QSlider::handle:horizontal:disabled { background: %1; }
QAbstractSpinBox::up-button, QAbstractSpinBox::down-button { width: 0; border: none; }
QAbstractSpinBox::up-arrow, QAbstractSpinBox::down-arrow { image: none; width: 0; height: 0; }
chronar--TextArea { background: %4; border: 1px solid %1; color: %5; padding: 8px 10px; }
chronar--TextArea:disabled { color: %6; }
)")
        .arg(css(t.border2), css(t.accent), css(t.accentDim), css(t.surface2), css(t.text), css(t.text3));
}

QPalette themePalette(const ThemeTokens& t) {
    QPalette p;
    p.setColor(QPalette::Window, t.surfaceSolid);
    p.setColor(QPalette::WindowText, t.text);
    p.setColor(QPalette::Base, t.surface2);
    p.setColor(QPalette::AlternateBase, t.surface3);
    p.setColor(QPalette::Text, t.text);
    p.setColor(QPalette::PlaceholderText, t.text3);
    p.setColor(QPalette::Button, t.surface2);
    p.setColor(QPalette::ButtonText, t.text2);
    p.setColor(QPalette::BrightText, fixed::white());
    p.setColor(QPalette::Highlight, t.accent);
    p.setColor(QPalette::HighlightedText, t.accentFg);
    p.setColor(QPalette::ToolTipBase, t.surfaceSolid);
    p.setColor(QPalette::ToolTipText, t.text);
    p.setColor(QPalette::Link, t.accent);
    p.setColor(QPalette::Mid, t.border2);
    p.setColor(QPalette::Dark, t.border2);
    p.setColor(QPalette::Light, t.border);
    p.setColor(QPalette::Disabled, QPalette::WindowText, t.text3);
    p.setColor(QPalette::Disabled, QPalette::Text, t.text3);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, t.text3);
    return p;
}

void applyTheme(QWidget* root, const std::string& name) {
    if (!root) {
        return;
    }
    const ThemeTokens& tokens = themeTokens(name);
    root->setProperty(kThemeProperty, QString::fromStdString(tokens.name));
    root->setPalette(themePalette(tokens));
    root->setFont(bodyFont());
    root->setStyleSheet(themeStyleSheet(tokens));
    // Tell and repaint everything below at once; there is no transition between themes.
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* widget : widgets) {
        QEvent changed(themeChangedEventType());
        QCoreApplication::sendEvent(widget, &changed);
        widget->update();
    }
}

void applyPageTheme(Page& page, const std::string& name) {
    page.setProperty(kThemeProperty, QString::fromStdString(themeTokens(name).name));
    if (QWidget* view = page.view()) {
        applyTheme(view, name);
    }
}

std::string pageThemeName(const Page& page) {
    const QVariant name = page.property(kThemeProperty);
    return name.isValid() ? name.toString().toStdString() : std::string(kThemeDark);
}

} // namespace chronar
