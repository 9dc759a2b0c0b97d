#include "Design/charts/ChartPainter.h"

#include "Design/charts/Chart.h"
#include "Design/charts/ChartAxisPainter.h"
#include "Design/charts/ChartGeometry.h"
#include "Design/charts/ChartHoverOverlay.h"
#include "Design/charts/ChartLegendPainter.h"
#include "Design/charts/ChartMarkGeometry.h"
#include "Design/charts/ChartMarkPainter.h"
#include "Design/charts/ChartOverlayPainter.h"
#include "Design/charts/ChartSymbolStamps.h"

#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <cmath>

namespace ChartPainter {

namespace {

// Marks are clipped to the plot with a little room beyond its edges, so that a thick line or a
// point symbol on the domain's edge shows whole; data far outside a fixed domain stays inside.
// The room stays below the gap between the plot and its tick labels.
constexpr double clipAllowance = 5;
static_assert(clipAllowance < plotLayerMargin);

// Antialiasing may touch one pixel beyond a shape's outline.
constexpr double softEdge = 1;

// How far a stroke reaches beyond each vertex of its polyline: half its width, more at a miter
// join (up to the miter limit) and at a square cap.
bool polylineStaysInside(const QList<QPointF>& points, const ChartStroke& stroke, double symbolHalf,
                         const QRectF& inside)
{
    const double half = (stroke.width > 0 ? stroke.width : 1.0) / 2;
    const double cap = stroke.cap == Qt::SquareCap ? half * M_SQRT2 : half;
    const double limit = std::fmax(stroke.miterLimit, 1.0);
    for (qsizetype i = 0; i < points.size(); ++i) {
        double reach = cap;
        if (i > 0 && i + 1 < points.size()) {
            reach = half;
            if (stroke.join == Qt::MiterJoin || stroke.join == Qt::SvgMiterJoin) {
                const QPointF in = points[i] - points[i - 1];
                const QPointF out = points[i + 1] - points[i];
                const double lengths = std::hypot(in.x(), in.y()) * std::hypot(out.x(), out.y());
                // The miter reaches half / cos(turn / 2) from the vertex.
                const double cosTurn =
                    lengths > 0 ? (in.x() * out.x() + in.y() * out.y()) / lengths : -1.0;
                const double cosHalfTurn = std::sqrt(std::fmax((1 + cosTurn) / 2, 0.0));
                reach = cosHalfTurn * limit > 1 ? half / cosHalfTurn : half * limit;
            }
        }
        reach = std::fmax(reach, symbolHalf) + softEdge;
        const QPointF& p = points[i];
        if (p.x() - reach < inside.left() || p.x() + reach > inside.right() ||
            p.y() - reach < inside.top() || p.y() + reach > inside.bottom())
            return false;
    }
    return true;
}

bool rectStaysInside(const std::optional<QRectF>& rect, double reach, const QRectF& inside)
{
    return !rect || inside.contains(rect->adjusted(-reach, -reach, reach, reach));
}

// Whether the mark paints nothing outside the rectangle, so that no clip is needed for it.
bool staysInside(const ChartMark& mark, const Chart& chart, const ChartGeometry& geometry,
                 const QRectF& inside)
{
    if (const auto* line = std::get_if<LineMark>(&mark)) {
        const bool symbols = line->symbol || chart.symbolsBySeries;
        const double symbolHalf =
            symbols ? ChartMarkGeometry::symbolSide(line->symbolSize) / 2 : 0.0;
        return polylineStaysInside(ChartMarkGeometry::polyline(*line, geometry), line->stroke,
                                   symbolHalf, inside);
    }
    if (const auto* area = std::get_if<AreaMark>(&mark)) {
        const QList<QPointF> outline = ChartMarkGeometry::areaOutline(*area, geometry);
        return outline.isEmpty() ||
               rectStaysInside(QPolygonF(outline).boundingRect(), softEdge, inside);
    }
    if (const auto* rule = std::get_if<RuleMark>(&mark)) {
        const auto line = ChartMarkGeometry::ruleLine(*rule, geometry);
        return !line || polylineStaysInside({line->p1(), line->p2()}, rule->stroke, 0, inside);
    }
    if (const auto* point = std::get_if<PointMark>(&mark))
        return rectStaysInside(ChartMarkGeometry::pointBox(*point, geometry), softEdge, inside);
    if (const auto* bar = std::get_if<BarMark>(&mark))
        return rectStaysInside(ChartMarkGeometry::barRect(*bar, chart, geometry), softEdge, inside);
    if (const auto* rectangle = std::get_if<RectangleMark>(&mark))
        return rectStaysInside(ChartMarkGeometry::rectangleRect(*rectangle, geometry), softEdge,
                               inside);
    return false;
}

} // namespace

void paint(QPainter& painter, const Chart& chart, const ChartGeometry& geometry,
           const ChartStyle& style, const ChartHoverOverlay* overlay)
{
    paintPlot(painter, chart, geometry, style);
    paintChrome(painter, chart, geometry, style, overlay);
}

void paintPlot(QPainter& painter, const Chart& chart, const ChartGeometry& geometry,
               const ChartStyle& style, ChartLineLayers* lineLayers)
{
    ChartAxisPainter::paintGrid(painter, chart, geometry, style);

    painter.save();
    // Clipping slows every fill of the raster engine; marks that all stay inside the clip do
    // without it and paint the same pixels.
    const QRectF clip =
        geometry.plot.adjusted(-clipAllowance, -clipAllowance, clipAllowance, clipAllowance);
    const bool allInside =
        std::all_of(chart.marks.begin(), chart.marks.end(), [&](const ChartMark& mark) {
            return staysInside(mark, chart, geometry, clip);
        });
    if (!allInside)
        painter.setClipRect(clip, Qt::IntersectClip);
    painter.setRenderHint(QPainter::Antialiasing);
    ChartSymbolStamps stamps;
    for (const ChartMark& mark : chart.marks)
        ChartMarkPainter::paintMark(painter, mark, chart, geometry, style, stamps, lineLayers);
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
