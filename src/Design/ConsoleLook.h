#pragma once

#include <QStringList>

#include "Design/ConsoleAppearance.h"

#include <QPalette>

#include <functional>

class QObject;

// The console's look applied to the whole application at start: the console's widget style,
// the system font, a palette built from the console's colours for the appearance the desktop
// asked for (so standard controls sit well on the console's surfaces), the symbol icon theme
// and the focus ring that follows the keyboard (ConsoleFocusRing).
namespace ConsoleLook {

// Call once, right after the QApplication is constructed. The palette follows later switches
// of the desktop between light and dark: the light or dark preference of the desktop's settings
// (asked for without waiting), or else the platform theme's palette. Returns a sentence for each
// folder of icons left out (ConsoleSymbol::installIconTheme), for the window's notice.
QStringList install();

// Runs `action` once the desktop has answered whether it prefers light or dark, or after a
// short wait at most (at once when it cannot be asked); never when `context` is gone first.
// The start shows the window this way, in the appearance the desktop asked for.
void whenDesktopAppearanceKnown(QObject* context, const std::function<void()>& action);

// Repaints every widget once after each change of the application palette (install() does this
// too). Widgets resolve the console's colours at paint time, so this is all they need.
void repaintOnPaletteChange();

// The application palette of the console for one appearance; it reads as that appearance
// again (its window colour is darker than its text colour exactly when `appearance` is dark).
QPalette palette(ConsoleAppearance appearance);

} // namespace ConsoleLook
