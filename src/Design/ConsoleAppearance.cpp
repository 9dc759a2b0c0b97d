#include "Design/ConsoleAppearance.h"

#include <QGuiApplication>
#include <QPalette>

namespace {

// Relative luminance of the sRGB components (ITU-R BT.709 weights); opacity is ignored, as the
// question is only which of the two colours is the darker one.
double luminance(const QColor& color)
{
    return 0.2126 * color.redF() + 0.7152 * color.greenF() + 0.0722 * color.blueF();
}

} // namespace

ConsoleAppearance consoleAppearanceOf(const QPalette& palette)
{
    const double window = luminance(palette.color(QPalette::Active, QPalette::Window));
    const double text = luminance(palette.color(QPalette::Active, QPalette::WindowText));
    return window < text ? ConsoleAppearance::dark : ConsoleAppearance::light;
}

ConsoleAppearance currentConsoleAppearance()
{
    if (qGuiApp == nullptr)
        return ConsoleAppearance::light;
    return consoleAppearanceOf(QGuiApplication::palette());
}
