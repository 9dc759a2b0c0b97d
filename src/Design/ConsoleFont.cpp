/*
 * Builds the font for a text role afresh on every call and keeps no state. A role supplies only
 * size and weight to system() or monospaced(), which add the family and fallback hints. Both rely
 * on sized() to convert the layout size using the primary screen's DPI at that moment.
 */
#include "Design/ConsoleFont.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

// QFont::setPixelSize takes whole pixels only, and the roles need halves (11.5, 13.5), so the
// size is given as a Qt point size that the screen's logical DPI turns back into exactly that
// many device-independent pixels.
qreal logicalDpi()
{
    // Without an application object or a screen, 96 DPI stands in.
    const QScreen* screen = qGuiApp != nullptr ? QGuiApplication::primaryScreen() : nullptr;
    const qreal dpi = screen != nullptr ? screen->logicalDotsPerInchY() : 96.0;
    // Guards the division in sized() against a zero or negative DPI.
    return dpi > 0.0 ? dpi : 96.0;
}

QFont sized(const QString& family, qreal points, QFont::Weight weight)
{
    QFont font(family);
    // At 96 DPI, 13.5 becomes 13.5 * 72 / 96 = 10.125 points, which Qt renders as 10.125 * 96 / 72
    // = 13.5 pixels.
    font.setPointSizeF(points * 72.0 / logicalDpi());
    font.setWeight(weight);
    return font;
}

} // namespace

namespace ConsoleFont {

QString systemFamily()
{
    return QStringLiteral("Noto Sans");
}

QString monospacedFamily()
{
    return QStringLiteral("JetBrains Mono");
}

QFont system(qreal points, QFont::Weight weight)
{
    QFont font = sized(systemFamily(), points, weight);
    // The hint guides Qt's substitute choice when the family is not installed.
    font.setStyleHint(QFont::SansSerif);
    return font;
}

QFont monospaced(qreal points, QFont::Weight weight)
{
    QFont font = sized(monospacedFamily(), points, weight);
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    return font;
}

QFont windowTitle()
{
    return system(18, QFont::DemiBold);
}

QFont panelTitle()
{
    return system(15, QFont::DemiBold);
}

QFont sectionTitle()
{
    return system(13.5, QFont::DemiBold);
}

QFont kicker()
{
    return system(11.5, QFont::Medium);
}

QFont navLabel()
{
    return system(13.5, QFont::Medium);
}

QFont navLabelSelected()
{
    // Differs from navLabel() in weight alone, so selection keeps the text size.
    return system(13.5, QFont::DemiBold);
}

QFont control()
{
    return system(13, QFont::Medium);
}

QFont body()
{
    return system(13.5, QFont::Normal);
}

QFont secondary()
{
    return system(12, QFont::Normal);
}

QFont caption()
{
    return system(11.5, QFont::Normal);
}

QFont metricHero()
{
    return monospaced(21, QFont::DemiBold);
}

QFont metricMedium()
{
    return monospaced(16, QFont::DemiBold);
}

QFont numericReadout()
{
    return monospaced(12.5, QFont::Medium);
}

QFont technicalID()
{
    return monospaced(11.5, QFont::Medium);
}

} // namespace ConsoleFont
