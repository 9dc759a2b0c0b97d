#pragma once

#include "Design/charts/ChartMark.h"

#include <QRectF>

class ChartLineLayers;
class ChartSymbolStamps;
class QPainter;
struct Chart;
struct ChartGeometry;
struct ChartStyle;

namespace ChartMarkPainter {

// One mark, antialiased, leaving the painter's state as it was.
void paintMark(QPainter& painter, const ChartMark& mark, const Chart& chart,
               const ChartGeometry& geometry, const ChartStyle& style);
// One mark of a run of marks: the painter is antialiased and stays so; pen and brush are left
// as the mark set them. Point symbols are stamped from the run's shared stamps; costly lines go
// through the view's kept line layers when it has them.
void paintMark(QPainter& painter, const ChartMark& mark, const Chart& chart,
               const ChartGeometry& geometry, const ChartStyle& style, ChartSymbolStamps& stamps,
               ChartLineLayers* lineLayers = nullptr);
void paintAnnotations(QPainter& painter, const ChartMark& mark, const Chart& chart,
                      const ChartGeometry& geometry, const ChartStyle& style);
// One annotation beside an anchor rectangle (a mark's bounds, in pixels).
void paintAnnotation(QPainter& painter, const ChartAnnotation& annotation, const QRectF& anchor,
                     const ChartStyle& style);

} // namespace ChartMarkPainter
