#pragma once

class ChartLineLayers;
class QPainter;
struct Chart;
struct ChartGeometry;
struct ChartHoverOverlay;
struct ChartStyle;

namespace ChartPainter {

// Grid, marks (clipped to the plot), axes and titles, annotations, legend, then the overlay:
// paintPlot, then paintChrome.
void paint(QPainter& painter, const Chart& chart, const ChartGeometry& geometry,
           const ChartStyle& style, const ChartHoverOverlay* overlay = nullptr);

// The plot's layer: the grid, then the marks clipped to the plot. It holds no text, paints
// nothing farther than plotLayerMargin outside the plot, and changes only with the chart, its
// size and its style, so a view may keep it as an image (and its costly lines as their own).
inline constexpr int plotLayerMargin = 6;
void paintPlot(QPainter& painter, const Chart& chart, const ChartGeometry& geometry,
               const ChartStyle& style, ChartLineLayers* lineLayers = nullptr);

// What stands over the plot's layer: axes and titles, annotations, the legend, then the overlay.
void paintChrome(QPainter& painter, const Chart& chart, const ChartGeometry& geometry,
                 const ChartStyle& style, const ChartHoverOverlay* overlay = nullptr);

} // namespace ChartPainter
