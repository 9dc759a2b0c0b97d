/*
 * Turns a payoff curve set into one plottable line per horizon, and supplies the widths, breakeven
 * selection and texts that go with those lines. The functions share no mutable state, so they can
 * be called in any order. The horizon text is what ties them together: grouping compares it in
 * full, while the line width looks just at its prefix.
 */
#include "DerivativesModeler/NativePayoffChartSeries.h"

#include "DerivativesModeler/ModelerPayoffCurveSet.h"
#include "Design/ConsoleFormatters.h"
#include "Platform/NumberFormat.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace NativePayoffChartSeries {

namespace {

constexpr double expirationLineWidth = 2.6;
constexpr double earlierLineWidth = 1.8;

} // namespace

QString wholeDays(double days)
{
    // Truncation goes toward zero, so -1.5 gives -1. It happens before the range check, which then
    // sees a whole number.
    const auto whole = NumberFormat::toIntegerInRange(std::trunc(days), INT_MIN, INT_MAX);
    if (!whole)
        return QStringLiteral("\u2014");
    return QString::number(*whole);
}

QStringList horizonKeys(double todayDte, double midDte)
{
    return {QStringLiteral("Today (") + wholeDays(todayDte) + QStringLiteral("d)"),
            QStringLiteral("Mid (") + wholeDays(midDte) + QStringLiteral("d)"), expirationKey()};
}

QString expirationKey()
{
    return QStringLiteral("Expiration (0d)");
}

double lineWidth(QStringView horizon)
{
    // A prefix test, so the day suffix does not matter; it is case-sensitive.
    return horizon.startsWith(u"Expiration") ? expirationLineWidth : earlierLineWidth;
}

QList<HorizonLine> horizonLines(const ModelerPayoffCurveSet& curves, double unitMultiplier)
{
    QList<HorizonLine> lines;
    for (const ModelerPayoffPoint& point : curves.points) {
        // Points of one horizon need not be adjacent: each point searches the lines built so far.
        auto line = std::find_if(lines.begin(), lines.end(), [&point](const HorizonLine& l) {
            return l.horizon == point.horizon;
        });
        if (line == lines.end()) {
            lines.append(HorizonLine{point.horizon, {}});
            // Appending can move the list's storage, so the iterator is taken afresh.
            line = std::prev(lines.end());
        }
        line->points.append(QPointF(point.spot, point.pnlPerShare * unitMultiplier));
    }
    return lines;
}

QList<double> breakevensWithinCurves(const ModelerPayoffCurveSet& curves,
                                     const QList<double>& breakevens)
{
    if (curves.points.isEmpty())
        return breakevens;
    // The points need not be sorted by spot; the range spans every horizon together.
    const auto [lowest, highest] = std::minmax_element(
        curves.points.cbegin(), curves.points.cend(),
        [](const ModelerPayoffPoint& a, const ModelerPayoffPoint& b) { return a.spot < b.spot; });
    QList<double> within;
    for (double breakeven : breakevens) {
        // Both ends count as inside: for spots 100 to 180, 180 stays and 180.01 is dropped.
        if (breakeven >= lowest->spot && breakeven <= highest->spot)
            within.append(breakeven);
    }
    return within;
}

QString xAxisTitle()
{
    return QStringLiteral("Underlying Price ($)");
}

QString yAxisTitle(double unitMultiplier)
{
    return unitMultiplier > 1 ? QStringLiteral("Theoretical P&L ($/contract)")
                              : QStringLiteral("Theoretical P&L ($/share)");
}

QString spotAnnotation(double spot)
{
    return QStringLiteral("Spot ") + ConsoleFormatters::currency(spot, 2, false);
}

} // namespace NativePayoffChartSeries
