#include "ui/widgets/theme_apply.h"

#include "page/page.h"
#include "ui/widgets/app_style.h"

#include <QCoreApplication>
#include <QHash>
#include <QWidget>

namespace chronar {

namespace {

// The widgets that wear a theme, with its tokens. Every paint looks its theme up, walking up from
// the painted widget: a pointer table answers each step at once, where a property looked up by name
// goes through every property of the widget's classes.
QHash<const QWidget*, const ThemeTokens*>& themedRoots() {
    static QHash<const QWidget*, const ThemeTokens*> roots;
    return roots;
}

} // namespace

const ThemeTokens& themeOf(const QWidget* widget) {
    const auto& roots = themedRoots();
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (const auto found = roots.constFind(w); found != roots.cend()) {
            return **found;
        }
    }
    return darkTheme();
}

QEvent::Type themeChangedEventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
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

void applyFieldPalette(QWidget* field) {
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

void applyTheme(QWidget* root, const std::string& name) {
    if (!root) {
        return;
    }
    const ThemeTokens& tokens = themeTokens(name);
    auto& roots = themedRoots();
    if (!roots.contains(root)) {
        QObject::connect(root, &QObject::destroyed, [root] { themedRoots().remove(root); });
    }
    roots.insert(root, &tokens);
    // Style sheets are kept out of the theme: under one, Qt stops handing the palette down.
    installChronarStyle();
    root->setPalette(themePalette(tokens));
    root->setFont(bodyFont());
    // Tell and repaint everything below at once; there is no transition between themes.
    adoptTheme(root);
}

void adoptTheme(QWidget* content) {
    if (!content) {
        return;
    }
    QList<QWidget*> widgets = content->findChildren<QWidget*>();
    widgets.prepend(content);
    for (QWidget* widget : widgets) {
        QEvent changed(themeChangedEventType());
        QCoreApplication::sendEvent(widget, &changed);
        widget->update();
    }
}

void wearPageTheme(Page& page, QWidget* root) {
    if (!root) {
        return;
    }
    applyTheme(root, page.themeName());
    QObject::connect(&page, &Page::themeChanged, root, [&page, root] { applyTheme(root, page.themeName()); });
}

} // namespace chronar
