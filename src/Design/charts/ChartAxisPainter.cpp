#include "Design/charts/ChartAxisPainter.h"

#include "Design/charts/Chart.h"
#include "Design/charts/ChartGeometry.h"
#include "Design/charts/ChartStyle.h"

#include <QFontMetricsF>
#include <QPainter>

namespace ChartAxisPainter {

namespace {

QPen hairline(const QColor& colour)
{
    QPen pen(colour, 1);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

// Grid and tick lines fall on pixel centres so a 1-point line stays crisp.
double crisp(double pixel)
{
    return std::floor(pixel) + 0.5;
}

void paintXAxis(QPainter& painter, const ChartAxis& axis, const ChartGeometry& geometry,
                const ChartStyle& style)
{
    const QRectF& plot = geometry.plot;
    const double labelTop =
        plot.bottom() + (axis.showsTicks ? style.tickLength : 0) + style.labelGap;
    const QFontMetricsF metrics(style.labelFont);
    for (const AxisTick& tick : geometry.xTicks) {
        const double x = geometry.x.isCategorical() ? tick.pixel : crisp(tick.pixel);
        if (axis.showsTicks) {
            painter.setPen(hairline(style.tick));
            painter.drawLine(QPointF(x, plot.bottom()),
                             QPointF(x, plot.bottom() + style.tickLength));
        }
        if (axis.showsLabels && !tick.label.isEmpty()) {
            const double width = metrics.horizontalAdvance(tick.label);
            painter.setPen(style.secondaryText);
            painter.drawText(QRectF(tick.pixel - width / 2, labelTop, width, metrics.height()),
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
    const double tick = axis.showsTicks && !categorical ? style.tickLength : 0;
    const QFontMetricsF metrics(style.labelFont);
    for (const AxisTick& mark : geometry.yTicks) {
        const double y = categorical ? mark.pixel : crisp(mark.pixel);
        if (tick > 0) {
            const double edge = leading ? plot.left() : plot.right();
            painter.setPen(hairline(style.tick));
            painter.drawLine(QPointF(edge, y), QPointF(leading ? edge - tick : edge + tick, y));
        }
        if (axis.showsLabels && !mark.label.isEmpty()) {
            const double width = metrics.horizontalAdvance(mark.label);
            const double gap = tick + style.labelGap;
            const double left = leading ? plot.left() - gap - width : plot.right() + gap;
            painter.setPen(style.secondaryText);
            painter.drawText(
                QRectF(left, mark.pixel - metrics.height() / 2, width, metrics.height()),
                (leading ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, mark.label);
        }
    }
}

void paintTitles(QPainter& painter, const Chart& chart, const ChartGeometry& geometry,
                 const ChartStyle& style)
{
    painter.setFont(style.titleFont);
    painter.setPen(style.text);
    if (!geometry.xTitle.isEmpty())
        painter.drawText(geometry.xTitle, Qt::AlignCenter, chart.xAxis.title);
    if (!geometry.yTitle.isEmpty()) {
        // Read bottom to top, as vertical titles are.
        const QRectF& box = geometry.yTitle;
        painter.save();
        painter.translate(box.center());
        painter.rotate(-90);
        painter.drawText(QRectF(-box.height() / 2, -box.width() / 2, box.height(), box.width()),
                         Qt::AlignCenter, chart.yAxis.title);
        painter.restore();
    }
}

} // namespace

void paintGrid(QPainter& painter, const Chart& chart, const ChartGeometry& geometry,
               const ChartStyle& style)
{
    const QRectF& plot = geometry.plot;
    painter.save();
    painter.setPen(hairline(style.grid));
    // Categories have no gridlines: the bands themselves separate them.
    if (!chart.xAxis.hidden && chart.xAxis.showsGrid && !geometry.x.isCategorical())
        for (const AxisTick& tick : geometry.xTicks)
            painter.drawLine(QPointF(crisp(tick.pixel), plot.top()),
                             QPointF(crisp(tick.pixel), plot.bottom()));
    if (!chart.yAxis.hidden && chart.yAxis.showsGrid && !geometry.y.isCategorical())
        for (const AxisTick& tick : geometry.yTicks)
            painter.drawLine(QPointF(plot.left(), crisp(tick.pixel)),
                             QPointF(plot.right(), crisp(tick.pixel)));
    painter.restore();
}

void paintAxes(QPainter& painter, const Chart& chart, const ChartGeometry& geometry,
               const ChartStyle& style)
{
    painter.save();
    painter.setFont(style.labelFont);
    if (!chart.xAxis.hidden)
        paintXAxis(painter, chart.xAxis, geometry, style);
    if (!chart.yAxis.hidden)
        paintYAxis(painter, chart.yAxis, geometry, style);
    paintTitles(painter, chart, geometry, style);
    painter.restore();
}

} // namespace ChartAxisPainter
