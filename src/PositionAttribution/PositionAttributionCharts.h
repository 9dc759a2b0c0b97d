#pragma once

#include "PositionAttribution/ScenarioAnalysis.h"

#include <QList>
#include <QString>
#include <optional>

// What the position laboratory's charts and readouts show, as plain data a test can reach: the
// waterfall's bars with their colour roles and the bar a header names, the series of the
// history and sensitivity charts, the matrix cells, and the laboratory's number texts. The
// views turn colour roles into theme colours when they paint.
namespace PositionAttributionCharts {

// The theme roles the charts colour with.
enum class ColorRole
{
    electricBlue,
    signalCyan,
    slateViolet,
    violetSoft,
    emerald,
    crimson,
    tertiaryInk,
    secondaryInk,
    surfaceElevated
};

// "+$1.5k", "-$12", "+$999", "$0": a sign ("-" below 0 or for NaN, else "+"; none for an amount
// that rounds to $0), "$", then thousands with one decimal from 1000 on, whole dollars below;
// there is no larger unit.
QString formatCompactUSD(double dollars);
// "+$1234.50", "-$7.13", "$0.00" (for -0.004 too): the sign of the value, none where it rounds
// to zero, then its absolute value.
QString signedDollars(double dollars);
// "%+.3f", or "Unavailable" for an absent value.
QString greekValue(std::optional<double> value);

// --- Attribution waterfall -----------------------------------------------------------------

inline const QString modeledTotalId = QStringLiteral("modeled_total");
inline const QString observedTotalId = QStringLiteral("observed_total");

struct WaterfallBar
{
    QString id;
    QString label; // the category; also what a selection names
    double start = 0;
    double end = 0;
    double dollars = 0;
    std::optional<double> pctOfInitial;
    bool isSummary = false;
    bool isObserved = false;

    bool operator==(const WaterfallBar&) const = default;
};

// One bar per component in order, then "Modeled P/L" from 0, then "Observed Net" when given.
QList<WaterfallBar> waterfallBars(const QList<WaterfallComponent>& components,
                                  double modeledPnlDollars,
                                  std::optional<double> observedMidpointPnlDollars);
ColorRole barColorRole(const WaterfallBar& bar);
// The first bar labelled `selectedFactor`, else the last bar that is not the observed one.
const WaterfallBar* focusedBar(const QList<WaterfallBar>& bars,
                               const std::optional<QString>& selectedFactor);
// Full opacity with no selection or for the selected label, 0.45 for the others.
double barOpacity(const WaterfallBar& bar, const std::optional<QString>& selectedFactor);
// "(+7.25% of |V₀|)", or empty without a share.
QString shareOfInitialText(const WaterfallBar& bar);
// What a click on the category `clicked` (none: outside every band) leaves selected.
std::optional<QString> selectionAfterClick(const std::optional<QString>& selectedFactor,
                                           const std::optional<QString>& clicked);

// --- Valuation history and approximations ----------------------------------------------------

struct SeriesPoint
{
    QString id;
    QString label; // the checkpoint's label, the horizontal category
    QString series;
    double value = 0;

    bool operator==(const SeriesPoint&) const = default;
};

QList<SeriesPoint> valueSeries(const QList<ValuationHistoryPoint>& history);
QList<SeriesPoint> greekSeries(const QList<ValuationHistoryPoint>& history);

// "1st-Order", "2nd-Order (+Γ)", ... or the id unchanged.
QString shortMethodName(const QString& method);
// Errors of a cent or more are marked.
ColorRole approximationErrorRole(double errorVsRepricingDollars);

// --- Scenario curves and matrix ------------------------------------------------------------

struct CurvePoint
{
    QString id;
    double x = 0;
    QString series;
    double y = 0;

    bool operator==(const CurvePoint&) const = default;
};

enum class CurveAxis
{
    spot,
    vol,
    time,
    rate
};
enum class MatrixMetric
{
    pnl,
    residual
};

QString curveAxisTitle(CurveAxis axis);
QString matrixMetricTitle(MatrixMetric metric);
// Three points per sensitivity point: full repricing, second order, first order.
QList<CurvePoint> curveSeries(const ScenarioAnalysisReport& report, CurveAxis axis);

struct MatrixCell
{
    QString text;
    ColorRole fill;
    double fillOpacity = 1;
};

MatrixCell matrixCell(const ScenarioCell& cell, MatrixMetric metric);
// "$102.3" over a column; "-5 pts" beside a row (empty when the report has no shift for it).
QString matrixColumnHeader(double spotPrice);
QString matrixRowHeader(const ScenarioAnalysisReport& report, qsizetype row);

// --- Header and file names ---------------------------------------------------------------------

// "Mendro · Student-t GARCH" or "Mendro · Yang–Zhang" from the first history point with
// recognised Mendro evidence; none otherwise.
std::optional<QString> mendroBadge(const std::optional<PositionEvolutionReport>& report);
// A file name proposal of the position id's safe characters (letters, digits, "-", "_", ".")
// and the extension; "position" when none is left.
QString exportFileName(const QString& positionId, const QString& extension);

} // namespace PositionAttributionCharts
