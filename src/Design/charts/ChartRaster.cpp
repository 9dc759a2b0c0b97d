/*
 * Tells whether painter units fall exactly on device pixels, and which pixels a rectangle then
 * fills.
 */
#include "Design/charts/ChartRaster.h"

#include <QPainter>
#include <QTransform>
#include <cmath>

namespace ChartRaster {

bool paintsWholePixels(const QPainter& painter)
{
    const QTransform transform = painter.deviceTransform();
    return transform.type() <= QTransform::TxTranslate &&
           transform.dx() == std::floor(transform.dx()) &&
           transform.dy() == std::floor(transform.dy());
}

QRect coveredPixels(const QRectF& rect)
{
    // QRect's bottom right corner is inclusive: edges at 2.4 and 5.6 round to 2 and 6, covering
    // pixels 2 to 5.
    return QRect(QPoint(qRound(rect.left()), qRound(rect.top())),
                 QPoint(qRound(rect.right()) - 1, qRound(rect.bottom()) - 1));
}

} // namespace ChartRaster
