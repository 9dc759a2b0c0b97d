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
// scale, shown when there is any. Entries carry a marker (swatch) before their label unless the
// legend is set to show none.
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
    // Without markers each entry is its label alone, written in the entry's colour (the text
    // colour when the entry has none).
    bool showsMarkers = true;
};
