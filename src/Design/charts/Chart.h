#pragma once

#include "Design/charts/ChartAxis.h"
#include "Design/charts/ChartLegend.h"
#include "Design/charts/ChartMark.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

struct ChartStyle;

// A chart as a value: marks in drawing order, the two axes, the colour scale by series and the
// legend. ChartLayout places it in a size; ChartPainter draws it.
struct Chart
{
    QList<ChartMark> marks;
    ChartAxis xAxis;
    ChartAxis yAxis;
    ChartLegend legend;
    // The colour scale: series name to colour, in legend order. Series coloured by the scale but
    // missing here take the style's palette colours in order of appearance.
    QList<std::pair<QString, QColor>> seriesColors;
    // Give each series its own point symbol (circle, square, triangle, diamond, ...).
    bool symbolsBySeries = false;

    Chart& add(const ChartMark& mark)
    {
        marks.append(mark);
        return *this;
    }

    // Series in colour-scale order, then the rest in order of appearance.
    QStringList seriesOrder() const;
    QColor seriesColor(const QString& series, const ChartStyle& style) const;
    PointSymbol seriesSymbol(const QString& series) const;
    // The series that dodged bars split their bands into, in series order.
    QStringList dodgeSlots() const;

    // The legend's entries: the given ones, or one per series the colour scale colours.
    QList<ChartLegendEntry> legendEntries(const ChartStyle& style) const;
    bool showsLegend(const ChartStyle& style) const;
};
