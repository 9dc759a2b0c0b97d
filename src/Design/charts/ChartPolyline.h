#pragma once

#include <QList>
#include <QPointF>

class QPainter;
class QPen;

// Strokes a chart's line with the painter's pen, pixel for pixel as QPainter::drawPolyline.
//
// The raster engine renders a wide antialiased line through a cell buffer of fixed size; a long
// line that swings up and down (a realized volatility over 80 origins) overflows it, and the
// engine then renders the whole outline again band after band, tens of times. Cut into vertical
// strips of a few points each, every strip clipped to its own pixel columns and drawn with the
// neighbouring points whose joins and caps reach into it, the same pixels come out several times
// faster. Lines that stay calm (drawn whole at no such cost), lines that go back in x, dashed pens
// (whose pattern runs along the whole line), pens of a pixel or less (drawn another way) and
// transforms that do not map strip edges onto pixel edges are drawn whole.
namespace ChartPolyline {

void stroke(QPainter& painter, const QList<QPointF>& points);

// Whether stroking the line costs the raster engine far more than its pixels: the rows its
// outline crosses, in device pixels at `scale`, add up to many times a plot's height.
bool isCostly(const QList<QPointF>& points, double scale);

// How far from its points a stroke of `pen` can reach, in device pixels at `scale`: the miter of
// the sharpest join, the pen's half width and the antialiasing around them, generously.
double reachInPixels(const QPen& pen, double scale);

} // namespace ChartPolyline
