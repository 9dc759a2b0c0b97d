#pragma once

#include "Design/charts/ChartGeometry.h"

class QPainter;
struct ChartStyle;

namespace ChartLegendPainter {

// One swatch in its box: a symbol, a rounded square, or a short line in the entry's dash.
void paintSwatch(QPainter& painter, const QRectF& box, const ChartLegendEntry& entry);
// Swatches and labels where ChartLayout placed them; an entry placed without a swatch box has
// its label in its own colour.
void paint(QPainter& painter, const QList<LegendItemPlacement>& placements,
           const ChartStyle& style);

} // namespace ChartLegendPainter
