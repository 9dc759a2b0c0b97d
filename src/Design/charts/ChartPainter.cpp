#include "Design/charts/ChartPainter.h"

#include "Design/charts/Chart.h"
#include "Design/charts/ChartAxisPainter.h"
#include "Design/charts/ChartGeometry.h"
#include "Design/charts/ChartHoverOverlay.h"
#include "Design/charts/ChartLegendPainter.h"
#include "Design/charts/ChartMarkPainter.h"
#include "Design/charts/ChartOverlayPainter.h"

#include <QPainter>

namespace ChartPainter {

namespace {

// Marks are clipped to the plot, with room for half of a thick line lying on the plot's edge.
constexpr double clipAllowance = 1.5;

} // namespace

void paint(QPainter& painter, const Chart& chart, const ChartGeometry& geometry,
           const ChartStyle& style, const ChartHoverOverlay* overlay)
{
    ChartAxisPainter::paintGrid(painter, chart, geometry, style);

    painter.save();
    painter.setClipRect(
        geometry.plot.adjusted(-clipAllowance, -clipAllowance, clipAllowance, clipAllowance),
        Qt::IntersectClip);
    for (const ChartMark& mark : chart.marks)
        ChartMarkPainter::paintMark(painter, mark, chart, geometry, style);
    painter.restore();

    ChartAxisPainter::paintAxes(painter, chart, geometry, style);
    for (const ChartMark& mark : chart.marks)
        ChartMarkPainter::paintAnnotations(painter, mark, chart, geometry, style);
    ChartLegendPainter::paint(painter, geometry.legend, style);
    if (overlay)
        ChartOverlayPainter::paint(painter, *overlay, geometry, style);
}

} // namespace ChartPainter
