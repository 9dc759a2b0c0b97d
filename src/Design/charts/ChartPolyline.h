#pragma once

#include <QList>
#include <QPointF>

class QPainter;

// Strokes a chart's line with the painter's pen, pixel for pixel as QPainter::drawPolyline.
//
// The raster engine renders a wide antialiased line through a cell buffer of fixed size; a long
// line that swings up and down (a realized volatility over 80 origins) overflows it, and the
// engine then renders the whole outline again band after band, tens of times. Cut into vertical
// strips of a few points each, every strip clipped to its own pixel columns and drawn with the
// neighbouring points whose joins and caps reach into it, the same pixels come out several times
// faster. Lines that go back in x, dashed pens (whose pattern runs along the whole line), pens of
// a pixel or less (drawn another way) and transforms that do not map strip edges onto pixel
// edges are drawn whole.
namespace ChartPolyline {

void stroke(QPainter& painter, const QList<QPointF>& points);

} // namespace ChartPolyline
