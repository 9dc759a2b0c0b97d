/*
 * Picks which part of a report to show for a chosen leg or step, and which checkpoint a scenario
 * starts from. The three active functions share the lookups legScope() and stepScope(), which
 * return null when the scope is unset or unknown, so each falls through to the next wider scope
 * and ends at the whole path. Nothing is computed or changed here; the results are copies.
 */
#include "PositionAttribution/PositionReportViews.h"

namespace PositionReportViews {

namespace {

// The pointer leads into the report's own list, so it is valid only while that report lives
// unchanged. The same holds for stepScope().
const LegStepAttribution* legScope(const PositionEvolutionReport& report,
                                   const std::optional<QString>& legId)
{
    if (!legId)
        return nullptr;
    for (const LegStepAttribution& leg : report.legCumulativeAttributions)
        if (leg.legId == *legId)
            return &leg;
    return nullptr;
}

// Matches the step's own stepIndex field, not its place in the list, so gaps or another order do
// no harm. Zero and below stand for the whole path.
const EvolutionStep* stepScope(const PositionEvolutionReport& report, qint64 stepIndex)
{
    if (stepIndex <= 0)
        return nullptr;
    for (const EvolutionStep& step : report.steps)
        if (step.stepIndex == stepIndex)
            return &step;
    return nullptr;
}

} // namespace

bool isComplete(const MarketObservationCheckpoint& checkpoint)
{
    // A leg volatility map that is present but empty does not count.
    const bool hasVolatility = checkpoint.volatility || (checkpoint.legVolatilities &&
                                                         !checkpoint.legVolatilities->isEmpty());
    return checkpoint.underlyingPrice && hasVolatility && checkpoint.riskFreeRate;
}

std::optional<MarketObservationCheckpoint> anchorCheckpoint(const PositionEvolutionRequest& request)
{
    const QList<MarketObservationCheckpoint>& checkpoints = request.checkpoints;
    if (checkpoints.isEmpty())
        return std::nullopt;
    if (isComplete(checkpoints.first()))
        return checkpoints.first();
    // Searches from the end for the latest complete checkpoint: with t0 and t3 incomplete and t1
    // and t2 complete, t2 is returned.
    for (qsizetype i = checkpoints.size() - 1; i >= 0; --i)
        if (isComplete(checkpoints[i]))
            return checkpoints[i];
    return std::nullopt;
}

// A known leg wins even when a step is chosen, and its waterfall covers the whole path, not that
// step. activeBreakdown() must keep the same order, or the two would describe different scopes.
QList<WaterfallComponent> activeWaterfall(const std::optional<PositionEvolutionReport>& report,
                                          qint64 stepIndex, const std::optional<QString>& legId)
{
    if (!report)
        return {};
    if (const LegStepAttribution* leg = legScope(*report, legId))
        return leg->waterfall;
    if (const EvolutionStep* step = stepScope(*report, stepIndex))
        return step->waterfall;
    return report->cumulativeWaterfall.value_or(QList<WaterfallComponent>());
}

std::optional<AttributionBreakdown>
activeBreakdown(const std::optional<PositionEvolutionReport>& report, qint64 stepIndex,
                const std::optional<QString>& legId)
{
    if (!report)
        return std::nullopt;
    if (const LegStepAttribution* leg = legScope(*report, legId))
        return leg->breakdown;
    if (const EvolutionStep* step = stepScope(*report, stepIndex))
        return step->breakdown;
    // May itself be empty, so a caller can't tell a missing report from one without a cumulative
    // breakdown.
    return report->cumulativeBreakdown;
}

QList<ApproximationComparison>
activeApproximations(const std::optional<PositionEvolutionReport>& report, qint64 stepIndex)
{
    if (!report)
        return {};
    if (const EvolutionStep* step = stepScope(*report, stepIndex))
        return step->approximations;
    return report->cumulativeApproximations;
}

} // namespace PositionReportViews
