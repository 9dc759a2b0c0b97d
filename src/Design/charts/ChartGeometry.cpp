/*
 * Converts between chart values and pixels by asking the x and y scales, and finds the point
 * nearest to a pointer. Value lookups give nothing on a categorical axis and category lookups
 * nothing on a numeric one, so callers can try either.
 */
#include "Design/charts/ChartGeometry.h"

#include <cmath>

std::optional<QPointF> ChartGeometry::pixel(const ChartPoint& point) const
{
    const auto px = x.map(point.x);
    const auto py = y.map(point.y);
    // One coordinate that can't be placed makes the whole point absent.
    if (!px || !py)
        return std::nullopt;
    return QPointF(*px, *py);
}

std::optional<double> ChartGeometry::xValueAt(double pixelX) const
{
    return x.numberAt(pixelX);
}

std::optional<double> ChartGeometry::yValueAt(double pixelY) const
{
    return y.numberAt(pixelY);
}

std::optional<QString> ChartGeometry::xCategoryAt(double pixelX) const
{
    return x.categoryAt(pixelX);
}

std::optional<QString> ChartGeometry::yCategoryAt(double pixelY) const
{
    return y.categoryAt(pixelY);
}

std::optional<qsizetype> ChartGeometry::nearestPoint(const QList<ChartPoint>& points,
                                                     QPointF pointer, NearestPoint::Metric metric,
                                                     double maxDistance) const
{
    // Points that cannot be placed keep their index with a position that never wins.
    const double nowhere = std::numeric_limits<double>::quiet_NaN();
    QList<QPointF> pixels;
    pixels.reserve(points.size());
    // Each point gets exactly one entry, so the index returned is valid for the caller's list. If
    // the second of three points were left out, the third would be reported as 1 instead of 2.
    for (const ChartPoint& point : points)
        pixels.append(pixel(point).value_or(QPointF(nowhere, nowhere)));
    return NearestPoint::indexOf(pixels, pointer, metric, maxDistance);
}
