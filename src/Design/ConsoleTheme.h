#pragma once

#include "Design/ConsoleColor.h"

#include <QLinearGradient>

class QRectF;

// The console's colours by role. The adaptive roles hold a dark and a light value (resolve
// them with ConsoleColor::resolved() when painting); the brand colours are fixed.
namespace ConsoleTheme {

ConsoleColor electricBlue();
ConsoleColor signalCyan();
ConsoleColor slateViolet();
ConsoleColor violetSoft();
ConsoleColor emerald();
ConsoleColor crimson();
ConsoleColor canvasBackground();
ConsoleColor railBackground();
ConsoleColor surfacePrimary();
ConsoleColor surfaceElevated();
ConsoleColor surfaceRecessed();
ConsoleColor hairline();
ConsoleColor machinedBevel();
ConsoleColor strongHairline();
ConsoleColor secondaryInk();
ConsoleColor tertiaryInk();

// The platform's primary text colour: white at 85 % opacity on dark, black at 85 % on light.
ConsoleColor primaryInk();

QColor yarvoBlue();
QColor yarvoPurple();
// yarvoBlue to yarvoPurple, from the top-left corner of `bounds` to its bottom-right corner.
QLinearGradient yarvoGradient(const QRectF& bounds);

} // namespace ConsoleTheme
