/*
 * Computes where an annotation's box goes beside or over a mark. The position picks the side and
 * sets one coordinate, while aligned() supplies the other along that side. Nothing keeps the
 * result inside the plot.
 */
#include "Design/charts/ChartAnnotation.h"

namespace {

// Start of a box of the given length placed along [start, end] with the alignment.
double aligned(double start, double end, double length, ChartAnnotation::Alignment alignment)
{
    // For a mark from 10 to 30 and a box 40 long, Leading starts at 10, Trailing at -10 and Center
    // at 0.
    switch (alignment) {
    case ChartAnnotation::Alignment::Leading:
        return start;
    case ChartAnnotation::Alignment::Trailing:
        return end - length;
    case ChartAnnotation::Alignment::Center:
        break;
    }
    return 0.5 * (start + end) - 0.5 * length;
}

} // namespace

QRectF placeAnnotation(const QRectF& anchor, QSizeF box, ChartAnnotation::Position position,
                       ChartAnnotation::Alignment alignment, double spacing)
{
    // An anchor with negative width or height would have its top and bottom or left and right
    // swapped, putting the box on the wrong side.
    const QRectF mark = anchor.normalized();
    const double horizontal = aligned(mark.left(), mark.right(), box.width(), alignment);
    const double vertical = aligned(mark.top(), mark.bottom(), box.height(), alignment);
    switch (position) {
    case ChartAnnotation::Position::Top:
        return {QPointF(horizontal, mark.top() - spacing - box.height()), box};
    case ChartAnnotation::Position::Bottom:
        return {QPointF(horizontal, mark.bottom() + spacing), box};
    case ChartAnnotation::Position::Leading:
        return {QPointF(mark.left() - spacing - box.width(), vertical), box};
    case ChartAnnotation::Position::Trailing:
        return {QPointF(mark.right() + spacing, vertical), box};
    case ChartAnnotation::Position::Overlay:
        break;
    }
    // Overlay ignores the spacing and still follows the alignment horizontally.
    return {QPointF(horizontal, mark.center().y() - 0.5 * box.height()), box};
}
