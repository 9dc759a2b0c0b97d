#pragma once

class QPainter;
struct Chart;
struct ChartGeometry;
struct ChartStyle;

// The frame around the marks: grid lines under them; ticks, tick labels and titles beside them.
namespace ChartAxisPainter {

void paintGrid(QPainter& painter, const Chart& chart, const ChartGeometry& geometry,
               const ChartStyle& style);
void paintAxes(QPainter& painter, const Chart& chart, const ChartGeometry& geometry,
               const ChartStyle& style);

} // namespace ChartAxisPainter
