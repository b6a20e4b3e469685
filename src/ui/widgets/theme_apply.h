// How a window wears its theme: the theme name is kept on the window's root widget, painted widgets
// read the tokens of the nearest themed ancestor when they paint, Qt's standard controls get a
// palette built from the tokens and are drawn by the program's style (app_style.h).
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

// Puts the named theme on `root` and everything inside it, at once: the palette is replaced and
// every widget below is told (ThemeChanged event) and repainted. Installs the program's style on
// first use.
void applyTheme(QWidget* root, const std::string& name);

// Tells `content` and everything inside it to take the theme of its surroundings again: for
// content made apart and then put into a themed window (a dialog made on opening).
void adoptTheme(QWidget* content);

// Dresses `root` in the page's theme now and again whenever the page's settings name another.
void wearPageTheme(Page& page, QWidget* root);

// Sent to every widget below the root when the theme changes, before the repaint.
QEvent::Type themeChangedEventType();

// The palette applyTheme gives the root.
QPalette themePalette(const ThemeTokens& tokens);

// The colours of a text field that draws its own box: the theme's text (text3 when disabled and for
// the placeholder), the selection in accentDim, no background of its own. Given again whenever the
// theme changes.
void applyFieldPalette(QWidget* field);

} // namespace chronar
