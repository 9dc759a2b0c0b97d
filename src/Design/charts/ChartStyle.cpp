/*
 * Derives a default chart style from a widget's palette and font, and picks series colours from a
 * style. Text, grid, ticks, hover guide and tooltip border share one ink, the window text colour,
 * at different opacities, so they follow a light or dark theme together. The series colours come
 * from one of two fixed lists, chosen by how light the window is.
 */
#include "Design/charts/ChartStyle.h"

#include <QPalette>
#include <algorithm>

namespace {

bool isDark(const QPalette& palette)
{
    // Lightness runs from 0 to 255, so 128 splits it in half.
    return palette.color(QPalette::Window).lightness() < 128;
}

QFont sized(const QFont& base, double pointSize, QFont::Weight weight = QFont::Normal)
{
    QFont font = base;
    font.setPointSizeF(pointSize);
    font.setWeight(weight);
    return font;
}

// Distinct hues for series the caller leaves uncoloured, brighter on dark windows.
QList<QColor> defaultPalette(const QPalette& palette)
{
    if (isDark(palette))
        return {QColor(0x4C, 0x8D, 0xFF), QColor(0x34, 0xC7, 0x8A), QColor(0xF5, 0xA6, 0x3D),
                QColor(0xB0, 0x86, 0xF2), QColor(0xF2, 0x6D, 0x6D), QColor(0x3F, 0xCB, 0xDB),
                QColor(0xE6, 0xC8, 0x4F), QColor(0xA8, 0xA8, 0xA8)};
    return {QColor(0x1F, 0x66, 0xE0), QColor(0x1E, 0x9E, 0x64), QColor(0xE0, 0x84, 0x14),
            QColor(0x84, 0x57, 0xD1), QColor(0xD6, 0x3C, 0x3C), QColor(0x17, 0x9C, 0xB0),
            QColor(0xB8, 0x96, 0x12), QColor(0x70, 0x70, 0x70)};
}

} // namespace

ChartStyle ChartStyle::fromPalette(const QPalette& palette, const QFont& baseFont)
{
    ChartStyle style;
    const QColor ink = palette.color(QPalette::WindowText);
    style.text = ink;
    style.secondaryText = withOpacity(ink, 0.62);
    style.grid = withOpacity(ink, 0.12);
    style.tick = withOpacity(ink, 0.35);
    style.hoverGuide = withOpacity(ink, 0.35);
    style.tooltipBackground = palette.color(QPalette::Base);
    style.tooltipBorder = withOpacity(ink, 0.2);
    style.seriesPalette = defaultPalette(palette);
    // A font sized in pixels reports a point size of -1; 10 points stand in, which makes labels
    // 8.5 points.
    const double base = baseFont.pointSizeF() > 0 ? baseFont.pointSizeF() : 10.0;
    style.labelFont = sized(baseFont, base * 0.85);
    style.titleFont = sized(baseFont, base * 0.85, QFont::Medium);
    style.legendFont = sized(baseFont, base * 0.85);
    style.annotationFont = sized(baseFont, base * 0.8);
    return style;
}

QColor ChartStyle::seriesColor(qsizetype index) const
{
    if (seriesPalette.isEmpty())
        return text;
    // Colours repeat past the end: with eight of them, index 8 gets the first again. A negative
    // index counts as 0, since its remainder would be negative too.
    return seriesPalette[std::max<qsizetype>(index, 0) % seriesPalette.size()];
}

QColor withOpacity(const QColor& color, double opacity)
{
    QColor faded = color;
    // Scales the alpha the colour already has: 0.5 at an opacity of 0.5 becomes 0.25.
    faded.setAlphaF(float(std::clamp(color.alphaF() * opacity, 0.0, 1.0)));
    return faded;
}
