#pragma once

#include "Design/charts/Chart.h"

#include <QColor>
#include <QList>

// The stroke colours of a chart's lines, in mark order: what a test of a chart's appearance
// compares with the theme's colours.
inline QList<QColor> lineStrokeColours(const Chart& chart)
{
    QList<QColor> colours;
    for (const ChartMark& mark : chart.marks)
        if (const auto* line = std::get_if<LineMark>(&mark))
            colours.append(line->stroke.color);
    return colours;
}
