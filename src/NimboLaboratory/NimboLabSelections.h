#pragma once

#include "NimboLaboratory/NimboLabAnalysisResponse.h"

#include <functional>
#include <optional>

// What the laboratory shows out of one analysis for the user's choices: the active estimator
// card, its trajectory and horizon forecast, the disagreement and walk-forward statistics at the
// horizon, and the trajectory step under the marker. Computed anew on every call, so never stale.
// Pointers point into the analysis and live as long as it does.
namespace NimboLabSelections {

// The card whose fit supplies the forecast (NimboForecastSource): the first eligible card of the
// primary estimator, else the analysis's own active estimator's, eligible or not, else the first
// eligible card, passing over a fit that did not converge; else none.
const EstimatorLabCard* activeEstimatorCard(const NimboLabAnalysisResponse& analysis,
                                            const QString& primaryEstimator);
// The trajectory under the active card's method; none for a fit passed over as not converged;
// the analysis's active estimator's when no card is in front at all.
QList<TrajectoryStepPoint> activeTrajectory(const NimboLabAnalysisResponse& analysis,
                                            const QString& primaryEstimator);
const HorizonForecastDetail* activeHorizonDetail(const NimboLabAnalysisResponse& analysis,
                                                 const QString& primaryEstimator,
                                                 qint64 horizonSessions);
const DisagreementHorizonSummary* activeDisagreement(const NimboLabAnalysisResponse& analysis,
                                                     qint64 horizonSessions);
QMap<QString, WalkForwardMethodStats>
activeWalkForwardMetrics(const NimboLabAnalysisResponse& analysis, qint64 horizonSessions);
// The step of the hovered session, or of the horizon when nothing is hovered; else the last.
std::optional<TrajectoryStepPoint> hoveredOrSelectedStep(const QList<TrajectoryStepPoint>& steps,
                                                         std::optional<qint64> hoveredSession,
                                                         qint64 horizonSessions);

// The first card of the mean-reversion summary's estimator, eligible or not; none otherwise.
const EstimatorLabCard* referenceCard(const NimboLabAnalysisResponse& analysis);
// An end of the disagreement spread (its least or its most) whose card's fit did not converge:
// the spread then runs to where an optimiser stopped, not to an estimate, and is not shown. None
// when both ends are estimates (or have no card).
struct UnconvergedSpreadEnd
{
    QString method;
    bool isMinimum = false;
    QString reason; // "fit did not converge", "fit pinned at a parameter bound"
};
std::optional<UnconvergedSpreadEnd>
unconvergedSpreadEnd(const NimboLabAnalysisResponse& analysis,
                     const DisagreementHorizonSummary& disagreement);

// The first card, in the analysis's order, that `accepts` takes; none otherwise.
const EstimatorLabCard* firstCard(const NimboLabAnalysisResponse& analysis,
                                  const std::function<bool(const EstimatorLabCard&)>& accepts);

// The first card of a method that is eligible; none otherwise.
const EstimatorLabCard* eligibleCard(const NimboLabAnalysisResponse& analysis,
                                     const QString& method);

} // namespace NimboLabSelections
