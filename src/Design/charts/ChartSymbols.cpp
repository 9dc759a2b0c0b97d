/*
 * Builds the outline of a point symbol from its box, as a path the caller fills or strokes.
 */
#include "Design/charts/ChartSymbols.h"

#include <QPolygonF>

QPainterPath symbolPath(PointSymbol symbol, const QRectF& box)
{
    QPainterPath path;
    const QPointF c = box.center();
    switch (symbol) {
    case PointSymbol::Circle:
        path.addEllipse(box);
        break;
    case PointSymbol::Square: {
        // A square looks larger than a circle of the same box; shrink it to a similar weight.
        const double inset = box.width() * 0.1;
        // A box 10 wide gives a square of side 8, area 64, against about 79 for the circle.
        path.addRect(box.adjusted(inset, inset, -inset, -inset));
        break;
    }
    case PointSymbol::Triangle:
        path.addPolygon(
            QPolygonF{{c.x(), box.top()}, {box.right(), box.bottom()}, {box.left(), box.bottom()}});
        // addPolygon leaves the outline open; without closing it, a stroke would miss the last
        // side.
        path.closeSubpath();
        break;
    case PointSymbol::Diamond:
        path.addPolygon(QPolygonF{
            {c.x(), box.top()}, {box.right(), c.y()}, {c.x(), box.bottom()}, {box.left(), c.y()}});
        path.closeSubpath();
        break;
    }
    return path;
}
