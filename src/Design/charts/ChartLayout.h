#pragma once

#include "Design/charts/ChartGeometry.h"

#include <QSizeF>

struct Chart;
struct ChartStyle;

// Places a chart in a size: reserves room for the legend, axis titles, tick labels and
// annotations that stand outside the plot, chooses tick counts that fit the labels, and builds
// the scales of the plot that is left.
namespace ChartLayout {

ChartGeometry resolve(const Chart& chart, QSizeF size, const ChartStyle& style);

// Where legend entries go when they flow left to right from (left, top) and wrap at width.
// Without markers an entry's swatch box is empty and its label starts the entry.
QList<LegendItemPlacement> layoutLegend(const QList<ChartLegendEntry>& entries,
                                        const ChartStyle& style, double left, double top,
                                        double width, bool markers = true);

} // namespace ChartLayout
