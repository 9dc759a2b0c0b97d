#pragma once

#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QStringView>

struct ModelerPayoffCurveSet;

// What the payoff chart plots, apart from how it is drawn: the three horizon keys its colour
// scale knows, one line per horizon with the P&L scaled to the unit shown, and its texts.
namespace NativePayoffChartSeries {

// A day count as a whole number, its fraction dropped (30.9 reads 30); an em dash for a count
// that is not finite or lies beyond the integer range.
QString wholeDays(double days);

// "Today (30d)", "Mid (15d)" and "Expiration (0d)", in that order.
QStringList horizonKeys(double todayDte, double midDte);
QString expirationKey();

// The expiration line is drawn wider than the two earlier horizons.
double lineWidth(QStringView horizon);

// The points of one horizon in the order they stand in the curve set; x is the spot and y the
// P&L per share times the unit multiplier.
struct HorizonLine
{
    QString horizon;
    QList<QPointF> points;

    friend bool operator==(const HorizonLine&, const HorizonLine&) = default;
};

// One line per horizon text, in order of first appearance.
QList<HorizonLine> horizonLines(const ModelerPayoffCurveSet& curves, double unitMultiplier);

// The breakevens that lie within the curves' spot range. A breakeven far outside it is still
// reported beside the chart; drawing its rule would stretch the axis and squeeze the curves
// into a sliver. With no points every breakeven is kept, as the chart then shows only rules.
QList<double> breakevensWithinCurves(const ModelerPayoffCurveSet& curves,
                                     const QList<double>& breakevens);

QString xAxisTitle();
// Per contract when the multiplier is above 1, per share otherwise.
QString yAxisTitle(double unitMultiplier);
// "Spot $142.00": two decimals, never a plus sign.
QString spotAnnotation(double spot);

} // namespace NativePayoffChartSeries
