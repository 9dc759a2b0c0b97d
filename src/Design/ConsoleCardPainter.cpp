/*
 * Builds rounded-rectangle paths and paints them as fills and outlines with the caller's painter.
 * The plate functions layer these steps, fill first, then border, then any bevel, since each step
 * paints over the one before. Theme colours are resolved at each call, so a repaint picks up the
 * appearance of that moment.
 */
#include "Design/ConsoleCardPainter.h"

#include "Design/ConsoleTheme.h"

#include <QPainter>
#include <QRectF>

#include <algorithm>

namespace ConsoleCardPainter {

QPainterPath cardShape(const QRectF& rect, qreal radius)
{
    QPainterPath path;
    // Half the shorter side is the largest radius that fits: a 40 by 10 rect asked for 8 gets 5.
    // Neither side may be negative, as std::clamp needs an upper bound of at least zero.
    const qreal fitted = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2.0);
    path.addRoundedRect(rect, fitted, fitted);
    return path;
}

void fillCard(QPainter& painter, const QRectF& rect, qreal radius, const QColor& fill)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(cardShape(rect, radius), fill);
    painter.restore();
}

void strokeCardBorder(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color,
                      qreal lineWidth)
{
    const qreal half = lineWidth / 2.0;
    const QRectF inside = rect.adjusted(half, half, -half, -half);
    // A rect no larger than the line width in either direction has no room left for an outline.
    if (inside.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, lineWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The radius shrinks with the inset, so the curves stay concentric with the fill: radius 8 at
    // width 1 gives 7.5.
    painter.drawPath(cardShape(inside, std::max(0.0, radius - half)));
    painter.restore();
}

void paintTopBevel(QPainter& painter, const QRectF& rect, qreal inset)
{
    // A width of 100 with an inset of 8 leaves a band 84 wide.
    const QRectF band(rect.left() + inset, rect.top(), rect.width() - 2.0 * inset, 1.0);
    if (band.width() <= 0.0)
        return;
    painter.fillRect(band, ConsoleTheme::machinedBevel().resolved());
}

void paintRaisedPlate(QPainter& painter, const QRectF& rect, qreal radius, qreal bevelInset)
{
    fillCard(painter, rect, radius, ConsoleTheme::surfacePrimary().resolved());
    strokeCardBorder(painter, rect, radius, ConsoleTheme::hairline().resolved());
    paintTopBevel(painter, rect, bevelInset);
}

void paintSegmentPlate(QPainter& painter, const QRectF& rect, qreal radius, bool selected)
{
    if (!selected)
        return;
    fillCard(painter, rect, radius, ConsoleTheme::surfaceElevated().resolved());
    strokeCardBorder(painter, rect, radius, ConsoleTheme::strongHairline().resolved());
}

} // namespace ConsoleCardPainter
