#pragma once

#include <optional>
#include <vector>

// The early-exercise boundary of an American put: the critical spot S*(τ) at or below which
// exercising at once is worth at least as much as holding on, τ days before expiry.
struct PutBoundaryMarket
{
    double strike = 0;
    double vol = 0;   // decimal
    double rate = 0;  // decimal, continuously compounded
    double yield = 0; // decimal, continuous dividend yield
};

// The critical spot at each of the given days to expiry (each above zero), in the order given;
// absent where the put has no exercise region (a rate of zero or below). The integral equation
// of the early-exercise premium, solved by fixed-point iteration at two resolutions; throws when
// they do not converge or do not agree to within putCriticalSpotAccuracy().
std::vector<std::optional<double>> putCriticalSpots(const PutBoundaryMarket& market,
                                                    const std::vector<double>& days);

// How far, in dollars, a critical spot of putCriticalSpots() may lie from the exact boundary, at
// most.
double putCriticalSpotAccuracy();
