#pragma once

#include <QImage>
#include <QList>
#include <QPainter>
#include <QPen>
#include <QPoint>
#include <QPointF>
#include <QRegion>
#include <QTransform>

// The strokes of a chart view's costly lines, kept as images between paints of its plot layer.
//
// A wide antialiased line that swings across the plot (a realized volatility over 80 origins)
// costs the raster engine most of a plot's paint, and a chart made again often keeps it as it was
// while the marks around it change (the calibration switch moves only the band beneath and the
// misses above). Such a line is stroked once onto an image of its own and composited; a later
// paint with the same line, pen and placement composites the kept image again. Compositing puts
// down what stroking puts down, rounded as the view's plot layer itself is.
class ChartLineLayers
{
public:
    // Strokes `points` with the painter's pen, through a kept image where the line is costly.
    void stroke(QPainter& painter, const QList<QPointF>& points);
    // Forgets the images that the paint just ended did not use.
    void dropUnused();

    qsizetype keptCount() const { return m_layers.size(); }

private:
    struct Layer
    {
        QList<QPointF> points;
        QPen pen;
        QPainter::RenderHints hints;
        QTransform device;
        QRegion clip;  // in device pixels; empty for none
        QPoint origin; // of the image, in device pixels
        QImage image;
        bool used = true;
    };

    QList<Layer> m_layers;
};
