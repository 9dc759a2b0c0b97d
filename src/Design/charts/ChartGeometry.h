#pragma once

#include "Design/charts/AxisScale.h"
#include "Design/charts/ChartLegend.h"
#include "Design/charts/ChartValue.h"
#include "Design/charts/NearestPoint.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <limits>
#include <optional>

// One mark on an axis: its value (the index on a categorical axis), text and pixel.
struct AxisTick
{
    double value = 0;
    QString label;
    double pixel = 0;
};

struct LegendItemPlacement
{
    ChartLegendEntry entry;
    QRectF swatch;
    QRectF label;
};

// A chart placed in a size: where the plot is, how data maps to pixels, where ticks, titles and
// legend go. Made by ChartLayout; used to paint and to answer hover questions.
struct ChartGeometry
{
    QRectF bounds;
    QRectF plot;
    AxisScale x;
    AxisScale y;
    QString xFormat; // the printf template of automatic numeric labels
    QString yFormat;
    QList<AxisTick> xTicks;
    QList<AxisTick> yTicks;
    QRectF xTitle; // empty when the axis has no title
    QRectF yTitle; // the box of the title before its quarter turn
    bool yOnLeadingEdge = false;
    QList<LegendItemPlacement> legend;

    // The pixel of a data point; absent when a coordinate does not belong to its axis.
    std::optional<QPointF> pixel(const ChartPoint& point) const;

    // Pixel to data. Numbers are returned for any finite pixel (outside the plot too, so a
    // caller can clamp); categories only inside their bands.
    std::optional<double> xValueAt(double pixelX) const;
    std::optional<double> yValueAt(double pixelY) const;
    std::optional<QString> xCategoryAt(double pixelX) const;
    std::optional<QString> yCategoryAt(double pixelY) const;

    // The index of the data point nearest the pointer (pixels), within maxDistance.
    std::optional<qsizetype>
    nearestPoint(const QList<ChartPoint>& points, QPointF pointer,
                 NearestPoint::Metric metric = NearestPoint::Metric::Euclidean,
                 double maxDistance = std::numeric_limits<double>::infinity()) const;
};
