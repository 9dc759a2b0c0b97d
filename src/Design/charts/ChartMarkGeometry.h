#pragma once

#include "Design/charts/ChartMark.h"

#include <QLineF>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <optional>

struct Chart;
struct ChartGeometry;

// Where each kind of mark lands in pixels, apart from how it is painted.
namespace ChartMarkGeometry {

// The vertices that can be placed, in order.
QList<QPointF> polyline(const LineMark& mark, const ChartGeometry& geometry);
// The closed outline of a band: the upper edge forward, then the lower edge back.
QList<QPointF> areaOutline(const AreaMark& mark, const ChartGeometry& geometry);
std::optional<QLineF> ruleLine(const RuleMark& mark, const ChartGeometry& geometry);
// Side of the square a symbol of this area (square points) fills.
double symbolSide(double symbolSize);
std::optional<QRectF> pointBox(const PointMark& mark, const ChartGeometry& geometry);
// Bars need a categorical axis to stand on; elsewhere they are absent.
std::optional<QRectF> barRect(const BarMark& mark, const Chart& chart,
                              const ChartGeometry& geometry);
std::optional<QRectF> rectangleRect(const RectangleMark& mark, const ChartGeometry& geometry);
// The bounds a mark's annotations are placed around.
std::optional<QRectF> annotationAnchor(const ChartMark& mark, const Chart& chart,
                                       const ChartGeometry& geometry);

} // namespace ChartMarkGeometry
