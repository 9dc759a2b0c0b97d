/*
 * Finds what values a chart's marks place on an axis and turns them into a domain with ticks.
 * collect() runs first, once for each direction, and its AxisData feeds the other functions.
 * isCategorical() then tells whether categories() or ticks() applies. automaticFormat() takes the
 * result of ticks(), since linear labels depend on the chosen ticks.
 */
#include "Design/charts/ChartDomain.h"

#include "Design/charts/Chart.h"

namespace ChartDomain {

namespace {

// Sorts incoming values into the fields of an AxisData it refers to but doesn't own, so that data
// must outlive it. The overloads let collectMark() pass plain numbers, chart values and optional
// values alike; an absent one adds nothing.
class Collector
{
public:
    explicit Collector(AxisData& data) : m_data(data) {}

    void add(const ChartValue& value)
    {
        if (value.isCategory()) {
            if (!m_data.categories.contains(value.category()))
                m_data.categories.append(value.category());
            return;
        }
        add(value.number());
    }
    void add(double number)
    {
        // Positive numbers are also tracked apart, because zero and negatives have no logarithm.
        // Values -5, 0 and 3 leave only 3 for a logarithmic axis.
        m_data.numbers.include(number);
        if (number > 0)
            m_data.positiveNumbers.include(number);
    }
    void add(const std::optional<ChartValue>& value)
    {
        if (value)
            add(*value);
    }
    void markBaseline() { m_data.hasBaseline = true; }

private:
    AxisData& m_data;
};

// Adds the part of one mark that lies on the wanted axis; horizontal means the x axis.
void collectMark(const ChartMark& mark, bool horizontal, Collector& out)
{
    if (const auto* line = std::get_if<LineMark>(&mark)) {
        for (const ChartPoint& point : line->points)
            out.add(horizontal ? point.x : point.y);
    } else if (const auto* area = std::get_if<AreaMark>(&mark)) {
        for (const AreaPoint& point : area->points) {
            if (horizontal) {
                out.add(point.x);
            } else {
                out.add(point.low);
                out.add(point.high);
            }
        }
        // An area's low and high are y values, so only the y axis gets a baseline from it.
        if (!horizontal)
            out.markBaseline();
    } else if (const auto* rule = std::get_if<RuleMark>(&mark)) {
        // A vertical rule stands at one x and runs along y. The comparison is true for a vertical
        // rule on the x axis and a horizontal one on the y axis, where only its single position
        // counts.
        const bool alongThisAxis = (rule->orientation == Qt::Vertical) == horizontal;
        if (alongThisAxis) {
            out.add(rule->at);
        } else {
            out.add(rule->from);
            out.add(rule->to);
        }
    } else if (const auto* point = std::get_if<PointMark>(&mark)) {
        out.add(horizontal ? point->at.x : point->at.y);
    } else if (const auto* bar = std::get_if<BarMark>(&mark)) {
        // The same comparison for bars: a vertical bar has its category on x and its start and end
        // on y.
        const bool categoryAxis = (bar->orientation == Qt::Vertical) == horizontal;
        if (categoryAxis) {
            out.add(bar->category);
        } else {
            out.add(bar->start);
            out.add(bar->end);
            out.markBaseline();
        }
    } else if (const auto* rect = std::get_if<RectangleMark>(&mark)) {
        out.add(horizontal ? rect->xStart : rect->yStart);
        out.add(horizontal ? rect->xEnd : rect->yEnd);
    }
}

} // namespace

AxisData collect(const Chart& chart, Qt::Orientation axis)
{
    AxisData data;
    Collector collector(data);
    for (const ChartMark& mark : chart.marks)
        collectMark(mark, axis == Qt::Horizontal, collector);
    return data;
}

bool isCategorical(const ChartAxis& axis, const AxisData& data)
{
    if (!axis.categories.isEmpty())
        return true;
    // When the marks bring both numbers and categories, the axis is numeric and the categories
    // find no place on it.
    return !data.categories.isEmpty() && data.numbers.isEmpty();
}

QStringList categories(const ChartAxis& axis, const AxisData& data)
{
    return axis.categories.isEmpty() ? data.categories : axis.categories;
}

NiceTicks::TickChoice ticks(const ChartAxis& axis, const AxisData& data, int approximateCount)
{
    const bool logarithmic = axis.scaleKind == ChartAxis::ScaleKind::Logarithmic;
    NiceTicks::TickChoice choice;
    if (axis.domain) {
        const auto [low, high] = *axis.domain;
        choice = logarithmic ? NiceTicks::logarithmic(low, high, approximateCount)
                             : NiceTicks::linear(low, high, approximateCount);
        // Puts the fixed limits back in case the tick choice widened them. Limits that are not
        // finite, not ascending or not positive on a logarithmic axis are passed over, and the
        // domain from NiceTicks stands.
        if (std::isfinite(low) && std::isfinite(high) && low < high && (!logarithmic || low > 0)) {
            choice.low = low;
            choice.high = high;
        }
    } else if (logarithmic) {
        // includesZero has no effect here, as a logarithmic axis can't reach zero. Without
        // positive data the domain is built from 1 to 10.
        const ValueExtent& extent = data.positiveNumbers;
        choice = extent.isEmpty()
                     ? NiceTicks::logarithmic(1, 10, approximateCount)
                     : NiceTicks::logarithmic(extent.low(), extent.high(), approximateCount);
    } else {
        ValueExtent extent = data.numbers;
        // An explicit setting wins over the baseline rule. Bars with values from 40 to 90 give an
        // extent from 0 to 90, unless includesZero is false.
        if (axis.includesZero.value_or(data.hasBaseline))
            extent.include(0.0);
        choice = extent.isEmpty()
                     ? NiceTicks::linear(0, 1, approximateCount)
                     : NiceTicks::linear(extent.low(), extent.high(), approximateCount);
    }

    // This has to be a copy, since choice.values is cleared before the loop reads the candidates.
    // The filter drops ticks outside a fixed domain: with limits 3 and 97, ticks at 0 and 100 go.
    // Given tick values never widen the domain.
    const QList<double> candidates = axis.tickValues.isEmpty() ? choice.values : axis.tickValues;
    choice.values.clear();
    for (double value : candidates)
        if (std::isfinite(value) && value >= choice.low && value <= choice.high)
            choice.values.append(value);
    return choice;
}

QString automaticFormat(const ChartAxis& axis, const NiceTicks::TickChoice& ticks)
{
    if (axis.scaleKind == ChartAxis::ScaleKind::Logarithmic)
        return NiceTicks::automaticLogarithmicFormat();
    return NiceTicks::automaticFormat(ticks);
}

} // namespace ChartDomain
