#pragma once

#include "Design/charts/ChartAnnotation.h"
#include "Design/charts/ChartStroke.h"
#include "Design/charts/ChartValue.h"

#include <QColor>
#include <QList>
#include <QString>
#include <optional>
#include <variant>

// The marks a chart is made of. Each is plain data: where (in data values), what it belongs to
// (its series) and how it looks. A colour left invalid is taken from the chart's colour scale by
// series; such a series then appears in the automatic legend.

enum class PointSymbol
{
    Circle,
    Square,
    Triangle,
    Diamond
};

// A polyline through its points in list order. Points that cannot be placed (a non-finite
// number, an unknown category) are left out and the line joins their neighbours.
struct LineMark
{
    QString series;
    QList<ChartPoint> points;
    ChartStroke stroke;
    // Symbols on the vertices, as when each point also carries a point mark.
    std::optional<PointSymbol> symbol;
    double symbolSize = 30; // area in square points
};

struct AreaPoint
{
    ChartValue x;
    double low = 0;
    double high = 0;
};

// The band between a lower and an upper series, joined in list order.
struct AreaMark
{
    QString series;
    QList<AreaPoint> points;
    QColor fill;
};

// A straight rule across the plot: horizontal at a y value or vertical at an x value, from the
// plot's edge to edge unless a start and end along the other axis are given.
struct RuleMark
{
    Qt::Orientation orientation = Qt::Horizontal;
    ChartValue at = 0.0;
    std::optional<ChartValue> from;
    std::optional<ChartValue> to;
    ChartStroke stroke;
    QList<ChartAnnotation> annotations; // anchored to the rule's extent

    static RuleMark horizontal(const ChartValue& y, const ChartStroke& stroke);
    static RuleMark vertical(const ChartValue& x, const ChartStroke& stroke);
};

struct PointMark
{
    ChartPoint at{0.0, 0.0};
    QString series;
    QColor color;
    double symbolSize = 30;            // area in square points: 64 draws an 8-point symbol
    std::optional<PointSymbol> symbol; // absent: the series' symbol when the chart assigns
                                       // them, else a circle
    QList<ChartAnnotation> annotations;
};

// A bar on a categorical axis from start to end along the value axis (floating when start is
// not 0). Vertical bars stand on the x categories, horizontal ones on the y categories.
struct BarMark
{
    ChartValue category = QString();
    double start = 0;
    double end = 0;
    Qt::Orientation orientation = Qt::Vertical;
    QString series;
    QColor fill;
    double opacity = 1;
    double widthRatio = 0.6; // of the band, or of the series' slot when dodged
    double cornerRadius = 0;
    // Side by side within the band, one slot per series of the chart's dodged bars.
    bool dodgeBySeries = false;
    QList<ChartAnnotation> annotations;
};

// A filled rectangle between data values; an absent bound reaches the plot's edge (a band that
// spans the whole height). A category bound covers its whole band.
struct RectangleMark
{
    std::optional<ChartValue> xStart;
    std::optional<ChartValue> xEnd;
    std::optional<ChartValue> yStart;
    std::optional<ChartValue> yEnd;
    QString series;
    QColor fill;
    double cornerRadius = 0;
};

using ChartMark = std::variant<RuleMark, LineMark, AreaMark, PointMark, BarMark, RectangleMark>;

// The series a mark belongs to ("" when none) and whether it takes its colour from the chart's
// colour scale.
QString seriesOf(const ChartMark& mark);
bool isColouredBySeries(const ChartMark& mark);
