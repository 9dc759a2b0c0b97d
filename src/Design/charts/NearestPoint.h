#pragma once

#include <QList>
#include <QPointF>
#include <limits>
#include <optional>

// Which of a set of positions (pixels) the pointer is closest to: by straight-line distance, or
// by horizontal distance alone for charts read along x (a session under the pointer).
namespace NearestPoint {

enum class Metric
{
    Euclidean,
    Horizontal
};

// The index of the closest candidate within maxDistance; on a tie the lower index wins.
// Non-finite candidates are passed over.
std::optional<qsizetype> indexOf(const QList<QPointF>& candidates, QPointF pointer,
                                 Metric metric = Metric::Euclidean,
                                 double maxDistance = std::numeric_limits<double>::infinity());

} // namespace NearestPoint
