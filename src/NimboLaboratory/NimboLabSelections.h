#pragma once

#include "NimboLaboratory/NimboLabAnalysisResponse.h"

#include <optional>

// What the laboratory shows out of one analysis for the user's choices: the active estimator
// card, its trajectory and horizon forecast, the disagreement and walk-forward statistics at the
// horizon, and the trajectory step under the marker. Computed anew on every call, so never stale.
// Pointers point into the analysis and live as long as it does.
namespace NimboLabSelections {

// The first eligible card of the primary estimator; else the card of the analysis's own active
// estimator, eligible or not; else the first eligible card; else none.
const EstimatorLabCard* activeEstimatorCard(const NimboLabAnalysisResponse& analysis,
                                            const QString& primaryEstimator);
// The trajectory under the active card's method (the analysis's active estimator without a card).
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
// The first card of a method that is eligible; none otherwise.
const EstimatorLabCard* eligibleCard(const NimboLabAnalysisResponse& analysis,
                                     const QString& method);

} // namespace NimboLabSelections
