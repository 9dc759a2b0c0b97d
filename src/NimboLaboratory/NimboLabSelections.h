#pragma once

#include "NimboLaboratory/NimboLabAnalysisResponse.h"
#include "NimboLaboratory/NimboPersistenceFigures.h"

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
// Which of the mean-reversion summary's figures can be shown (NimboPersistenceFigures).
NimboPersistenceFigures referenceFit(const NimboLabAnalysisResponse& analysis);

// The estimator whose forecast a card carries: the method it names as resolved; for the
// analysis's own active estimator without one, the analysis's resolved method; else its own.
QString resolvedMethod(const NimboLabAnalysisResponse& analysis, const EstimatorLabCard& card);
// The first card of a method, eligible or not; none otherwise.
const EstimatorLabCard* cardOf(const NimboLabAnalysisResponse& analysis, const QString& method);

// A card that gives another estimator's forecast (its resolved method) but whose calibrated
// intervals at a horizon are widened by factors other than that estimator's own: the factors
// were learned on the card's own walk-forward record, not on the forecasts it shows. None when
// the card gives its own forecast, when the estimator it resolves to has no card or no forecast
// at the horizon to compare with, or when the factors are that estimator's.
struct BorrowedCalibration
{
    QString lender;                 // the card's method, on whose record the factors were learned
    QString forecastMethod;         // the estimator whose forecast the fan widens
    std::optional<double> factor90; // the factor used at 90%
    std::optional<double> ownFactor90; // the forecast estimator's own factor at 90%
    bool operator==(const BorrowedCalibration&) const = default;
};
std::optional<BorrowedCalibration> borrowedCalibration(const NimboLabAnalysisResponse& analysis,
                                                       const EstimatorLabCard& card,
                                                       qint64 horizonSessions);
// The same at any horizon the card covers, the first found in horizon order (for a fan that
// spans them all).
std::optional<BorrowedCalibration>
borrowedCalibrationAnywhere(const NimboLabAnalysisResponse& analysis, const EstimatorLabCard& card);
// An end of the disagreement spread (its least or its most) whose card's fit did not converge
// (NimboPersistenceFigures): the spread then runs to where an optimiser stopped, not to an
// estimate, and is not shown. None when both ends are estimates (or have no card).
struct UnconvergedSpreadEnd
{
    QString method;
    bool isMinimum = false;
    QString reason; // "fit did not converge", "garch_t8's fit did not converge"
};
std::optional<UnconvergedSpreadEnd>
unconvergedSpreadEnd(const NimboLabAnalysisResponse& analysis,
                     const DisagreementHorizonSummary& disagreement);

// A calibration that drew on the walk-forward origins of several securities: a horizon detail
// calibrated on more origins than any one security of the origin trace has cannot have learned on
// one security alone. The securities are those of the trace, in name order.
// `eachAloneInWalkForward` tells that the walk-forward itself calibrated each origin on its own
// security's earlier origins (no trace point drew on as many origins as its security has), so the
// interval shown is not calibrated as the walk-forward that validates the method was. None when
// the detail's origins fit within one security's, or when they outnumber the trace's (a trace
// that does not list every origin tells nothing of whose they were).
struct PooledCalibration
{
    QStringList securities;
    qint64 origins = 0;
    bool eachAloneInWalkForward = false;
    bool operator==(const PooledCalibration&) const = default;
};
std::optional<PooledCalibration> pooledCalibration(const NimboLabAnalysisResponse& analysis,
                                                   const HorizonForecastDetail& detail);

// The first card, in the analysis's order, that `accepts` takes; none otherwise.
const EstimatorLabCard* firstCard(const NimboLabAnalysisResponse& analysis,
                                  const std::function<bool(const EstimatorLabCard&)>& accepts);

// The first card of a method that is eligible; none otherwise.
const EstimatorLabCard* eligibleCard(const NimboLabAnalysisResponse& analysis,
                                     const QString& method);

} // namespace NimboLabSelections
