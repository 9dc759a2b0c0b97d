#include "Design/ConsoleLook.h"

#include "Design/ConsoleFont.h"
#include "Design/ConsoleSymbol.h"
#include "Design/ConsoleTheme.h"

#include <QApplication>

namespace {

// The size of the platform's standard control text.
constexpr qreal applicationFontPoints = 13.0;

void setBothActiveAndInactive(QPalette& palette, QPalette::ColorRole role, const QColor& color)
{
    palette.setColor(QPalette::Active, role, color);
    palette.setColor(QPalette::Inactive, role, color);
}

} // namespace

namespace ConsoleLook {

void install()
{
    QApplication::setFont(ConsoleFont::system(applicationFontPoints));
    QApplication::setPalette(palette(currentConsoleAppearance()));
    ConsoleSymbol::installIconTheme();
}

QPalette palette(ConsoleAppearance appearance)
{
    const auto in = [appearance](const ConsoleColor& color) { return color.in(appearance); };
    const QColor text = in(ConsoleTheme::primaryInk());
    const QColor fadedText = in(ConsoleTheme::tertiaryInk());
    const QColor window = in(ConsoleTheme::canvasBackground());
    const QColor control = in(ConsoleTheme::surfaceElevated());
    const QColor accent = in(ConsoleTheme::electricBlue());

    // Derives the bevel shades (light, mid, dark, shadow) from the control and window colours.
    QPalette result(control, window);
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::ToolTipText})
        setBothActiveAndInactive(result, role, text);
    setBothActiveAndInactive(result, QPalette::Base, control);
    setBothActiveAndInactive(result, QPalette::AlternateBase, in(ConsoleTheme::surfaceRecessed()));
    setBothActiveAndInactive(result, QPalette::ToolTipBase, control);
    setBothActiveAndInactive(result, QPalette::PlaceholderText, fadedText);
    setBothActiveAndInactive(result, QPalette::Highlight, accent);
    setBothActiveAndInactive(result, QPalette::HighlightedText,
                             appearance == ConsoleAppearance::dark ? window : Qt::white);
    setBothActiveAndInactive(result, QPalette::Link, accent);
    setBothActiveAndInactive(result, QPalette::LinkVisited, in(ConsoleTheme::violetSoft()));
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::PlaceholderText})
        result.setColor(QPalette::Disabled, role, fadedText);
    return result;
}

} // namespace ConsoleLook
