#pragma once

#include <QPainterPath>

class QColor;
class QPainter;
class QRectF;

// The machined plate every raised surface of the kit is drawn as: a rounded card shape,
// a one-point border inside its edge and a faint bevel along its top edge.
namespace ConsoleCardPainter {

QPainterPath cardShape(const QRectF& rect, qreal radius);

void fillCard(QPainter& painter, const QRectF& rect, qreal radius, const QColor& fill);

// A stroke of `lineWidth` drawn inside the card's edge (inset by half the line width), so it
// never spills outside the view.
void strokeCardBorder(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color,
                      qreal lineWidth = 1.0);

// A one-point band of the machined-bevel colour along the top edge, inset by `inset` on the
// left and the right.
void paintTopBevel(QPainter& painter, const QRectF& rect, qreal inset);

// The raised plate of tiles and panels: the primary surface, a hairline border and the top
// bevel, all resolved for the current appearance.
void paintRaisedPlate(QPainter& painter, const QRectF& rect, qreal radius, qreal bevelInset);

// The plate of one segment of a segmented control: the elevated surface inside a strong
// hairline while the segment is selected; otherwise bare. Focus is the console's focus ring.
void paintSegmentPlate(QPainter& painter, const QRectF& rect, qreal radius, bool selected);

} // namespace ConsoleCardPainter
