#pragma once

#include "PositionAttribution/PositionEvolutionRequest.h"

#include <QDateTime>
#include <QMap>
#include <QString>

// The repricing kernel of the preset generator: QuantLib values every leg at a market state
// (analytic Black-Scholes-Merton for the European engines, a Cox-Ross-Rubinstein lattice or a
// finite-difference grid for the American ones) and gives its sensitivities per unit.

// The market inputs at one instant. Volatilities, rates and yields are decimal fractions.
struct MarketState
{
    QDateTime at;
    double spot = 0;
    std::optional<double> volatility;    // the position's single volatility
    QMap<QString, double> legVolatility; // wins over the single one for its leg
    double rate = 0;
    double dividendYield = 0;
    // Growth of interest-bearing cash since the first checkpoint.
    double cashGrowth = 1;

    double volatilityOf(const QString& legId) const;
    // The same state with every volatility moved by `shift` (a fraction).
    MarketState withVolatilityShift(double shift) const;
};

// A leg's value and sensitivities per unit (one share, one cash dollar of principal).
struct LegSensitivities
{
    double unitValue = 0;
    double delta = 0;          // per dollar of the underlying
    double gamma = 0;          // per squared dollar
    double thetaPerDay = 0;    // per calendar day
    double vegaPerPoint = 0;   // per volatility point
    double rhoPerPoint = 0;    // per rate point
    double dividendRho = 0;    // per unit of dividend yield (1.0 = 100 %)
    double vannaPerPoint = 0;  // change of delta per volatility point
    double volgaPerPoint2 = 0; // second derivative in volatility points
    double charmPerDay = 0;    // change of delta per calendar day
};

namespace PositionRepricing {

// Shares (or dollars of principal) that one unit of the leg stands for, with the sign of its
// direction: quantity x multiplier for options, shares for equity, 1 for cash.
double signedScale(const PositionLeg& leg);
// Days from the state to the option's expiration (0 or less once expired).
double daysToExpiration(const OptionPositionLeg& leg, const QDateTime& at);
double unitValue(const PositionLeg& leg, const MarketState& market, AttributionPricingEngine engine,
                 qint64 crrSteps);
LegSensitivities sensitivities(const PositionLeg& leg, const MarketState& market,
                               AttributionPricingEngine engine, qint64 crrSteps);
double intrinsicPerUnit(const PositionLeg& leg, const MarketState& market);

} // namespace PositionRepricing
