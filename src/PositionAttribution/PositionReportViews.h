#pragma once

#include "PositionAttribution/PositionEvolutionReport.h"

#include <optional>

// The parts of a report the attribution stage shows for a scope: the whole path (step 0), one
// step, or one leg's whole-path attribution, and the checkpoint that scenarios start from.
namespace PositionReportViews {

// A checkpoint is complete with a spot, a volatility (its own or at least one leg's) and a
// rate; the dividend yield is not needed.
bool isComplete(const MarketObservationCheckpoint& checkpoint);
// The first checkpoint when complete, else the last complete one, else none.
std::optional<MarketObservationCheckpoint>
anchorCheckpoint(const PositionEvolutionRequest& request);

// A leg scope that names a leg of the report wins; then a step index > 0 that the report holds;
// else the whole path.
QList<WaterfallComponent> activeWaterfall(const std::optional<PositionEvolutionReport>& report,
                                          qint64 stepIndex, const std::optional<QString>& legId);
std::optional<AttributionBreakdown>
activeBreakdown(const std::optional<PositionEvolutionReport>& report, qint64 stepIndex,
                const std::optional<QString>& legId);
// No leg scope here: the step's approximations, else the whole path's.
QList<ApproximationComparison>
activeApproximations(const std::optional<PositionEvolutionReport>& report, qint64 stepIndex);

} // namespace PositionReportViews
