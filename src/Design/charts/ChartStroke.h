#pragma once

#include <QColor>
#include <QList>
#include <QPen>

// How a line, rule or outline is stroked. Lengths are in points, as a design states them; pen()
// turns the dash pattern into QPen's units of the pen width.
struct ChartStroke
{
    QColor color; // invalid: the colour of the mark's series
    double width = 1.0;
    QList<double> dash; // on, off, on, off ... in points; empty draws a solid line
    double dashPhase = 0;
    Qt::PenCapStyle cap = Qt::FlatCap;
    Qt::PenJoinStyle join = Qt::MiterJoin;
    double miterLimit = 10;

    static ChartStroke solid(const QColor& color, double width);
    static ChartStroke dashed(const QColor& color, double width, double on, double off);

    // The pen of this stroke in the given colour (the stroke's own when it has one).
    QPen pen(const QColor& fallbackColor = {}) const;
};
