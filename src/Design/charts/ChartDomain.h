#pragma once

#include "Design/charts/ChartAxis.h"
#include "Design/charts/NiceTicks.h"
#include "Design/charts/ValueExtent.h"

#include <QStringList>

struct Chart;

// What the marks of a chart put on one axis, and the domain and ticks that follow from it.
namespace ChartDomain {

struct AxisData
{
    ValueExtent numbers;
    ValueExtent positiveNumbers; // what a logarithmic axis can show
    QStringList categories;      // in order of first appearance
    bool hasBaseline = false;    // bars or areas measure along this axis from a base value
};

// Qt::Horizontal collects the x values, Qt::Vertical the y values.
AxisData collect(const Chart& chart, Qt::Orientation axis);

// Categorical when the axis names categories or the marks bring categories and no numbers.
bool isCategorical(const ChartAxis& axis, const AxisData& data);
// The axis's given order, else the order of appearance.
QStringList categories(const ChartAxis& axis, const AxisData& data);
// The numeric domain (fixed, or the data's extent widened to nice ticks) and its tick values
// (the given ones inside the domain, or nice ones).
NiceTicks::TickChoice ticks(const ChartAxis& axis, const AxisData& data, int approximateCount);
// The printf template of automatic labels for these ticks.
QString automaticFormat(const ChartAxis& axis, const NiceTicks::TickChoice& ticks);

} // namespace ChartDomain
