#pragma once

class QPainter;
struct Chart;
struct ChartGeometry;
struct ChartHoverOverlay;
struct ChartStyle;

namespace ChartPainter {

// Grid, marks (clipped to the plot), axes and titles, annotations, legend, then the overlay.
void paint(QPainter& painter, const Chart& chart, const ChartGeometry& geometry,
           const ChartStyle& style, const ChartHoverOverlay* overlay = nullptr);

} // namespace ChartPainter
