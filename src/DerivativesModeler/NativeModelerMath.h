#pragma once

#include "DerivativesModeler/ModelerInputs.h"
#include "DerivativesModeler/ModelerMetrics.h"

// Local European Black-Scholes-Merton pricing of the modeler's strategies with a continuous
// dividend yield: pure functions of a scenario that never fail. Out-of-range inputs are floored
// rather than rejected: spot and strike at 1e-9, volatility at 1 %, time at 0, dividend yield
// at 0. Everything is per share; a covered call's 100 shares count as the spot itself.
namespace NativeModelerMath {

// Standard normal distribution 0.5 erfc(-x/sqrt 2) and density exp(-x^2/2)/sqrt(2 pi).
double normalCdf(double x);
double normalDensity(double x);

// The scenario's conventions: years are days / 365 but at least 0; sigma is percent / 100 but
// at least 0.01 (also for a value that is not a number); the yield is at least 0.
double yearsFromDays(double days);
double sigmaFromPercent(double percent);
double dividendYieldFromPercent(double percent);

// One long option per share: its value and its Greeks in the modeler's units (theta per
// calendar day, vega per volatility point, rho per rate point).
struct LegValuation
{
    double value = 0;
    ModelerBSMGreeks greeks;
};

// A European call or put at spot S, strike K, time T in years, volatility sigma, continuously
// compounded rate r and dividend yield q (all decimal fractions), S and K floored at 1e-9, q at
// 0. An expired leg (T = 0) is worth its intrinsic value, with the expiry delta (1, 0.5 at the
// money, 0; negated for a put) and no gamma, theta, vega or rho.
double legValue(ModelerOptionRight right, double spot, double strike, double timeYears,
                double sigma, double rate, double dividendYield);
LegValuation legValuation(ModelerOptionRight right, double spot, double strike, double timeYears,
                          double sigma, double rate, double dividendYield);

// A leg of the scenario at its own spot, days, volatility, rate and yield: the value of one long
// unit, and the Greeks multiplied by the leg's quantity (the leg tiles of the surface stage).
LegValuation legAtEntry(const ModelerInputs& inputs, const ModelerLeg& leg);

// Prices one scenario many times: the legs, rate, yield and entry cost are worked out once.
class ScenarioPricer
{
public:
    explicit ScenarioPricer(const ModelerInputs& inputs);

    // Sum of quantity x leg value, without a covered call's shares.
    double optionPackageValue(double spot, double timeYears, double sigma) const;
    // The options plus, for a covered call, the spot of its shares.
    double positionValue(double spot, double timeYears, double sigma) const;
    double entryCost() const { return m_entryCost; }
    double pnl(double spot, double timeYears, double sigma) const;

private:
    ModelerLegTerms m_legs;
    double m_rate;
    double m_dividendYield;
    bool m_holdsShares;
    double m_entryCost;
};

double optionPackageValue(const ModelerInputs& inputs, double spot, double timeYears, double sigma);
// The position's value at the scenario's own spot, days and volatility; negative is a credit.
double entryCostPerShare(const ModelerInputs& inputs);
// Profit or loss against the entry cost at a spot, remaining days (fractions allowed) and
// implied volatility in percent.
double pnl(const ModelerInputs& inputs, double spot, double dteRemaining, double ivPercent);

struct SpotRange
{
    double low = 0;
    double high = 0;
};
// The spot range every chart, grid and the metrics span: the strikes and the spot with a pad of
// about half of the larger of 30 % of the spot and 1.45 strike widths, low at least 1.
SpotRange spotRangeBounds(const ModelerInputs& inputs);

ModelerBSMGreeks computeGreeks(const ModelerInputs& inputs);

// Entry cost, credit flag, Greeks, and the breakevens and extremes of the exact profit at
// expiration (ModelerExpiryPayoff): wherever they lie, inside the chart's spot range or not.
ModelerMetrics computeMetrics(const ModelerInputs& inputs);

} // namespace NativeModelerMath
