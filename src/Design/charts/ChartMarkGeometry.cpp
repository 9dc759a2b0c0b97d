/*
 * Turns chart marks into pixel shapes by sending their data values through the x and y scales of a
 * ChartGeometry. Nothing is painted or kept here, so a caller that measures a mark and one that
 * paints it get the same shape from the same input. A value without a place on its scale drops one
 * vertex or pair from a line or area, but the whole shape of any other mark. The anchor for
 * annotations is built from the same functions as the painted rule, point or bar.
 */
#include "Design/charts/ChartMarkGeometry.h"

#include "Design/charts/Chart.h"
#include "Design/charts/ChartGeometry.h"

#include <cmath>

namespace ChartMarkGeometry {

namespace {

// One edge of a rectangle along an axis: a category covers its band, a number is its pixel and
// an absent bound reaches the plot's edge.
std::optional<double> edge(const std::optional<ChartValue>& value, const AxisScale& scale,
                           bool isStart, double plotEdge)
{
    // An absent bound cannot fail, so an empty result means that a given value has no place on the
    // scale.
    if (!value)
        return plotEdge;
    return isStart ? scale.spanStart(*value) : scale.spanEnd(*value);
}

} // namespace

QList<QPointF> polyline(const LineMark& mark, const ChartGeometry& geometry)
{
    QList<QPointF> points;
    points.reserve(mark.points.size());
    // A point without a pixel is skipped and leaves no gap: the points on either side of it become
    // neighbours and are joined directly.
    for (const ChartPoint& point : mark.points)
        if (const auto pixel = geometry.pixel(point))
            points.append(*pixel);
    return points;
}

QList<QPointF> areaOutline(const AreaMark& mark, const ChartGeometry& geometry)
{
    QList<QPointF> upper;
    QList<QPointF> lower;
    for (const AreaPoint& point : mark.points) {
        const auto high = geometry.pixel({point.x, point.high});
        const auto low = geometry.pixel({point.x, point.low});
        // Both ends are needed, otherwise the two edges would no longer pair up point by point.
        if (!high || !low)
            continue;
        upper.append(*high);
        // Prepending reverses the lower edge: points a, b, c give high a, b, c and then low c, b,
        // a, which closes into a band.
        lower.prepend(*low);
    }
    return upper + lower;
}

std::optional<QLineF> ruleLine(const RuleMark& mark, const ChartGeometry& geometry)
{
    const bool horizontal = mark.orientation == Qt::Horizontal;
    const AxisScale& across = horizontal ? geometry.y : geometry.x;
    const AxisScale& along = horizontal ? geometry.x : geometry.y;
    const auto at = across.map(mark.at);
    // Pixel y grows downwards, so an open vertical rule starts at the plot's bottom and ends at
    // its top.
    const auto from =
        mark.from ? along.map(*mark.from)
                  : std::optional(horizontal ? geometry.plot.left() : geometry.plot.bottom());
    const auto to = mark.to
                        ? along.map(*mark.to)
                        : std::optional(horizontal ? geometry.plot.right() : geometry.plot.top());
    if (!at || !from || !to)
        return std::nullopt;
    return horizontal ? QLineF(*from, *at, *to, *at) : QLineF(*at, *from, *at, *to);
}

double symbolSide(double symbolSize)
{
    // The size is an area, so 36 gives a side of 6; zero or less gives an empty box.
    return symbolSize > 0 ? std::sqrt(symbolSize) : 0.0;
}

std::optional<QRectF> pointBox(const PointMark& mark, const ChartGeometry& geometry)
{
    const auto centre = geometry.pixel(mark.at);
    if (!centre)
        return std::nullopt;
    const double side = symbolSide(mark.symbolSize);
    return QRectF(centre->x() - side / 2, centre->y() - side / 2, side, side);
}

std::optional<QRectF> barRect(const BarMark& mark, const Chart& chart,
                              const ChartGeometry& geometry)
{
    const bool vertical = mark.orientation == Qt::Vertical;
    const AxisScale& categoryAxis = vertical ? geometry.x : geometry.y;
    const AxisScale& valueAxis = vertical ? geometry.y : geometry.x;
    const auto bandStart = categoryAxis.spanStart(mark.category);
    const auto bandEnd = categoryAxis.spanEnd(mark.category);
    const auto start = valueAxis.map(mark.start);
    const auto end = valueAxis.map(mark.end);
    if (!categoryAxis.isCategorical() || !bandStart || !bandEnd || !start || !end)
        return std::nullopt;

    double slotStart = *bandStart;
    // The sign lets the same steps serve a band whose end has the smaller pixel; it is only
    // removed by normalized() at the end.
    double slotLength = *bandEnd - *bandStart; // signed along the axis
    if (mark.dodgeBySeries) {
        const QStringList slotNames = chart.dodgeSlots();
        const qsizetype index = slotNames.indexOf(mark.series);
        // A band from 100 to 160 with three slots gives index 1 a length of 20 from 120. A series
        // without a slot keeps the whole band.
        if (index >= 0 && slotNames.size() > 1) {
            slotLength /= slotNames.size();
            slotStart += index * slotLength;
        }
    }
    // The bar is centred in its slot: with length 20 from 120 and a ratio of 0.8 it is 16 thick
    // and runs from 122 to 138.
    const double thickness = slotLength * std::clamp(mark.widthRatio, 0.0, 1.0);
    const double across = slotStart + 0.5 * (slotLength - thickness);
    const QRectF rect = vertical
                            ? QRectF(QPointF(across, *start), QPointF(across + thickness, *end))
                            : QRectF(QPointF(*start, across), QPointF(*end, across + thickness));
    // The end value may lie on either side of the start, so the corners are put in order before
    // anyone reads a width or height.
    return rect.normalized();
}

std::optional<QRectF> rectangleRect(const RectangleMark& mark, const ChartGeometry& geometry)
{
    const QRectF& plot = geometry.plot;
    const auto left = edge(mark.xStart, geometry.x, true, plot.left());
    const auto right = edge(mark.xEnd, geometry.x, false, plot.right());
    const auto bottom = edge(mark.yStart, geometry.y, true, plot.bottom());
    const auto top = edge(mark.yEnd, geometry.y, false, plot.top());
    if (!left || !right || !bottom || !top)
        return std::nullopt;
    return QRectF(QPointF(*left, *top), QPointF(*right, *bottom)).normalized();
}

std::optional<QRectF> annotationAnchor(const ChartMark& mark, const Chart& chart,
                                       const ChartGeometry& geometry)
{
    if (const auto* rule = std::get_if<RuleMark>(&mark)) {
        const auto line = ruleLine(*rule, geometry);
        if (!line)
            return std::nullopt;
        return QRectF(line->p1(), line->p2()).normalized();
    }
    if (const auto* point = std::get_if<PointMark>(&mark))
        return pointBox(*point, geometry);
    if (const auto* bar = std::get_if<BarMark>(&mark))
        return barRect(*bar, chart, geometry);
    // Lines, areas and rectangles have no anchor.
    return std::nullopt;
}

} // namespace ChartMarkGeometry
