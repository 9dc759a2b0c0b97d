#include "Design/charts/ChartHoverOverlay.h"

#include <algorithm>

namespace {

constexpr double offset = 10; // between the anchor and the box

} // namespace

QRectF placeTooltip(QPointF anchor, QSizeF box, const QRectF& plot)
{
    double left = anchor.x() + offset;
    if (left + box.width() > plot.right())
        left = anchor.x() - offset - box.width();
    double top = anchor.y() + offset;
    if (top + box.height() > plot.bottom())
        top = anchor.y() - offset - box.height();
    // A box larger than the plot keeps its top-left corner inside.
    left = std::max(std::min(left, plot.right() - box.width()), plot.left());
    top = std::max(std::min(top, plot.bottom() - box.height()), plot.top());
    return {QPointF(left, top), box};
}
