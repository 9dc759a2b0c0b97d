/*
 * Paints the hover layer: guide lines across the plot, a ring at each highlighted point and a
 * tooltip box with lines of text. The parts are painted in that order, and on the way they settle
 * one anchor point beside which the tooltip is placed. Values without a pixel are skipped, and the
 * painter's state is restored at the end.
 */
#include "Design/charts/ChartOverlayPainter.h"

#include "Design/charts/ChartGeometry.h"
#include "Design/charts/ChartHoverOverlay.h"
#include "Design/charts/ChartStyle.h"
#include "Design/charts/ChartText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>

namespace ChartOverlayPainter {

namespace {

constexpr double ringRadius = 5;
constexpr double tooltipPadding = 6;

} // namespace

void paint(QPainter& painter, const ChartHoverOverlay& overlay, const ChartGeometry& geometry,
           const ChartStyle& style)
{
    const QRectF& plot = geometry.plot;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen guide(overlay.guideColor.isValid() ? overlay.guideColor : style.hoverGuide,
               overlay.guideWidth);
    // A flat cap ends the guide at the plot's edge; Qt's default square cap would run half the
    // width past it.
    guide.setCapStyle(Qt::FlatCap);
    painter.setPen(guide);
    std::optional<QPointF> anchor;
    if (overlay.x) {
        if (const auto x = geometry.x.map(*overlay.x)) {
            painter.drawLine(QPointF(*x, plot.top()), QPointF(*x, plot.bottom()));
            anchor = QPointF(*x, plot.top());
        }
    }
    if (overlay.y) {
        if (const auto y = geometry.y.map(*overlay.y)) {
            painter.drawLine(QPointF(plot.left(), *y), QPointF(plot.right(), *y));
            // With both guides the anchor is their crossing; with this one alone it is the guide's
            // left end.
            anchor = QPointF(anchor ? anchor->x() : plot.left(), *y);
        }
    }
    for (const ChartHoverOverlay::Highlight& highlight : overlay.highlights) {
        const auto centre = geometry.pixel(highlight.at);
        if (!centre)
            continue;
        painter.setPen(QPen(highlight.color.isValid() ? highlight.color : style.text, 2));
        painter.setBrush(style.tooltipBackground);
        painter.drawEllipse(*centre, ringRadius, ringRadius);
        // If an x value is given, every placed highlight replaces the anchor and the last one
        // wins. Otherwise a y guide's anchor stays, and without any guide the first highlight sets
        // it.
        if (!anchor || overlay.x)
            anchor = *centre;
    }
    if (!overlay.lines.isEmpty()) {
        painter.setFont(style.labelFont);
        const QFontMetricsF metrics(style.labelFont);
        double width = 0;
        for (const QString& line : overlay.lines)
            width = std::max(width, ChartText::width(style.labelFont, line));
        const QSizeF box(width + 2 * tooltipPadding,
                         metrics.height() * overlay.lines.size() + 2 * tooltipPadding);
        const QRectF rect = placeTooltip(anchor.value_or(plot.topLeft()), box, plot);
        painter.setPen(QPen(style.tooltipBorder, 1));
        painter.setBrush(style.tooltipBackground);
        // The half-pixel inset keeps the one-pixel border inside the box.
        painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
        painter.setPen(style.text);
        double y = rect.top() + tooltipPadding;
        for (const QString& line : overlay.lines) {
            ChartText::draw(painter, style.labelFont,
                            QRectF(rect.left() + tooltipPadding, y, width, metrics.height()),
                            Qt::AlignLeft | Qt::AlignVCenter, line);
            y += metrics.height();
        }
    }
    painter.restore();
}

} // namespace ChartOverlayPainter
