#include "Design/charts/ChartPainter.h"

#include "Design/charts/Chart.h"
#include "Design/charts/ChartAxisPainter.h"
#include "Design/charts/ChartGeometry.h"
#include "Design/charts/ChartHoverOverlay.h"
#include "Design/charts/ChartLegendPainter.h"
#include "Design/charts/ChartMarkPainter.h"
#include "Design/charts/ChartOverlayPainter.h"
#include "Design/charts/ChartSymbolStamps.h"

#include <QPainter>

namespace ChartPainter {

namespace {

// Marks are clipped to the plot with a little room beyond its edges, so that a thick line or a
// point symbol on the domain's edge shows whole; data far outside a fixed domain stays inside.
// The room stays below the gap between the plot and its tick labels.
constexpr double clipAllowance = 5;
static_assert(clipAllowance < plotLayerMargin);

} // namespace

void paint(QPainter& painter, const Chart& chart, const ChartGeometry& geometry,
           const ChartStyle& style, const ChartHoverOverlay* overlay)
{
    paintPlot(painter, chart, geometry, style);
    paintChrome(painter, chart, geometry, style, overlay);
}

void paintPlot(QPainter& painter, const Chart& chart, const ChartGeometry& geometry,
               const ChartStyle& style)
{
    ChartAxisPainter::paintGrid(painter, chart, geometry, style);

    painter.save();
    painter.setClipRect(
        geometry.plot.adjusted(-clipAllowance, -clipAllowance, clipAllowance, clipAllowance),
        Qt::IntersectClip);
    painter.setRenderHint(QPainter::Antialiasing);
    ChartSymbolStamps stamps;
    for (const ChartMark& mark : chart.marks)
        ChartMarkPainter::paintMark(painter, mark, chart, geometry, style, stamps);
    painter.restore();
}

void paintChrome(QPainter& painter, const Chart& chart, const ChartGeometry& geometry,
                 const ChartStyle& style, const ChartHoverOverlay* overlay)
{
    ChartAxisPainter::paintAxes(painter, chart, geometry, style);
    for (const ChartMark& mark : chart.marks)
        ChartMarkPainter::paintAnnotations(painter, mark, chart, geometry, style);
    ChartLegendPainter::paint(painter, geometry.legend, style);
    if (overlay)
        ChartOverlayPainter::paint(painter, *overlay, geometry, style);
}

} // namespace ChartPainter
