#pragma once

#include "ComparativeValuation/ComparativeChartTabs.h"
#include "ComparativeValuation/ComparativeStudyModels.h"

#include <QList>
#include <QPointF>
#include <QString>
#include <optional>

// What the sensitivity explorer plots, apart from how it is drawn: the axis tabs, the series
// on display, and for one metric the points of each line. Every number is the service's.
namespace SensitivityExplorerSeries {

// The metric's value for an engine key at a point: "bsm_european_v2", "crr_american_v1" (the
// control-variate value when the point has one), "american_fd_v1", "intrinsic" or
// "early_exercise_premium"; none for another key, a missing value or a missing Greeks snapshot.
std::optional<double> extract(SensitivityMetricSelection metric, const SensitivityPointDTO& point,
                              const QString& engine);

struct AxisTab
{
    QString id; // the series' axis key
    QString label;

    friend bool operator==(const AxisTab&, const AxisTab&) = default;
};

QList<AxisTab> axisTabs(const SensitivitySweepsDTO& sweeps);

// The series whose axis is the selected one, else the first; none without axes.
const SensitivityAxisSeriesDTO* activeSeries(const SensitivitySweepsDTO& sweeps,
                                             const QString& selectedAxisId);

// The lines of one series for one metric, each through the points that carry a value, in list
// order. The premium metric has only its own line; the intrinsic line and the finite-difference
// knots belong to the model value alone.
struct Lines
{
    double currentX = 0;
    QList<QPointF> premium;
    QList<QPointF> intrinsic;
    QList<QPointF> european;
    QList<QPointF> american;
    QList<QPointF> finiteDifferenceKnots;

    friend bool operator==(const Lines&, const Lines&) = default;
};

Lines lines(const SensitivityAxisSeriesDTO& series, SensitivityMetricSelection metric);

// "Underlying Spot Price (USD/share)".
QString xAxisTitle(const SensitivityAxisSeriesDTO& series);
// The cross-check sentence under the chart, when the series has a sweep mesh. It names the
// QuantLib release the artifact says it used, and no release when the artifact names none.
std::optional<QString> footnote(const SensitivityAxisSeriesDTO& series,
                                const std::optional<QString>& quantlibVersion);

} // namespace SensitivityExplorerSeries
