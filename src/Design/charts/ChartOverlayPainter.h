#pragma once

class QPainter;
struct ChartGeometry;
struct ChartHoverOverlay;
struct ChartStyle;

namespace ChartOverlayPainter {

// Guides, highlight rings and the tooltip box, over everything else.
void paint(QPainter& painter, const ChartHoverOverlay& overlay, const ChartGeometry& geometry,
           const ChartStyle& style);

} // namespace ChartOverlayPainter
