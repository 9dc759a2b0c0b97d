/*
 * Scans the candidates once, keeping the closest so far.
 */
#include "Design/charts/NearestPoint.h"

#include <cmath>

namespace NearestPoint {

std::optional<qsizetype> indexOf(const QList<QPointF>& candidates, QPointF pointer, Metric metric,
                                 double maxDistance)
{
    // The horizontal metric never reads y, so a pointer with a non-finite y is still accepted
    // there.
    if (!std::isfinite(pointer.x()) || (metric == Metric::Euclidean && !std::isfinite(pointer.y())))
        return std::nullopt;
    std::optional<qsizetype> best;
    double bestDistance = 0;
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        const QPointF& c = candidates[i];
        const double distance = metric == Metric::Horizontal
                                    ? std::fabs(c.x() - pointer.x())
                                    : std::hypot(c.x() - pointer.x(), c.y() - pointer.y());
        // A NaN distance would slip past the comparison with maxDistance and, once kept as best,
        // could never be beaten.
        if (!std::isfinite(distance) || distance > maxDistance)
            continue;
        if (!best || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

} // namespace NearestPoint
