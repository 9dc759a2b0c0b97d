#include "NimboLaboratory/NimboLabSelections.h"

#include "NimboLaboratory/NimboForecastSource.h"
#include "NimboLaboratory/NimboPersistenceFigures.h"

namespace NimboLabSelections {

const EstimatorLabCard* firstCard(const NimboLabAnalysisResponse& analysis,
                                  const std::function<bool(const EstimatorLabCard&)>& accepts)
{
    for (const EstimatorLabCard& card : analysis.estimators)
        if (accepts(card))
            return &card;
    return nullptr;
}

const EstimatorLabCard* eligibleCard(const NimboLabAnalysisResponse& analysis,
                                     const QString& method)
{
    return firstCard(analysis, [&](const EstimatorLabCard& card) {
        return card.method == method && card.eligible;
    });
}

std::optional<UnconvergedSpreadEnd>
unconvergedSpreadEnd(const NimboLabAnalysisResponse& analysis,
                     const DisagreementHorizonSummary& disagreement)
{
    for (const bool minimum : {true, false}) {
        const QString& method = minimum ? disagreement.minMethod : disagreement.maxMethod;
        const EstimatorLabCard* card = firstCard(
            analysis, [&](const EstimatorLabCard& each) { return each.method == method; });
        const QString reason = NimboPersistenceFigures::of(card, std::nullopt).withheldPhrase();
        if (card && !reason.isEmpty())
            return UnconvergedSpreadEnd{method, minimum, reason};
    }
    return std::nullopt;
}

const EstimatorLabCard* referenceCard(const NimboLabAnalysisResponse& analysis)
{
    return firstCard(analysis, [&](const EstimatorLabCard& card) {
        return card.method == analysis.meanReversion.referenceMethod;
    });
}

const EstimatorLabCard* activeEstimatorCard(const NimboLabAnalysisResponse& analysis,
                                            const QString& primaryEstimator)
{
    return NimboForecastSource::of(analysis, primaryEstimator).card;
}

QList<TrajectoryStepPoint> activeTrajectory(const NimboLabAnalysisResponse& analysis,
                                            const QString& primaryEstimator)
{
    const NimboForecastSource source = NimboForecastSource::of(analysis, primaryEstimator);
    if (source.card)
        return analysis.trajectories.value(source.card->method);
    // A fit that did not converge draws nothing, whatever trajectory the analysis holds for it.
    if (source.passedOver)
        return {};
    return analysis.trajectories.value(analysis.activeEstimator);
}

const HorizonForecastDetail* activeHorizonDetail(const NimboLabAnalysisResponse& analysis,
                                                 const QString& primaryEstimator,
                                                 qint64 horizonSessions)
{
    const EstimatorLabCard* card = activeEstimatorCard(analysis, primaryEstimator);
    if (!card)
        return nullptr;
    const auto found = card->horizons.constFind(nimboHorizonKey(horizonSessions));
    return found == card->horizons.constEnd() ? nullptr : &*found;
}

const DisagreementHorizonSummary* activeDisagreement(const NimboLabAnalysisResponse& analysis,
                                                     qint64 horizonSessions)
{
    const auto found = analysis.disagreement.constFind(nimboHorizonKey(horizonSessions));
    return found == analysis.disagreement.constEnd() ? nullptr : &*found;
}

QMap<QString, WalkForwardMethodStats>
activeWalkForwardMetrics(const NimboLabAnalysisResponse& analysis, qint64 horizonSessions)
{
    return analysis.walkForward.metricsByHorizon.value(nimboHorizonKey(horizonSessions));
}

std::optional<TrajectoryStepPoint> hoveredOrSelectedStep(const QList<TrajectoryStepPoint>& steps,
                                                         std::optional<qint64> hoveredSession,
                                                         qint64 horizonSessions)
{
    const qint64 target = hoveredSession.value_or(horizonSessions);
    for (const TrajectoryStepPoint& step : steps)
        if (step.session == target)
            return step;
    if (steps.isEmpty())
        return std::nullopt;
    return steps.last();
}

} // namespace NimboLabSelections
