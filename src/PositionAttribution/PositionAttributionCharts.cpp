/*
 * Turns the laboratory's reports and numbers into display text, colour roles and chart points,
 * with no painting and no state between calls. For the waterfall, waterfallBars builds the list,
 * and the colour, focus, opacity and share helpers then work on its bars; the selection they share
 * is a bar's label, not its id. The history charts go through seriesOf, which flattens optional
 * fields into points, while curveSeries does the same for the sensitivity curves. Missing values
 * become a fixed text, an empty string or a skipped point, not a zero.
 */
#include "PositionAttribution/PositionAttributionCharts.h"

#include "Platform/ExportFileName.h"
#include "Platform/NumberFormat.h"

#include <cmath>

namespace PositionAttributionCharts {

namespace {

// "+" or "-" before an amount shown as `shown`. An amount that reads as zero is written as zero
// is, without a sign, whichever side of zero it lies: never "-$0" or "+$0".
QString dollarSign(double dollars, const QString& shown, int decimals)
{
    // The test is on the rounded text, not the number: -0.4 at 0 decimals reads "0" and gets no
    // sign. `shown` must therefore be formatted from the magnitude with the same `decimals`.
    if (shown == NumberFormat::fixed(0.0, decimals))
        return {};
    // NaN fails every comparison, so it needs its own test to land on the minus side.
    return (dollars < 0 || std::isnan(dollars)) ? QStringLiteral("-") : QStringLiteral("+");
}

} // namespace

QString formatCompactUSD(double dollars)
{
    const double magnitude = std::abs(dollars);
    // The unit is chosen before rounding: 999.6 stays below the limit and reads "+$1000", while
    // 1000 reads "+$1.0k". NaN fails the test and takes the whole-dollar path.
    if (magnitude >= 1000) {
        const QString thousands = NumberFormat::fixed(magnitude / 1000, 1);
        return dollarSign(dollars, thousands, 1) + u'$' + thousands + u'k';
    }
    const QString whole = NumberFormat::fixed(magnitude, 0);
    return dollarSign(dollars, whole, 0) + u'$' + whole;
}

QString signedDollars(double dollars)
{
    const QString cents = NumberFormat::fixed(std::abs(dollars), 2);
    return dollarSign(dollars, cents, 2) + u'$' + cents;
}

QString greekValue(std::optional<double> value)
{
    if (!value)
        return QStringLiteral("Unavailable");
    return NumberFormat::printfFormat(u"%+.3f", *value);
}

QList<WaterfallBar> waterfallBars(const QList<WaterfallComponent>& components,
                                  double modeledPnlDollars,
                                  std::optional<double> observedMidpointPnlDollars)
{
    QList<WaterfallBar> bars;
    // Start and end are copied as received, so each component floats where the service put it;
    // nothing is accumulated here.
    for (const WaterfallComponent& component : components)
        bars.append({component.key, component.label, component.startCumulativeDollars,
                     component.endCumulativeDollars, component.dollars,
                     component.pctOfInitialAbsValue, false, false});
    // The totals stand on zero and carry no share of the initial value. This bar is appended even
    // when there are no components, so the list is never empty.
    bars.append({modeledTotalId, QStringLiteral("Modeled P/L"), 0, modeledPnlDollars,
                 modeledPnlDollars, std::nullopt, true, false});
    if (observedMidpointPnlDollars)
        bars.append({observedTotalId, QStringLiteral("Observed Net"), 0,
                     *observedMidpointPnlDollars, *observedMidpointPnlDollars, std::nullopt, true,
                     true});
    return bars;
}

ColorRole barColorRole(const WaterfallBar& bar)
{
    // The order of the tests matters: the observed total is also a summary, and would take the
    // modeled total's colours if isSummary were asked first.
    if (bar.isObserved)
        return ColorRole::slateViolet;
    if (bar.isSummary)
        return bar.dollars >= 0 ? ColorRole::electricBlue : ColorRole::violetSoft;
    // The residual keeps one colour whatever its sign, so it is caught before the gain or loss
    // choice.
    if (bar.id == QLatin1String("residual"))
        return ColorRole::tertiaryInk;
    return bar.dollars >= 0 ? ColorRole::emerald : ColorRole::crimson;
}

// The result points into `bars`: it is valid only while that list lives unchanged, so don't pass a
// temporary. A selection that matches no label falls through to the default, and null comes back
// only when the list has no bar other than observed ones.
const WaterfallBar* focusedBar(const QList<WaterfallBar>& bars,
                               const std::optional<QString>& selectedFactor)
{
    if (selectedFactor)
        for (const WaterfallBar& bar : bars)
            if (bar.label == *selectedFactor)
                return &bar;
    // Searching from the back finds "Modeled P/L" in a list from waterfallBars, since only the
    // observed total can follow it.
    for (qsizetype i = bars.size() - 1; i >= 0; --i)
        if (!bars[i].isObserved)
            return &bars[i];
    return nullptr;
}

double barOpacity(const WaterfallBar& bar, const std::optional<QString>& selectedFactor)
{
    // A selected label that no bar carries dims them all, although focusedBar still falls back to
    // a bar.
    return !selectedFactor || *selectedFactor == bar.label ? 1.0 : 0.45;
}

QString shareOfInitialText(const WaterfallBar& bar)
{
    if (!bar.pctOfInitial)
        return QString();
    // The value is already in percent, so it is printed without scaling: 7.25 gives "+7.25%".
    return u'(' + NumberFormat::printfFormat(u"%+.2f%%", *bar.pctOfInitial) +
           QStringLiteral(" of |V\u2080|)");
}

std::optional<QString> selectionAfterClick(const std::optional<QString>& selectedFactor,
                                           const std::optional<QString>& clicked)
{
    // This has to come first: a click outside the bands would otherwise return its empty value and
    // clear the selection.
    if (!clicked)
        return selectedFactor;
    // A second click on the selected category clears it.
    if (selectedFactor == clicked)
        return std::nullopt;
    return clicked;
}

namespace {

// One line of a history chart: the optional member to read, the suffix that keeps its point ids
// apart from the other lines', and the series name.
struct SeriesField
{
    std::optional<double> ValuationHistoryPoint::*field;
    const char* suffix;
    const char* series;
};

QList<SeriesPoint> seriesOf(const QList<ValuationHistoryPoint>& history,
                            std::initializer_list<SeriesField> fields)
{
    QList<SeriesPoint> points;
    for (const ValuationHistoryPoint& point : history)
        for (const SeriesField& field : fields)
            if (const std::optional<double>& value = point.*field.field)
                points.append({point.checkpointId + QString::fromLatin1(field.suffix), point.label,
                               QString::fromUtf8(field.series), *value});
    return points;
}

} // namespace

QList<SeriesPoint> valueSeries(const QList<ValuationHistoryPoint>& history)
{
    return seriesOf(
        history,
        {{&ValuationHistoryPoint::modeledValueDollars, "_mod", "Modeled Value"},
         {&ValuationHistoryPoint::observedMidpointValueDollars, "_mid", "Observed Midpoint"},
         {&ValuationHistoryPoint::observedNaturalValueDollars, "_nat", "Observed Natural"}});
}

QList<SeriesPoint> greekSeries(const QList<ValuationHistoryPoint>& history)
{
    // Net gamma and net rho are also in the history but have no line here.
    return seriesOf(history,
                    {{&ValuationHistoryPoint::netDelta, "_d", "Net Delta ($/$)"},
                     {&ValuationHistoryPoint::netVegaPerVolPt, "_v", "Net Vega ($/vol pt)"},
                     {&ValuationHistoryPoint::netThetaPerDay, "_t", "Net Theta ($/day)"}});
}

QString shortMethodName(const QString& method)
{
    static const QList<std::pair<QString, QString>> names{
        {QStringLiteral("first_order_linear"), QStringLiteral("1st-Order")},
        {QStringLiteral("second_order_standard"), QStringLiteral("2nd-Order (+\u0393)")},
        {QStringLiteral("extended_cross_taylor"), QStringLiteral("Extended Taylor")},
        {QStringLiteral("sequential_factor_repricing"), QStringLiteral("Sequential")},
        {QStringLiteral("full_repricing"), QStringLiteral("Full Repricing")}};
    for (const auto& [id, name] : names)
        if (id == method)
            return name;
    return method;
}

ColorRole approximationErrorRole(double errorVsRepricingDollars)
{
    // The sign is ignored: -0.009 stays unmarked and -0.01 is marked. NaN fails the comparison and
    // is marked too.
    return std::abs(errorVsRepricingDollars) < 0.01 ? ColorRole::secondaryInk
                                                    : ColorRole::violetSoft;
}

QString curveAxisTitle(CurveAxis axis)
{
    switch (axis) {
    case CurveAxis::spot:
        return QStringLiteral("Spot");
    case CurveAxis::vol:
        return QStringLiteral("Volatility");
    case CurveAxis::time:
        return QStringLiteral("Time Decay");
    case CurveAxis::rate:
        return QStringLiteral("Rate");
    }
    // Reached only by a value outside the enumerators; without a default case the compiler can
    // warn when a new axis has no title.
    return QString();
}

QString matrixMetricTitle(MatrixMetric metric)
{
    return metric == MatrixMetric::pnl ? QStringLiteral("Modeled P/L")
                                       : QStringLiteral("Taylor Residual");
}

QList<CurvePoint> curveSeries(const ScenarioAnalysisReport& report, CurveAxis axis)
{
    // Spot is the starting choice, so an axis without a branch below would draw the spot curve.
    // The pointer avoids copying the list and stays within the report's lifetime.
    const QList<SensitivityPoint>* curve = &report.spotCurve;
    if (axis == CurveAxis::vol)
        curve = &report.volatilityCurve;
    else if (axis == CurveAxis::time)
        curve = &report.timeDecayCurve;
    else if (axis == CurveAxis::rate)
        curve = &report.rateCurve;
    QList<CurvePoint> points;
    for (const SensitivityPoint& point : *curve) {
        // The id carries the shock in the shortest form that reads back ("-10.0" as Swift
        // writes a whole double, "0.05").
        QString shock = NumberFormat::shortest(point.shockDelta);
        // Only finite whole numbers gain the ending: -10 becomes "-10.0", while "0.05", exponent
        // forms, infinities and NaN stay as they are.
        if (std::isfinite(point.shockDelta) && !shock.contains(u'.') && !shock.contains(u'e'))
            shock += QStringLiteral(".0");
        // The three points share the x value and differ in id prefix and series. The id is built
        // from the shock rather than x, so repeated shocks in one curve would repeat ids.
        points.append({QStringLiteral("rep_") + shock, point.parameterValue,
                       QStringLiteral("Full Repricing"), point.repricedPnlDollars});
        points.append({QStringLiteral("2nd_") + shock, point.parameterValue,
                       QStringLiteral("2nd-Order Taylor"), point.secondOrderPnlDollars});
        points.append({QStringLiteral("1st_") + shock, point.parameterValue,
                       QStringLiteral("1st-Order Linear"), point.firstOrderPnlDollars});
    }
    return points;
}

MatrixCell matrixCell(const ScenarioCell& cell, MatrixMetric metric)
{
    const double value =
        metric == MatrixMetric::residual ? cell.residualDollars : cell.modeledPnlDollars;
    // Colour follows the raw value, not its text: 0.3 reads "$0" yet is tinted as a gain, and only
    // amounts under a millionth count as neutral.
    if (std::abs(value) < 1e-6)
        return {formatCompactUSD(value), ColorRole::surfaceElevated, 1.0};
    return {formatCompactUSD(value), value >= 0 ? ColorRole::emerald : ColorRole::crimson, 0.2};
}

QString matrixColumnHeader(double spotPrice)
{
    return u'$' + NumberFormat::fixed(spotPrice, 1);
}

QString matrixRowHeader(const ScenarioAnalysisReport& report, qsizetype row)
{
    // The grid of shifts may be shorter than the rows asked for, so the index is checked before
    // the list is read.
    if (row < 0 || row >= report.volShiftGridPts.size())
        return QString();
    return NumberFormat::printfFormat(u"%+.0f pts", report.volShiftGridPts[row]);
}

std::optional<QString> mendroBadge(const std::optional<PositionEvolutionReport>& report)
{
    if (!report)
        return std::nullopt;
    for (const ValuationHistoryPoint& point : report->valuationHistory) {
        // An absent origin compares unequal and is skipped, and the evidence is tested before it
        // is read. A point with an unknown method doesn't end the search either; the loop goes on
        // to the next point.
        if (point.volatilityOrigin != QStringLiteral("inferred_mendro") || !point.mendroEvidence ||
            point.mendroEvidence->modelId != QLatin1String("daily_variance_v1"))
            continue;
        if (point.mendroEvidence->method == QLatin1String("garch_t8"))
            return QStringLiteral("Mendro \u00b7 Student-t GARCH");
        if (point.mendroEvidence->method == QLatin1String("yang_zhang"))
            return QStringLiteral("Mendro \u00b7 Yang\u2013Zhang");
    }
    return std::nullopt;
}

QString exportFileName(const QString& positionId, const QString& extension)
{
    QString safe = ExportFileName::safeStem(positionId, ExportFileName::Letters::asciiOnly);
    // An id with no usable character would otherwise give a name that is only a dot and the
    // extension.
    if (safe.isEmpty())
        safe = QStringLiteral("position");
    return safe + u'.' + extension;
}

} // namespace PositionAttributionCharts
