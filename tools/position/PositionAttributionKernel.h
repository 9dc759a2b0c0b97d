#pragma once

#include "PositionAttribution/ScenarioAnalysis.h"

// What the research service computes for the exhibits, done here with QuantLib so that every
// number in the preset resource is a real repricing: the position valued at every checkpoint,
// pathwise Greek attribution between checkpoints whose terms and residual add up to the full
// repricing, waterfalls, Taylor approximations, per-leg and path-dependence views, observed
// performance with its bridge, and the scenario curves, matrix and named stresses.
namespace PositionAttributionKernel {

inline const QString kernelVersion = QStringLiteral("position-kernel-1.5.0");
inline const QString adapterVersion = QStringLiteral("quantlib-1.29");

// The first checkpoint with spot, a volatility and a rate, else the last such one.
std::optional<MarketObservationCheckpoint>
anchorCheckpoint(const PositionEvolutionRequest& request);

PositionEvolutionReport attribute(const PositionEvolutionRequest& request);
ScenarioAnalysisReport analyze(const ScenarioAnalysisRequest& request);

} // namespace PositionAttributionKernel
