#pragma once

#include "Design/charts/ChartMark.h"

#include <QRectF>

class QPainter;
struct Chart;
struct ChartGeometry;
struct ChartStyle;

namespace ChartMarkPainter {

void paintMark(QPainter& painter, const ChartMark& mark, const Chart& chart,
               const ChartGeometry& geometry, const ChartStyle& style);
void paintAnnotations(QPainter& painter, const ChartMark& mark, const Chart& chart,
                      const ChartGeometry& geometry, const ChartStyle& style);
// One annotation beside an anchor rectangle (a mark's bounds, in pixels).
void paintAnnotation(QPainter& painter, const ChartAnnotation& annotation, const QRectF& anchor,
                     const ChartStyle& style);

} // namespace ChartMarkPainter
