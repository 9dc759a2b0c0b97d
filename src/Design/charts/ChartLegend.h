#pragma once

#include <QColor>
#include <QList>
#include <QString>

// One entry of a chart's legend: a swatch in the series' colour and its name.
struct ChartLegendEntry
{
    enum class Swatch
    {
        Circle,
        Square,
        Triangle,
        Diamond,
        Line
    };

    QString label; // plain text
    QColor color;
    Swatch swatch = Swatch::Circle;
    QList<double> dash; // for Line swatches, in points
};

// The legend under the plot. Automatic: one entry per series coloured by the chart's colour
// scale, shown when there is any.
struct ChartLegend
{
    enum class Visibility
    {
        Automatic,
        Hidden,
        Visible
    };

    Visibility visibility = Visibility::Automatic;
    QList<ChartLegendEntry> entries; // given entries replace the automatic ones
};
