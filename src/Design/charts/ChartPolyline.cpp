#include "Design/charts/ChartPolyline.h"

#include <QPainter>
#include <QPolygonF>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace ChartPolyline {

namespace {

// Points per strip: few enough that a strip's outline fits the raster engine's cell buffer.
constexpr qsizetype pointsPerStrip = 8;

// Strip edges fall on pixel edges both ways only under whole-pixel shifts and a scale of 1 or 2.
bool mapsStripEdgesExactly(const QTransform& transform)
{
    const double scale = transform.m11();
    return transform.type() <= QTransform::TxScale && transform.m22() == scale &&
           (scale == 1.0 || scale == 2.0) && transform.dx() == std::floor(transform.dx()) &&
           transform.dy() == std::floor(transform.dy());
}

bool ascendsInX(const QList<QPointF>& points)
{
    for (qsizetype i = 1; i < points.size(); ++i)
        if (!(points[i].x() >= points[i - 1].x()))
            return false;
    return true;
}

// The index one whole (not zero-length) segment before `index`, or 0.
qsizetype segmentBefore(const QList<QPointF>& points, qsizetype index)
{
    qsizetype start = index;
    do
        --start;
    while (start > 0 && points[start] == points[start + 1]);
    return std::max<qsizetype>(start, 0);
}

// The index one whole segment after `index`, or the last.
qsizetype segmentAfter(const QList<QPointF>& points, qsizetype index)
{
    const qsizetype last = points.size() - 1;
    qsizetype end = index;
    do
        ++end;
    while (end < last && points[end] == points[end - 1]);
    return std::min(end, last);
}

// Pens of a pixel or less are drawn pixel by pixel along each segment, with no cell buffer to
// overflow, and where one segment leaves off shapes how the next begins: those are drawn whole.
bool fillsAnOutline(const QPen& pen, double scale)
{
    return !pen.isCosmetic() && pen.widthF() * scale > 1.0;
}

} // namespace

void stroke(QPainter& painter, const QList<QPointF>& points)
{
    const QTransform device = painter.deviceTransform();
    if (points.size() <= 2 * pointsPerStrip || painter.pen().style() != Qt::SolidLine ||
        !mapsStripEdgesExactly(device) || !fillsAnOutline(painter.pen(), device.m11()) ||
        !isCostly(points, device.m11()) || !ascendsInX(points)) {
        painter.drawPolyline(QPolygonF(points));
        return;
    }
    const double scale = device.m11();
    const double margin = reachInPixels(painter.pen(), scale);
    const auto deviceX = [&](qsizetype i) { return points[i].x() * scale + device.dx(); };
    // Far enough beyond every point that the first and the last strip hold the whole stroke.
    const double outside =
        std::fabs(deviceX(0)) + std::fabs(deviceX(points.size() - 1)) + margin + 1e6;
    const QTransform toLogical = device.inverted();

    const qsizetype count = points.size();
    qsizetype touching = 0; // the first segment whose stroke reaches the current strip
    double left = -outside;
    for (qsizetype boundary = pointsPerStrip; left < outside; boundary += pointsPerStrip) {
        const bool last = boundary >= count - pointsPerStrip / 2;
        const double right = last ? outside : std::floor(deviceX(boundary));
        if (right <= left)
            continue; // points crowded into one pixel column: the strip takes more of them
        while (touching < count - 2 && deviceX(touching + 1) < left - margin)
            ++touching;
        qsizetype end = touching + 1;
        while (end < count - 1 && deviceX(end) <= right + margin)
            ++end;
        // One whole segment more at each end, so that every join and cap that reaches into the
        // strip is drawn as on the whole line.
        const qsizetype from = segmentBefore(points, touching);
        const qsizetype to = segmentAfter(points, end);

        painter.save();
        const QRectF strip(QPointF(left, -outside), QPointF(right, outside));
        painter.setClipRect(toLogical.mapRect(strip), Qt::IntersectClip);
        painter.drawPolyline(points.constData() + from, int(to - from + 1));
        painter.restore();
        left = right;
    }
}

bool isCostly(const QList<QPointF>& points, double scale)
{
    // About four plots' heights of rows; a calm curve crosses each row once or twice.
    constexpr double costlyRows = 1500;
    double rows = 0;
    for (qsizetype i = 1; i < points.size(); ++i)
        rows += std::fabs(points[i].y() - points[i - 1].y());
    return rows * scale > costlyRows;
}

double reachInPixels(const QPen& pen, double scale)
{
    const double width = std::max(pen.widthF(), 1.0) * scale;
    const double miter = pen.joinStyle() == Qt::MiterJoin ? std::max(pen.miterLimit(), 1.0) : 1.0;
    return (miter + 1.0) * width + 2.0;
}

} // namespace ChartPolyline
