/*
 * Picks the numbers the sensitivity explorer plots out of a set of sweeps. The axis keys handed
 * out as tab ids are the ones used to find the series on display, and that series is then split
 * into lines for one metric. Each figure for the European and American lines goes through one
 * lookup by metric and engine key, which answers with no value where an engine has none. Nothing
 * is stored between calls.
 */
#include "ComparativeValuation/SensitivityExplorerSeries.h"

namespace SensitivityExplorerSeries {

namespace {

// Reads one Greek from a snapshot. The last two metrics are no Greeks and give no value; naming
// them instead of using a default lets a compiler warn when the enum gains a member.
std::optional<double> greek(SensitivityMetricSelection metric,
                            const std::optional<GreeksSnapshotDTO>& greeks)
{
    if (!greeks)
        return std::nullopt;
    switch (metric) {
    case SensitivityMetricSelection::delta:
        return greeks->delta;
    case SensitivityMetricSelection::gamma:
        return greeks->gamma;
    case SensitivityMetricSelection::theta:
        return greeks->thetaPerDay;
    case SensitivityMetricSelection::vega:
        return greeks->vegaPerVolPoint;
    case SensitivityMetricSelection::rho:
        return greeks->rhoPerRatePoint;
    case SensitivityMetricSelection::modelValue:
    case SensitivityMetricSelection::earlyExercisePremium:
        break;
    }
    return std::nullopt;
}

// A value of 0 is present and is plotted; only an absent one is skipped.
void appendIfPresent(QList<QPointF>& line, double x, const std::optional<double>& y)
{
    if (y)
        line.append({x, *y});
}

} // namespace

std::optional<double> extract(SensitivityMetricSelection metric, const SensitivityPointDTO& point,
                              const QString& engine)
{
    // Keys must match exactly, including case.
    const bool european = engine == QLatin1String("bsm_european_v2");
    const bool lattice = engine == QLatin1String("crr_american_v1");
    switch (metric) {
    case SensitivityMetricSelection::modelValue:
        if (european)
            return point.bsmEuropeanV2Value;
        // The fallback is decided per point, so one line can hold control-variate values at some
        // points and plain lattice values at others.
        if (lattice)
            return point.crrAmericanV1CvValue ? point.crrAmericanV1CvValue
                                              : point.crrAmericanV1Value;
        if (engine == QLatin1String("american_fd_v1"))
            return point.americanFdV1Value;
        if (engine == QLatin1String("intrinsic"))
            return point.intrinsicValue;
        return std::nullopt;
    case SensitivityMetricSelection::earlyExercisePremium:
        if (engine == QLatin1String("early_exercise_premium"))
            return point.earlyExercisePremium;
        return std::nullopt;
    // The remaining metrics are Greeks, and only these two engines have a snapshot to read them
    // from.
    default:
        if (european)
            return greek(metric, point.bsmEuropeanV2Greeks);
        if (lattice)
            return greek(metric, point.crrAmericanV1Greeks);
        return std::nullopt;
    }
}

QList<AxisTab> axisTabs(const SensitivitySweepsDTO& sweeps)
{
    QList<AxisTab> tabs;
    for (const SensitivityAxisSeriesDTO& series : sweeps.axes)
        tabs.append({series.axis, series.label});
    return tabs;
}

// The result points into sweeps.axes, so it is valid only while that object lives and its list is
// unchanged. Don't pass a temporary and keep the pointer.
const SensitivityAxisSeriesDTO* activeSeries(const SensitivitySweepsDTO& sweeps,
                                             const QString& selectedAxisId)
{
    // If two series share an axis key, the first one wins.
    for (const SensitivityAxisSeriesDTO& series : sweeps.axes)
        if (series.axis == selectedAxisId)
            return &series;
    return sweeps.axes.isEmpty() ? nullptr : &sweeps.axes.first();
}

Lines lines(const SensitivityAxisSeriesDTO& series, SensitivityMetricSelection metric)
{
    Lines result;
    result.currentX = series.currentX;
    const QString european = QStringLiteral("bsm_european_v2");
    const QString lattice = QStringLiteral("crr_american_v1");
    for (const SensitivityPointDTO& point : series.points) {
        const double x = point.xValue;
        // Skipping the rest of the loop leaves the other four lists empty for this metric.
        if (metric == SensitivityMetricSelection::earlyExercisePremium) {
            appendIfPresent(result.premium, x, point.earlyExercisePremium);
            continue;
        }
        const bool modelValue = metric == SensitivityMetricSelection::modelValue;
        // Intrinsic value is not optional, so this line has a point for each point of the series.
        if (modelValue)
            result.intrinsic.append({x, point.intrinsicValue});
        // The lists can differ in length because each skips its own missing values. Match points
        // across lines by x, not by index.
        appendIfPresent(result.european, x, extract(metric, point, european));
        appendIfPresent(result.american, x, extract(metric, point, lattice));
        if (modelValue)
            appendIfPresent(result.finiteDifferenceKnots, x, point.americanFdV1Value);
    }
    return result;
}

QString xAxisTitle(const SensitivityAxisSeriesDTO& series)
{
    return series.label + QStringLiteral(" (") + series.unit + u')';
}

std::optional<QString> footnote(const SensitivityAxisSeriesDTO& series,
                                const std::optional<QString>& quantlibVersion)
{
    if (!series.fdSweepMesh)
        return std::nullopt;
    // The mesh is one number used for both sides: 100 reads "100×100".
    const QString mesh = QString::number(*series.fdSweepMesh);
    // A version made only of spaces counts as none. Both branches end in a space, so the next part
    // of the sentence can follow directly.
    const QString release =
        quantlibVersion && !quantlibVersion->trimmed().isEmpty()
            ? QStringLiteral("QuantLib ") + quantlibVersion->trimmed() + u' '
            : QStringLiteral("QuantLib ");
    return QStringLiteral("Slate-violet markers denote ") + release +
           QStringLiteral("american_fd_v1 cross-check knots at ") + mesh + u'\u00d7' + mesh +
           QStringLiteral(" sweep mesh.");
}

} // namespace SensitivityExplorerSeries
