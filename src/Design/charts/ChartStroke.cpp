#include "Design/charts/ChartStroke.h"

ChartStroke ChartStroke::solid(const QColor& color, double width)
{
    ChartStroke stroke;
    stroke.color = color;
    stroke.width = width;
    return stroke;
}

ChartStroke ChartStroke::dashed(const QColor& color, double width, double on, double off)
{
    ChartStroke stroke = solid(color, width);
    stroke.dash = {on, off};
    return stroke;
}

QPen ChartStroke::pen(const QColor& fallbackColor) const
{
    QPen pen(color.isValid() ? color : fallbackColor);
    pen.setWidthF(width);
    pen.setCapStyle(cap);
    pen.setJoinStyle(join);
    pen.setMiterLimit(miterLimit);
    if (!dash.isEmpty()) {
        // QPen measures dashes in pen widths; a hairline (width 0) draws one pixel wide.
        const double unit = width > 0 ? width : 1.0;
        QList<qreal> pattern;
        for (double length : dash)
            pattern.append(length / unit);
        // QPen needs on/off pairs; an odd list is repeated once, as SVG dash arrays are.
        if (pattern.size() % 2 == 1)
            pattern += pattern;
        pen.setDashPattern(pattern);
        pen.setDashOffset(dashPhase / unit);
    }
    return pen;
}
