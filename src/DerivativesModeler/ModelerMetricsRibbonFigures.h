#pragma once

#include "DerivativesModeler/ModelerTileTexts.h"

struct ModelerInputs;
struct ModelerMetrics;

// The five tiles of the metrics ribbon for scenario A. The unit multiplier (100 per contract,
// else 1) scales the entry, the two extremes and the net Greeks tile as a whole (delta, theta
// and vega, so that one tile never mixes units; its detail names the unit); the breakevens and
// the spot are prices and read the same in both units.
struct ModelerMetricsRibbonFigures
{
    ModelerTileTexts entry;
    ModelerTileTexts maxProfit;
    ModelerTileTexts maxLoss;
    ModelerTileTexts breakeven;
    ModelerTileTexts netGreeks;

    // `metrics` are scenario A's (NativeModelerMath::computeMetrics).
    static ModelerMetricsRibbonFigures of(const ModelerInputs& scenarioA,
                                          const ModelerMetrics& metrics, double unitMultiplier);
};
