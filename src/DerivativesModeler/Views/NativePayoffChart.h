#pragma once

#include <QList>

struct Chart;
struct ModelerPayoffCurveSet;

// The payoff chart as marks of the chart layer: a dashed zero rule, a dashed spot rule with its
// price tag, a dotted rule at each breakeven, then one line per horizon coloured by the
// horizon's key (today electric blue, mid slate violet, expiration emerald). Theme colours are
// resolved for the appearance in use, so the chart is made again after a palette change.
namespace NativePayoffChart {

Chart make(const ModelerPayoffCurveSet& curves, double spot, const QList<double>& breakevens,
           double unitMultiplier);

} // namespace NativePayoffChart
