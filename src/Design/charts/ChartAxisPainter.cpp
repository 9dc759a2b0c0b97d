/*
 * Draws a chart's grid, ticks, tick labels and axis titles from positions already computed in
 * ChartGeometry. paintGrid() and paintAxes() are separate so that the marks can be drawn between
 * them. Lines are snapped to pixel centres, while labels keep the exact tick position. Lines are
 * filled or blitted as one-pixel strips and never stroked with a pen, so only text depends on the
 * painter's pen.
 */
#include "Design/charts/ChartAxisPainter.h"

#include "Design/charts/Chart.h"
#include "Design/charts/ChartGeometry.h"
#include "Design/charts/ChartRaster.h"
#include "Design/charts/ChartStyle.h"
#include "Design/charts/ChartText.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace ChartAxisPainter {

namespace {

// Grid and tick lines fall on pixel centres so a 1-point line stays crisp.
double crisp(double pixel)
{
    // Both 12.0 and 12.9 become 12.5, so a line one point wide covers exactly 12 to 13.
    return std::floor(pixel) + 0.5;
}

// 1-point hairlines with flat caps along an axis, centred on pixel centres, are filled as the
// one-pixel rectangles an aliased line covers. A translucent rectangle fills fast when it is
// wide; a tall one-pixel column is blended row by row, each row a span of its own, which costs
// a hundred times more than blitting a one-pixel image of the column. So vertical lines of the
// same length and colour are blitted from one column image.
void verticalHairlines(QPainter& painter, const QList<double>& xs, double top, double bottom,
                       const QColor& colour)
{
    if (xs.isEmpty() || !colour.isValid())
        return;
    const double low = std::min(top, bottom);
    const double high = std::max(top, bottom);
    // Where the painter doesn't work in whole pixels, a one-pixel image would not match the line,
    // so each line is filled as a rectangle at its own coordinates.
    if (!ChartRaster::paintsWholePixels(painter)) {
        for (double x : xs)
            painter.fillRect(QRectF(x - 0.5, low, 1, high - low), colour);
        return;
    }
    // All lines share top and bottom, so the rows covered by the first one set the start and
    // height of the column image for all. If it covers no pixels, none of the lines is drawn.
    const QRect first = ChartRaster::coveredPixels(QRectF(xs.first() - 0.5, low, 1, high - low));
    if (first.isEmpty())
        return;
    QImage column(1, first.height(), QImage::Format_ARGB32_Premultiplied);
    column.fill(colour);
    // x is the line's centre, so x - 0.5 is its left edge: 12.5 lands in column 12. Rounding
    // matters for category ticks, which are not snapped beforehand.
    for (double x : xs)
        painter.drawImage(QPoint(qRound(x - 0.5), first.top()), column);
}

void horizontalHairline(QPainter& painter, double y, double left, double right,
                        const QColor& colour)
{
    // The ends may come in either order; a tick on a leading y axis runs leftwards from the plot's
    // edge.
    painter.fillRect(QRectF(std::min(left, right), y - 0.5, std::abs(right - left), 1), colour);
}

void paintXAxis(QPainter& painter, const ChartAxis& axis, const ChartGeometry& geometry,
                const ChartStyle& style)
{
    const QRectF& plot = geometry.plot;
    // Labels move up when ticks are off. With the plot's bottom at 200, a tick of 4 and a gap of
    // 2, they start at 206, or at 202 without ticks.
    const double labelTop =
        plot.bottom() + (axis.showsTicks ? style.tickLength : 0) + style.labelGap;
    const double labelHeight = QFontMetricsF(style.labelFont).height();
    for (const AxisTick& tick : geometry.xTicks) {
        const double x = geometry.x.isCategorical() ? tick.pixel : crisp(tick.pixel);
        if (axis.showsTicks)
            verticalHairlines(painter, {x}, plot.bottom(), plot.bottom() + style.tickLength,
                              style.tick);
        if (axis.showsLabels && !tick.label.isEmpty()) {
            // The box is as wide as the text and centred on the unsnapped tick position, so
            // snapping the line doesn't shift the label.
            const double width = ChartText::width(style.labelFont, tick.label);
            painter.setPen(style.secondaryText);
            ChartText::draw(painter, style.labelFont,
                            QRectF(tick.pixel - width / 2, labelTop, width, labelHeight),
                            Qt::AlignCenter, tick.label);
        }
    }
}

void paintYAxis(QPainter& painter, const ChartAxis& axis, const ChartGeometry& geometry,
                const ChartStyle& style)
{
    const QRectF& plot = geometry.plot;
    const bool leading = geometry.yOnLeadingEdge;
    const bool categorical = geometry.y.isCategorical();
    // A categorical y axis has no tick marks, and the zero length also closes the space its labels
    // would otherwise leave for them.
    const double tick = axis.showsTicks && !categorical ? style.tickLength : 0;
    const double labelHeight = QFontMetricsF(style.labelFont).height();
    for (const AxisTick& mark : geometry.yTicks) {
        const double y = categorical ? mark.pixel : crisp(mark.pixel);
        if (tick > 0) {
            const double edge = leading ? plot.left() : plot.right();
            horizontalHairline(painter, y, edge, leading ? edge - tick : edge + tick, style.tick);
        }
        if (axis.showsLabels && !mark.label.isEmpty()) {
            const double width = ChartText::width(style.labelFont, mark.label);
            const double gap = tick + style.labelGap;
            // On the leading edge the label's right side must meet the gap, so its width is
            // subtracted; on the other side the text simply starts after the gap.
            const double left = leading ? plot.left() - gap - width : plot.right() + gap;
            painter.setPen(style.secondaryText);
            ChartText::draw(painter, style.labelFont,
                            QRectF(left, mark.pixel - labelHeight / 2, width, labelHeight),
                            (leading ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                            mark.label);
        }
    }
}

void paintTitles(QPainter& painter, const Chart& chart, const ChartGeometry& geometry,
                 const ChartStyle& style)
{
    painter.setFont(style.titleFont);
    painter.setPen(style.text);
    if (!geometry.xTitle.isEmpty())
        ChartText::draw(painter, style.titleFont, geometry.xTitle, Qt::AlignCenter,
                        chart.xAxis.title);
    if (!geometry.yTitle.isEmpty()) {
        // Read bottom to top, as vertical titles are.
        const QRectF& box = geometry.yTitle;
        // The translation and rotation must not outlast this title, or later drawing would be
        // turned as well.
        painter.save();
        painter.translate(box.center());
        painter.rotate(-90);
        // In the rotated system the box's width and height change places around the origin. A box
        // 20 wide and 100 high becomes a rectangle from (-50, -10), 100 wide and 20 high.
        ChartText::draw(painter, style.titleFont,
                        QRectF(-box.height() / 2, -box.width() / 2, box.height(), box.width()),
                        Qt::AlignCenter, chart.yAxis.title);
        painter.restore();
    }
}

} // namespace

void paintGrid(QPainter& painter, const Chart& chart, const ChartGeometry& geometry,
               const ChartStyle& style)
{
    const QRectF& plot = geometry.plot;
    // Categories have no gridlines: the bands themselves separate them.
    if (!chart.xAxis.hidden && chart.xAxis.showsGrid && !geometry.x.isCategorical()) {
        // The lines are gathered for a single call so that they can share one column image.
        QList<double> xs;
        xs.reserve(geometry.xTicks.size());
        for (const AxisTick& tick : geometry.xTicks)
            xs.append(crisp(tick.pixel));
        verticalHairlines(painter, xs, plot.top(), plot.bottom(), style.grid);
    }
    if (!chart.yAxis.hidden && chart.yAxis.showsGrid && !geometry.y.isCategorical())
        for (const AxisTick& tick : geometry.yTicks)
            horizontalHairline(painter, crisp(tick.pixel), plot.left(), plot.right(), style.grid);
}

void paintAxes(QPainter& painter, const Chart& chart, const ChartGeometry& geometry,
               const ChartStyle& style)
{
    // The axis and title helpers change the font and pen; saving here keeps those changes from the
    // caller.
    painter.save();
    painter.setFont(style.labelFont);
    if (!chart.xAxis.hidden)
        paintXAxis(painter, chart.xAxis, geometry, style);
    if (!chart.yAxis.hidden)
        paintYAxis(painter, chart.yAxis, geometry, style);
    // Titles depend on whether their boxes in the geometry are empty, not on the hidden flags
    // tested above.
    paintTitles(painter, chart, geometry, style);
    painter.restore();
}

} // namespace ChartAxisPainter
