#pragma once

#include <QColor>
#include <QFont>
#include <QList>

class QPalette;

// The chrome of a chart (text, grid, hover overlay), its fonts and the palette that colours
// series without a colour of their own. Screens pass their theme's colours; fromPalette() gives
// defaults that follow the widget palette, light or dark.
struct ChartStyle
{
    QColor text;          // annotations, legend labels, axis titles
    QColor secondaryText; // tick labels
    QColor grid;
    QColor tick;
    QColor hoverGuide;
    QColor tooltipBackground;
    QColor tooltipBorder;
    QList<QColor> seriesPalette; // never empty

    QFont labelFont; // tick labels
    QFont titleFont; // axis titles
    QFont legendFont;
    QFont annotationFont;

    double tickLength = 4;
    double labelGap = 4;

    static ChartStyle fromPalette(const QPalette& palette, const QFont& baseFont);

    // Colour of the series at this position in the chart's series order.
    QColor seriesColor(qsizetype index) const;

    bool operator==(const ChartStyle&) const = default;
};

// The same colour at a fraction of its opacity: withOpacity(c, 0.5) halves c's alpha.
QColor withOpacity(const QColor& color, double opacity);
