#pragma once

#include <QRect>
#include <QRectF>

class QPainter;

// Facts about the raster a chart is painted on, for the shortcuts that are exact only when
// the painter's units are device pixels.
namespace ChartRaster {

// Whether the painter maps its units to device pixels one to one, shifted by whole pixels.
bool paintsWholePixels(const QPainter& painter);

// The pixels an aliased fill of the rectangle covers: each edge rounds to the nearest pixel edge.
QRect coveredPixels(const QRectF& rect);

} // namespace ChartRaster
