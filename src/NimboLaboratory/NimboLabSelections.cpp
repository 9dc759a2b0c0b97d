/*
 * Answers questions about an analysis response: which card, horizon detail, trajectory or metrics
 * apply, and whether a calibration was borrowed or pooled. Card lookups go through firstCard, and
 * horizon lookups turn a session count into a key with nimboHorizonKey. Which estimator is shown
 * is settled by NimboForecastSource, so the active card, its detail and its trajectory agree with
 * one another. Returned pointers refer into the analysis passed in: it must outlive them and stay
 * unmodified while they are used, and a null pointer or empty result means nothing matched.
 */
#include "NimboLaboratory/NimboLabSelections.h"

#include "NimboLaboratory/NimboForecastSource.h"

#include <algorithm>

namespace NimboLabSelections {

// Walks the cards in the analysis's own order, so when several are accepted the earliest wins.
const EstimatorLabCard* firstCard(const NimboLabAnalysisResponse& analysis,
                                  const std::function<bool(const EstimatorLabCard&)>& accepts)
{
    for (const EstimatorLabCard& card : analysis.estimators)
        if (accepts(card))
            return &card;
    return nullptr;
}

// Eligibility is part of the search, so an ineligible card is skipped and a later eligible one of
// the same method would still be found; cardOf returns the first by method regardless.
const EstimatorLabCard* eligibleCard(const NimboLabAnalysisResponse& analysis,
                                     const QString& method)
{
    return firstCard(analysis, [&](const EstimatorLabCard& card) {
        return card.method == method && card.eligible;
    });
}

// Tests the minimum end before the maximum and reports the first whose figures are withheld, so
// callers learn of one end even when both are affected.
std::optional<UnconvergedSpreadEnd>
unconvergedSpreadEnd(const NimboLabAnalysisResponse& analysis,
                     const DisagreementHorizonSummary& disagreement)
{
    for (const bool minimum : {true, false}) {
        const QString& method = minimum ? disagreement.minMethod : disagreement.maxMethod;
        const EstimatorLabCard* card = cardOf(analysis, method);
        const QString reason = NimboPersistenceFigures::of(analysis, card).withheldPhrase();
        // An end whose method has no card is passed over, since there is no fit to report on; an
        // empty phrase means nothing is withheld.
        if (card && !reason.isEmpty())
            return UnconvergedSpreadEnd{method, minimum, reason};
    }
    return std::nullopt;
}

const EstimatorLabCard* referenceCard(const NimboLabAnalysisResponse& analysis)
{
    return cardOf(analysis, analysis.meanReversion.referenceMethod);
}

// Uses the persistence from the mean-reversion block together with the reference card, so the
// figures describe the fit that block refers to.
NimboPersistenceFigures referenceFit(const NimboLabAnalysisResponse& analysis)
{
    return NimboPersistenceFigures::of(analysis, referenceCard(analysis),
                                       analysis.meanReversion.persistence);
}

const EstimatorLabCard* cardOf(const NimboLabAnalysisResponse& analysis, const QString& method)
{
    return firstCard(analysis, [&](const EstimatorLabCard& card) { return card.method == method; });
}

// Tries the card's own resolved method, then the analysis's, then the card's method id. Empty
// strings count as absent at the first two steps, so an empty field falls through to the next
// source.
QString resolvedMethod(const NimboLabAnalysisResponse& analysis, const EstimatorLabCard& card)
{
    if (card.resolvedMethod && !card.resolvedMethod->isEmpty())
        return *card.resolvedMethod;
    // The analysis's resolved method describes its own active estimator, and no other card.
    if (card.method == analysis.activeEstimator && !analysis.resolvedMethod.isEmpty())
        return analysis.resolvedMethod;
    return card.method;
}

namespace {

// A card borrows when its forecast is another method's but its factors at this key differ from
// that method's own. If nimbo_production resolves to ewma, with 1.045 on its own card and 1.292 on
// ewma's, the lender is nimbo_production and the forecast method ewma.
std::optional<BorrowedCalibration> borrowedAt(const NimboLabAnalysisResponse& analysis,
                                              const EstimatorLabCard& card, const QString& key)
{
    const QString forecast = resolvedMethod(analysis, card);
    // A card that forecasts by its own method has nobody to borrow from.
    if (forecast == card.method)
        return std::nullopt;
    const EstimatorLabCard* owner = cardOf(analysis, forecast);
    if (!owner)
        return std::nullopt;
    const auto used = card.horizons.constFind(key);
    const auto own = owner->horizons.constFind(key);
    // The complete factor maps are compared, not just the 90 level, so a difference at another
    // level counts as borrowing even when the two 90 factors printed are equal. A key missing on
    // either side leaves nothing to compare.
    if (used == card.horizons.constEnd() || own == owner->horizons.constEnd() ||
        used->inflationFactors == own->inflationFactors)
        return std::nullopt;
    const auto factor90 = [](const HorizonForecastDetail& detail) -> std::optional<double> {
        const auto found = detail.inflationFactors.constFind(QStringLiteral("90"));
        return found == detail.inflationFactors.constEnd() ? std::nullopt
                                                           : std::optional<double>(*found);
    };
    return BorrowedCalibration{card.method, forecast, factor90(*used), factor90(*own)};
}

} // namespace

std::optional<BorrowedCalibration> borrowedCalibration(const NimboLabAnalysisResponse& analysis,
                                                       const EstimatorLabCard& card,
                                                       qint64 horizonSessions)
{
    return borrowedAt(analysis, card, nimboHorizonKey(horizonSessions));
}

std::optional<BorrowedCalibration>
borrowedCalibrationAnywhere(const NimboLabAnalysisResponse& analysis, const EstimatorLabCard& card)
{
    // Stops at the first key that borrows, so the factors returned belong to that horizon and need
    // not match another.
    for (const QString& key : card.horizons.keys())
        if (auto borrowed = borrowedAt(analysis, card, key))
            return borrowed;
    return std::nullopt;
}

const EstimatorLabCard* activeEstimatorCard(const NimboLabAnalysisResponse& analysis,
                                            const QString& primaryEstimator)
{
    return NimboForecastSource::of(analysis, primaryEstimator).card;
}

// An estimator without a stored trajectory gives an empty list, as value() returns a default when
// the key is missing.
QList<TrajectoryStepPoint> activeTrajectory(const NimboLabAnalysisResponse& analysis,
                                            const QString& primaryEstimator)
{
    const NimboForecastSource source = NimboForecastSource::of(analysis, primaryEstimator);
    if (source.card)
        return analysis.trajectories.value(source.card->method);
    // A fit that did not converge draws nothing, whatever trajectory the analysis holds for it.
    if (source.passedOver)
        return {};
    // Neither a card nor a passed-over estimator: the analysis's own active estimator supplies the
    // path.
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

// A hovered session takes precedence over the selected horizon. When no step has the wanted
// session the last one is returned, so with steps 1 to 21 a target of 63 gives step 21; an empty
// list gives nothing.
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

// Infers pooling from counts. With 121 trace points each for GOOG and SPY, a detail with 242
// origins exceeds what either security could supply and fits the trace, so it is pooled; 121 could
// come from one security alone, and 300 is more than the trace holds.
std::optional<PooledCalibration> pooledCalibration(const NimboLabAnalysisResponse& analysis,
                                                   const HorizonForecastDetail& detail)
{
    QMap<QString, qint64> originsBySecurity;
    for (const WalkForwardOriginPoint& point : analysis.walkForward.originTrace21GarchT8)
        ++originsBySecurity[point.security];
    // Pooling takes two securities; this return also guarantees that max_element below has an
    // entry to point at.
    if (originsBySecurity.size() < 2)
        return std::nullopt;
    const auto& trace = analysis.walkForward.originTrace21GarchT8;
    const auto largest = std::max_element(originsBySecurity.cbegin(), originsBySecurity.cend());
    if (detail.calibrationOrigins <= *largest || detail.calibrationOrigins > trace.size())
        return std::nullopt;
    // True when each point was calibrated on fewer origins than its own security has in the trace.
    // With 121 points per security, a single point calibrated on 150 makes it false, as those
    // origins could not all be its own.
    const bool eachAlone =
        std::all_of(trace.cbegin(), trace.cend(), [&](const WalkForwardOriginPoint& point) {
            return point.calibrationOrigins < originsBySecurity.value(point.security);
        });
    // The map keeps its keys sorted, so the securities are listed alphabetically and not in trace
    // order.
    return PooledCalibration{originsBySecurity.keys(), detail.calibrationOrigins, eachAlone};
}

} // namespace NimboLabSelections
