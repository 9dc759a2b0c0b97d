/*
 * Paints a single chart mark, or the annotations that belong to it. paintMark picks a helper by
 * the mark's type; the helper gets its pixels from ChartMarkGeometry, paints nothing if there are
 * none, and sets pen and brush itself. The overload that takes stamps expects antialiasing to be
 * on already, because some fills switch it off and then on again without looking at its earlier
 * value. The other overload prepares that state and restores the painter afterwards. Annotations
 * are a separate pass, so a caller can paint them after all the marks.
 */
#include "Design/charts/ChartMarkPainter.h"

#include "Design/charts/Chart.h"
#include "Design/charts/ChartGeometry.h"
#include "Design/charts/ChartLineLayers.h"
#include "Design/charts/ChartMarkGeometry.h"
#include "Design/charts/ChartPolyline.h"
#include "Design/charts/ChartStyle.h"
#include "Design/charts/ChartSymbolStamps.h"
#include "Design/charts/ChartText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>

namespace ChartMarkPainter {

namespace {

// An invalid colour means that none was set; a valid but fully transparent one still wins over the
// series colour.
QColor colourOf(const QColor& own, const QString& series, const Chart& chart,
                const ChartStyle& style)
{
    return own.isValid() ? own : chart.seriesColor(series, style);
}

// Fills at or below this opacity are filled without antialiasing: on a faint band the steps
// of an aliased edge are fainter still, and the soft edge of a large translucent fill costs
// several times the fill itself.
constexpr double aliasedFillOpacity = 0.35;

void paintLine(QPainter& painter, const LineMark& mark, const Chart& chart,
               const ChartGeometry& geometry, const ChartStyle& style, ChartSymbolStamps& stamps,
               ChartLineLayers* lineLayers)
{
    const QList<QPointF> points = ChartMarkGeometry::polyline(mark, geometry);
    if (points.isEmpty())
        return;
    const QColor colour = colourOf(mark.stroke.color, mark.series, chart, style);
    // The pen must be set before stroking, since ChartPolyline::stroke reads it from the painter
    // to choose how to draw the line.
    painter.setPen(mark.stroke.pen(colour));
    painter.setBrush(Qt::NoBrush);
    if (lineLayers)
        lineLayers->stroke(painter, points);
    else
        ChartPolyline::stroke(painter, points);
    // Symbols appear if the mark names one or the chart gives them to every series. They come
    // after the stroke, so they lie on top of it.
    if (!mark.symbol && !chart.symbolsBySeries)
        return;
    const PointSymbol symbol = mark.symbol.value_or(chart.seriesSymbol(mark.series));
    const double side = ChartMarkGeometry::symbolSide(mark.symbolSize);
    for (const QPointF& point : points)
        stamps.paint(painter, symbol,
                     QRectF(point.x() - side / 2, point.y() - side / 2, side, side), colour);
}

void paintArea(QPainter& painter, const AreaMark& mark, const Chart& chart,
               const ChartGeometry& geometry, const ChartStyle& style)
{
    const QList<QPointF> outline = ChartMarkGeometry::areaOutline(mark, geometry);
    // Each placed point adds two vertices, so a single point yields two and encloses nothing.
    if (outline.size() < 3)
        return;
    const QColor fill = colourOf(mark.fill, mark.series, chart, style);
    // The limit itself counts as faint: an opacity of 0.2 or 0.35 is filled aliased, 0.5 keeps its
    // soft edge.
    const bool aliased = fill.alphaF() <= aliasedFillOpacity;
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    if (aliased)
        painter.setRenderHint(QPainter::Antialiasing, false);
    painter.drawPolygon(QPolygonF(outline), Qt::WindingFill);
    // Later marks of the same run rely on antialiasing, so it has to be on again before returning.
    if (aliased)
        painter.setRenderHint(QPainter::Antialiasing, true);
}

void paintRule(QPainter& painter, const RuleMark& mark, const ChartGeometry& geometry,
               const ChartStyle& style)
{
    const auto line = ChartMarkGeometry::ruleLine(mark, geometry);
    if (!line)
        return;
    // A rule is not coloured by series; its pen is built with the style's text colour.
    painter.setPen(mark.stroke.pen(style.text));
    painter.setBrush(Qt::NoBrush);
    painter.drawLine(*line);
}

void paintPoint(QPainter& painter, const PointMark& mark, const Chart& chart,
                const ChartGeometry& geometry, const ChartStyle& style, ChartSymbolStamps& stamps)
{
    const auto box = ChartMarkGeometry::pointBox(mark, geometry);
    if (!box)
        return;
    // The mark's own symbol goes before the one of its series.
    const PointSymbol symbol = mark.symbol.value_or(chart.seriesSymbol(mark.series));
    stamps.paint(painter, symbol, *box, colourOf(mark.color, mark.series, chart, style));
}

void fillRect(QPainter& painter, const QRectF& rect, double cornerRadius, const QColor& colour)
{
    // The radius is held to half the shorter side: 6 on a 10 by 4 rectangle becomes 2. This needs
    // a normalized rectangle, as a negative width would make the radius negative and select the
    // square branch.
    const double radius = std::min({cornerRadius, rect.width() / 2, rect.height() / 2});
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    if (radius > 0) {
        painter.drawRoundedRect(rect, radius, radius);
        return;
    }
    // Square corners are filled without antialiasing, so that neighbouring cells of a heat map
    // or adjacent shaded stretches meet without a faint seam between them.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.drawRect(rect);
    painter.setRenderHint(QPainter::Antialiasing, true);
}

void paintBar(QPainter& painter, const BarMark& mark, const Chart& chart,
              const ChartGeometry& geometry, const ChartStyle& style)
{
    // Opacity is applied after the colour is chosen, so it affects a bar's own fill and a series
    // colour alike.
    if (const auto rect = ChartMarkGeometry::barRect(mark, chart, geometry))
        fillRect(painter, *rect, mark.cornerRadius,
                 withOpacity(colourOf(mark.fill, mark.series, chart, style), mark.opacity));
}

void paintRectangle(QPainter& painter, const RectangleMark& mark, const Chart& chart,
                    const ChartGeometry& geometry, const ChartStyle& style)
{
    if (const auto rect = ChartMarkGeometry::rectangleRect(mark, geometry))
        fillRect(painter, *rect, mark.cornerRadius, colourOf(mark.fill, mark.series, chart, style));
}

// The result points into the mark and is valid only as long as the mark is. The kinds handled here
// match those of ChartMarkGeometry::annotationAnchor; a kind added to just one of the two would
// show no annotations.
const QList<ChartAnnotation>* annotationsOf(const ChartMark& mark)
{
    if (const auto* rule = std::get_if<RuleMark>(&mark))
        return &rule->annotations;
    if (const auto* point = std::get_if<PointMark>(&mark))
        return &point->annotations;
    if (const auto* bar = std::get_if<BarMark>(&mark))
        return &bar->annotations;
    return nullptr;
}

} // namespace

void paintMark(QPainter& painter, const ChartMark& mark, const Chart& chart,
               const ChartGeometry& geometry, const ChartStyle& style)
{
    // These stamps last for this one call; a run of marks should use the other overload and share
    // a set.
    ChartSymbolStamps stamps;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    paintMark(painter, mark, chart, geometry, style, stamps);
    painter.restore();
}

void paintMark(QPainter& painter, const ChartMark& mark, const Chart& chart,
               const ChartGeometry& geometry, const ChartStyle& style, ChartSymbolStamps& stamps,
               ChartLineLayers* lineLayers)
{
    // A mark holds one alternative, so at most one branch runs. A new kind without a branch here
    // would be skipped silently.
    if (const auto* line = std::get_if<LineMark>(&mark))
        paintLine(painter, *line, chart, geometry, style, stamps, lineLayers);
    else if (const auto* area = std::get_if<AreaMark>(&mark))
        paintArea(painter, *area, chart, geometry, style);
    else if (const auto* rule = std::get_if<RuleMark>(&mark))
        paintRule(painter, *rule, geometry, style);
    else if (const auto* point = std::get_if<PointMark>(&mark))
        paintPoint(painter, *point, chart, geometry, style, stamps);
    else if (const auto* bar = std::get_if<BarMark>(&mark))
        paintBar(painter, *bar, chart, geometry, style);
    else if (const auto* rect = std::get_if<RectangleMark>(&mark))
        paintRectangle(painter, *rect, chart, geometry, style);
}

void paintAnnotations(QPainter& painter, const ChartMark& mark, const Chart& chart,
                      const ChartGeometry& geometry, const ChartStyle& style)
{
    // This test comes first so that no geometry is computed for a mark without annotations.
    const QList<ChartAnnotation>* annotations = annotationsOf(mark);
    if (!annotations || annotations->isEmpty())
        return;
    const auto anchor = ChartMarkGeometry::annotationAnchor(mark, chart, geometry);
    if (!anchor)
        return;
    // Each annotation is placed from the same anchor without regard to the others, so two with
    // equal settings and text size land on the same spot.
    for (const ChartAnnotation& annotation : *annotations)
        paintAnnotation(painter, annotation, *anchor, style);
}

void paintAnnotation(QPainter& painter, const ChartAnnotation& annotation, const QRectF& anchor,
                     const ChartStyle& style)
{
    const QFont font = annotation.font.value_or(style.annotationFont);
    // The height is that of one line of the font, whatever the text holds.
    const QSizeF textSize(ChartText::width(font, annotation.text), QFontMetricsF(font).height());
    const QMarginsF& padding = annotation.padding;
    // Text of 40 by 12 with padding of 4 at the sides and 2 above and below needs a box of 48 by
    // 16.
    const QSizeF box(textSize.width() + padding.left() + padding.right(),
                     textSize.height() + padding.top() + padding.bottom());
    const QRectF rect =
        placeAnnotation(anchor, box, annotation.position, annotation.alignment, annotation.spacing);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Background and border share this radius, so their corners follow the same curve.
    const double radius = std::min({annotation.cornerRadius, rect.width() / 2, rect.height() / 2});
    if (annotation.background.isValid()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(annotation.background);
        painter.drawRoundedRect(rect, radius, radius);
    }
    if (annotation.border.isValid() && annotation.borderWidth > 0) {
        // Inside the pill's edge, as a border drawn within its shape.
        const double half = annotation.borderWidth / 2;
        QPen pen(annotation.border, annotation.borderWidth);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // A stroke is centred on its path, so the path moves in by half the width. With a border
        // of 2 and a radius of 8, the inset is 1 and the path's radius 7, which leaves the outer
        // curve at 8.
        painter.drawRoundedRect(rect.adjusted(half, half, -half, -half),
                                std::max(radius - half, 0.0), std::max(radius - half, 0.0));
    }
    painter.setPen(annotation.color.isValid() ? annotation.color : style.text);
    ChartText::draw(painter, font, rect.marginsRemoved(padding), Qt::AlignCenter, annotation.text);
    painter.restore();
}

} // namespace ChartMarkPainter
