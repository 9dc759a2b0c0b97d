/*
 * Sets up a one-line label in the kicker font, which starts empty and in the secondary ink unless
 * given text and an accent.
 */
#include "Design/ConsoleEyebrow.h"

#include "Design/ConsoleFont.h"
#include "Design/ConsoleTheme.h"

ConsoleEyebrow::ConsoleEyebrow(QWidget* parent)
    : ConsoleEyebrow(QString(), ConsoleTheme::secondaryInk(), parent)
{
}

ConsoleEyebrow::ConsoleEyebrow(const QString& text, const ConsoleColor& accent, QWidget* parent)
    : ConsoleTextLabel(text, ConsoleFont::kicker(), accent, parent)
{
    setMaximumLineCount(1);
}
