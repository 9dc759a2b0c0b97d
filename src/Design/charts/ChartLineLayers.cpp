#include "Design/charts/ChartLineLayers.h"

#include "Design/charts/ChartPolyline.h"

#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// No kept image is larger than a large screen.
constexpr qint64 largestLayerPixels = 4096LL * 4096;

} // namespace

void ChartLineLayers::stroke(QPainter& painter, const QList<QPointF>& points)
{
    const QTransform device = painter.deviceTransform();
    const QPaintDevice* target = painter.device();
    // Kept only under a plain scale and shift, where the image's pixels are the device's.
    if (!target || device.type() > QTransform::TxScale || device.m11() != device.m22() ||
        !ChartPolyline::isCostly(points, device.m11())) {
        ChartPolyline::stroke(painter, points);
        return;
    }
    const QRegion clip = painter.hasClipping() ? device.map(painter.clipRegion()) : QRegion();
    const auto kept = std::find_if(m_layers.begin(), m_layers.end(), [&](const Layer& layer) {
        return layer.points == points && layer.pen == painter.pen() &&
               layer.hints == painter.renderHints() && layer.device == device && layer.clip == clip;
    });
    Layer* layer = kept != m_layers.end() ? &*kept : nullptr;
    if (!layer) {
        const double margin = ChartPolyline::reachInPixels(painter.pen(), device.m11());
        QRect pixels = device.mapRect(QPolygonF(points).boundingRect())
                           .adjusted(-margin, -margin, margin, margin)
                           .toAlignedRect();
        if (!clip.isEmpty())
            pixels = pixels.intersected(clip.boundingRect());
        // Unclipped, a chart's marks stay within its plot; a line that would not is drawn as is.
        if (pixels.isEmpty() || qint64(pixels.width()) * pixels.height() > largestLayerPixels) {
            ChartPolyline::stroke(painter, points);
            return;
        }
        Layer fresh{points,   painter.pen(), painter.renderHints(), device, clip, pixels.topLeft(),
                    QImage(), true};
        fresh.image = QImage(pixels.size(), QImage::Format_ARGB32_Premultiplied);
        fresh.image.fill(Qt::transparent);
        {
            // The image's pixels are the device's, shifted to the image's corner.
            QPainter stroking(&fresh.image);
            stroking.setRenderHints(painter.renderHints());
            if (!clip.isEmpty())
                stroking.setClipRegion(clip.translated(-pixels.topLeft()));
            stroking.setWorldTransform(device *
                                       QTransform::fromTranslate(-pixels.x(), -pixels.y()));
            stroking.setPen(painter.pen());
            ChartPolyline::stroke(stroking, points);
        }
        fresh.image.setDevicePixelRatio(target->devicePixelRatio());
        m_layers.append(std::move(fresh));
        layer = &m_layers.last();
    }
    layer->used = true;
    painter.save();
    painter.setWorldTransform(QTransform());
    painter.setClipping(false); // the image holds only what the clip let through
    painter.drawImage(QPointF(layer->origin) / target->devicePixelRatio(), layer->image);
    painter.restore();
}

void ChartLineLayers::dropUnused()
{
    m_layers.removeIf([](const Layer& layer) { return !layer.used; });
    for (Layer& layer : m_layers)
        layer.used = false;
}
