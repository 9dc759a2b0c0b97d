#pragma once

#include "DerivativesModeler/ModelerTileTexts.h"

struct ModelerComparisonReport;

// The six tiles of the scenario A against B attribution. Every amount is money per share times
// the unit multiplier (100 per contract, else 1).
struct ModelerAttributionFigures
{
    ModelerTileTexts totalChange;
    ModelerTileTexts delta;
    ModelerTileTexts gamma;
    ModelerTileTexts vega;
    ModelerTileTexts theta;
    // The rho term together with what the five terms leave over.
    ModelerTileTexts rhoAndResidual;
    // A total change of 0 or more counts as a gain (tinted as one).
    bool totalIsGain = true;

    static ModelerAttributionFigures of(const ModelerComparisonReport& report,
                                        double unitMultiplier);
};
