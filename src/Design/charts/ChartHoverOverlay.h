#pragma once

#include "Design/charts/ChartValue.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QStringList>
#include <optional>

// What a chart shows over its marks while the pointer is on it: guide lines through a data
// value, rings around highlighted points and a small box of text lines.
struct ChartHoverOverlay
{
    struct Highlight
    {
        ChartPoint at{0.0, 0.0};
        QColor color; // invalid: the style's text colour
    };

    std::optional<ChartValue> x; // vertical guide across the plot
    std::optional<ChartValue> y; // horizontal guide across the plot
    QList<Highlight> highlights;
    QStringList lines; // tooltip text, plain; none: no box
    QColor guideColor; // invalid: the style's hover guide colour
    double guideWidth = 1;
};

// Where a tooltip box goes: right of and below the anchor, flipped to the other side where it
// would leave the plot, and kept inside the plot as far as it fits.
QRectF placeTooltip(QPointF anchor, QSizeF box, const QRectF& plot);
