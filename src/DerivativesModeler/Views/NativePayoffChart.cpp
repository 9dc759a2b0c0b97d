/*
 * Turns payoff curves, a spot price and breakevens into a Chart value, keeping nothing between
 * calls. The helpers each build one rule, and make adds them before the curve lines. A line finds
 * its colour through its horizon string, which has to equal one of the keys in the colour table.
 */
#include "DerivativesModeler/Views/NativePayoffChart.h"

#include "DerivativesModeler/ModelerPayoffCurveSet.h"
#include "DerivativesModeler/NativePayoffChartSeries.h"
#include "Design/ConsoleFont.h"
#include "Design/ConsoleTheme.h"
#include "Design/charts/Chart.h"

namespace NativePayoffChart {

namespace {

RuleMark zeroRule()
{
    // Zero needs no unit multiplier, since 0 × 100 is still 0. The stroke is 1 wide, with dashes
    // and gaps of 4.
    return RuleMark::horizontal(0.0,
                                ChartStroke::dashed(ConsoleTheme::hairline().resolved(), 1, 4, 4));
}

RuleMark spotRule(double spot)
{
    // The spot is a position on the x axis, so it is not scaled by the unit multiplier.
    RuleMark rule = RuleMark::vertical(
        spot,
        ChartStroke::dashed(ConsoleTheme::signalCyan().withOpacity(0.75).resolved(), 1.2, 3, 3));
    ChartAnnotation tag;
    tag.text = NativePayoffChartSeries::spotAnnotation(spot);
    tag.position = ChartAnnotation::Position::Top;
    tag.alignment = ChartAnnotation::Alignment::Leading;
    tag.font = ConsoleFont::technicalID();
    tag.color = ConsoleTheme::signalCyan().resolved();
    tag.background = ConsoleTheme::surfaceElevated().resolved();
    tag.cornerRadius = 4;
    tag.padding = QMarginsF(6, 2, 6, 2);
    rule.annotations.append(tag);
    return rule;
}

RuleMark breakevenRule(double breakeven)
{
    return RuleMark::vertical(
        breakeven,
        ChartStroke::dashed(ConsoleTheme::violetSoft().withOpacity(0.75).resolved(), 1, 2, 3));
}

} // namespace

Chart make(const ModelerPayoffCurveSet& curves, double spot, const QList<double>& breakevens,
           double unitMultiplier)
{
    using namespace NativePayoffChartSeries;
    Chart chart;
    chart.add(zeroRule()).add(spotRule(spot));
    // An empty result adds no rules.
    for (double breakeven : breakevensWithinCurves(curves, breakevens))
        chart.add(breakevenRule(breakeven));
    for (const HorizonLine& line : horizonLines(curves, unitMultiplier)) {
        LineMark mark;
        mark.series = line.horizon;
        mark.stroke.width = lineWidth(line.horizon);
        mark.stroke.cap = Qt::RoundCap;
        mark.stroke.join = Qt::RoundJoin;
        for (const QPointF& point : line.points)
            mark.points.append({point.x(), point.y()});
        chart.add(mark);
    }

    // The keys are read by position as today, mid and expiration, so the list must hold at least
    // three entries in that order.
    const QStringList keys = horizonKeys(curves.todayDte, curves.midDte);
    chart.seriesColors = {{keys[0], ConsoleTheme::electricBlue().resolved()},
                          {keys[1], ConsoleTheme::slateViolet().resolved()},
                          {keys[2], ConsoleTheme::emerald().resolved()}};
    chart.xAxis.title = xAxisTitle();
    // The multiplier that scales the lines also picks this title, so the axis and the plotted
    // values stay in the same unit.
    chart.yAxis.title = yAxisTitle(unitMultiplier);
    return chart;
}

} // namespace NativePayoffChart
