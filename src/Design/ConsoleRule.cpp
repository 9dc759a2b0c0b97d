/*
 * Holds a hairline-coloured fill at a thickness of one and lets the layout stretch it along its
 * orientation.
 */
#include "Design/ConsoleRule.h"

#include "Design/ConsoleTheme.h"

ConsoleRule::ConsoleRule(QWidget* parent) : ConsoleRule(Qt::Horizontal, parent) {}

ConsoleRule::ConsoleRule(Qt::Orientation orientation, QWidget* parent)
    : SurfaceFill(ConsoleTheme::hairline(), parent)
{
    if (orientation == Qt::Horizontal) {
        // Pins minimum and maximum height together, so a layout with spare room cannot thicken the
        // line.
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setFixedWidth(1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
}
