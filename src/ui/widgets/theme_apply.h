// How a window wears its theme: the theme name is kept on the window's root widget, painted widgets
// read the tokens of the nearest themed ancestor when they paint, and standard Qt widgets (scroll
// bars, sliders, number fields, text areas) get their look from a style sheet built from the tokens.
#pragma once

#include "ui/theme/theme.h"

#include <QEvent>
#include <QPalette>
#include <QString>

#include <string>

class QWidget;

namespace chronar {

class Page;

// The tokens a widget paints with: those of its nearest ancestor (itself included) that wears a
// theme, else the dark theme.
const ThemeTokens& themeOf(const QWidget* widget);

// Puts the named theme on `root` and everything inside it, at once: the style sheet and palette
// are replaced and every widget below is told (ThemeChanged event) and repainted. `root`'s own
// style sheet belongs to the theme.
void applyTheme(QWidget* root, const std::string& name);

// The seam of a page: remembers the name on the page and applies it to the page's view when it
// has one. Windows that host the view later read pageThemeName() and apply it themselves.
void applyPageTheme(Page& page, const std::string& name);
std::string pageThemeName(const Page& page);

// Sent to every widget below the root when the theme changes, before the repaint.
QEvent::Type themeChangedEventType();

// What applyTheme installs; exposed so the looks can be checked.
QString themeStyleSheet(const ThemeTokens& tokens);
QPalette themePalette(const ThemeTokens& tokens);

} // namespace chronar
