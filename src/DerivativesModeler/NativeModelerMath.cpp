/*
 * Prices option positions per share with the Black-Scholes-Merton closed forms and derives their
 * Greeks, profit and loss, chart range and summary metrics. Inputs arrive in percent and days and
 * are converted to fractions and years before a leg is priced. A leg with time and volatility left
 * goes through LiveTerms; otherwise its intrinsic value is used. ScenarioPricer sums the legs,
 * adds the shares of a covered call and keeps the entry cost that profit and loss is measured
 * from. The free functions build a pricer per call, so repeated pricing should hold one.
 */
#include "DerivativesModeler/NativeModelerMath.h"

#include "DerivativesModeler/ModelerExpiryPayoff.h"

#include <cmath>

namespace NativeModelerMath {

namespace {

// Floor for spot and strike, which keeps the logarithm of their ratio and the division by spot in
// gamma finite at a price of zero.
constexpr double minimumPrice = 1e-9;
constexpr double minimumSigma = 0.01;
constexpr double daysPerYear = 365.0;
constexpr double sqrtTwoPi = 2.5066282746310002;
constexpr double inverseSqrtTwo = 0.70710678118654752440;
constexpr double perPoint = 0.01;

double intrinsicValue(ModelerOptionRight right, double spot, double strike)
{
    const double intrinsic = right == ModelerOptionRight::call ? spot - strike : strike - spot;
    return intrinsic > 0 ? intrinsic : 0.0;
}

// The delta at expiry is a step: a call has 1 above the strike, 0 below it and 0.5 exactly on it;
// a put mirrors this with negative signs.
double expiryDelta(ModelerOptionRight right, double spot, double strike)
{
    if (right == ModelerOptionRight::call)
        return spot > strike ? 1.0 : (spot == strike ? 0.5 : 0.0);
    return strike > spot ? -1.0 : (strike == spot ? -0.5 : 0.0);
}

// Guards the closed forms, which divide by sigma times the root of time. A NaN in either value
// also counts as not live.
bool isLive(double timeYears, double sigma)
{
    return timeYears > 0 && sigma > 0;
}

// Everything the closed forms of a live leg share: one logarithm, one square root, two
// discount factors and two normal probabilities per option.
struct LiveTerms
{
    double sqrtT, d1, d2, dividendDiscount, spotDiscounted, strikeDiscounted, density;
    double probabilityD1, probabilityD2; // N(d1), N(d2) for a call; N(-d1), N(-d2) for a put

    LiveTerms(ModelerOptionRight right, double s, double k, double t, double sigma, double r,
              double q)
    {
        sqrtT = std::sqrt(t);
        const double deviation = sigma * sqrtT;
        // With spot and strike at 100, a quarter year, sigma 0.2 and no rates, deviation is 0.1,
        // d1 is 0.05 and d2 is -0.05.
        d1 = ((r - q + 0.5 * sigma * sigma) * t + std::log(s / k)) / deviation;
        d2 = d1 - deviation;
        dividendDiscount = std::exp(-q * t);
        spotDiscounted = s * dividendDiscount;
        strikeDiscounted = k * std::exp(-r * t);
        density = normalDensity(d1);
        // The put's probabilities come from their own tails rather than 1 - N(d), which would
        // lose every digit deep in the money.
        const double sign = right == ModelerOptionRight::call ? 1.0 : -1.0;
        probabilityD1 = normalCdf(sign * d1);
        probabilityD2 = normalCdf(sign * d2);
    }

    // `right` must be the one given to the constructor, because the stored probabilities already
    // carry its sign. The example above gives a call worth about 3.99.
    double value(ModelerOptionRight right) const
    {
        const double raw = right == ModelerOptionRight::call
                               ? spotDiscounted * probabilityD1 - strikeDiscounted * probabilityD2
                               : strikeDiscounted * probabilityD2 - spotDiscounted * probabilityD1;
        // Rounding can leave a far out-of-the-money option slightly below zero; the floor removes
        // that and also turns NaN into 0.
        return raw > 0 ? raw : 0.0;
    }
};

} // namespace

double normalCdf(double x)
{
    // The complementary error function keeps small tail probabilities accurate, where 1 minus a
    // value near 1 would lose them.
    return 0.5 * std::erfc(-x * inverseSqrtTwo);
}

double normalDensity(double x)
{
    return std::exp(-0.5 * x * x) / sqrtTwoPi;
}

double yearsFromDays(double days)
{
    // Negative days count as expired; 73 days give 0.2 years.
    return std::fmax(days / daysPerYear, 0.0);
}

double sigmaFromPercent(double percent)
{
    // The floor of one percent means that a scenario's volatility cannot make a leg expired; only
    // its days can. NaN also becomes the floor.
    return std::fmax(percent / 100.0, minimumSigma);
}

double dividendYieldFromPercent(double percent)
{
    return std::fmax(percent / 100.0, 0.0);
}

double legValue(ModelerOptionRight right, double spot, double strike, double timeYears,
                double sigma, double rate, double dividendYield)
{
    const double s = std::fmax(spot, minimumPrice);
    const double k = std::fmax(strike, minimumPrice);
    if (!isLive(timeYears, sigma))
        return intrinsicValue(right, s, k);
    // Floored here too, because a caller may pass a yield that did not go through
    // dividendYieldFromPercent.
    const double q = std::fmax(dividendYield, 0.0);
    return LiveTerms(right, s, k, timeYears, sigma, rate, q).value(right);
}

LegValuation legValuation(ModelerOptionRight right, double spot, double strike, double timeYears,
                          double sigma, double rate, double dividendYield)
{
    const double s = std::fmax(spot, minimumPrice);
    const double k = std::fmax(strike, minimumPrice);
    LegValuation result;
    // Only value and delta are set for an expired leg; the other Greeks keep their initial values.
    if (!isLive(timeYears, sigma)) {
        result.value = intrinsicValue(right, s, k);
        result.greeks.delta = expiryDelta(right, s, k);
        return result;
    }
    const double q = std::fmax(dividendYield, 0.0);
    const double t = timeYears;
    const LiveTerms terms(right, s, k, t, sigma, rate, q);
    result.value = terms.value(right);

    ModelerBSMGreeks& greeks = result.greeks;
    // The loss of time value per year, the same for calls and puts. The rate and dividend terms
    // that follow differ in sign between the two.
    const double decay = -terms.spotDiscounted * terms.density * sigma / (2.0 * terms.sqrtT);
    greeks.gamma = terms.dividendDiscount * terms.density / (s * sigma * terms.sqrtT);
    // The derivative is per 1.00 of sigma, so perPoint scales it to one volatility point; rho is
    // scaled the same way.
    greeks.vegaPerVolPoint = terms.spotDiscounted * terms.density * terms.sqrtT * perPoint;
    if (right == ModelerOptionRight::call) {
        greeks.delta = terms.dividendDiscount * terms.probabilityD1;
        const double annualTheta = decay - rate * terms.strikeDiscounted * terms.probabilityD2 +
                                   q * terms.spotDiscounted * terms.probabilityD1;
        // Theta is spread over calendar days, matching the 365 that yearsFromDays divides by.
        greeks.thetaPerDay = annualTheta / daysPerYear;
        greeks.rhoPerRatePoint = terms.strikeDiscounted * t * terms.probabilityD2 * perPoint;
    } else {
        // e^(-qT) (N(d1) - 1), written as -e^(-qT) N(-d1).
        greeks.delta = -terms.dividendDiscount * terms.probabilityD1;
        const double annualTheta = decay + rate * terms.strikeDiscounted * terms.probabilityD2 -
                                   q * terms.spotDiscounted * terms.probabilityD1;
        greeks.thetaPerDay = annualTheta / daysPerYear;
        greeks.rhoPerRatePoint = -terms.strikeDiscounted * t * terms.probabilityD2 * perPoint;
    }
    return result;
}

LegValuation legAtEntry(const ModelerInputs& inputs, const ModelerLeg& leg)
{
    LegValuation result =
        legValuation(leg.optionType, inputs.underlying, leg.strike, yearsFromDays(inputs.dteDays),
                     sigmaFromPercent(inputs.ivPct), inputs.ratePct / 100.0,
                     dividendYieldFromPercent(inputs.dividendPct));
    // Only the Greeks are scaled by the quantity; the value stays that of a single option. A
    // quantity of -1 turns a delta of 0.5 into -0.5.
    const double quantity = leg.quantity;
    result.greeks.delta *= quantity;
    result.greeks.gamma *= quantity;
    result.greeks.thetaPerDay *= quantity;
    result.greeks.vegaPerVolPoint *= quantity;
    result.greeks.rhoPerRatePoint *= quantity;
    return result;
}

ScenarioPricer::ScenarioPricer(const ModelerInputs& inputs)
    : m_legs(inputs.legTerms()), m_rate(inputs.ratePct / 100.0),
      m_dividendYield(dividendYieldFromPercent(inputs.dividendPct)),
      m_holdsShares(inputs.kind == ModelerStrategy::coveredCall), m_entryCost(0)
{
    // Computed in the body because positionValue reads the legs, rate, yield and share flag, which
    // must be set first. It is negative when opening the position brings money in.
    m_entryCost = positionValue(inputs.underlying, yearsFromDays(inputs.dteDays),
                                sigmaFromPercent(inputs.ivPct));
}

double ScenarioPricer::optionPackageValue(double spot, double timeYears, double sigma) const
{
    double total = 0;
    for (const ModelerLegTerm& leg : m_legs)
        total += leg.quantity *
                 legValue(leg.right, spot, leg.strike, timeYears, sigma, m_rate, m_dividendYield);
    return total;
}

double ScenarioPricer::positionValue(double spot, double timeYears, double sigma) const
{
    // The covered call's shares count at the spot itself, so they enter both the entry cost and
    // later values, and profit follows their price change.
    return optionPackageValue(spot, timeYears, sigma) + (m_holdsShares ? spot : 0.0);
}

double ScenarioPricer::pnl(double spot, double timeYears, double sigma) const
{
    return positionValue(spot, timeYears, sigma) - m_entryCost;
}

double optionPackageValue(const ModelerInputs& inputs, double spot, double timeYears, double sigma)
{
    return ScenarioPricer(inputs).optionPackageValue(spot, timeYears, sigma);
}

double entryCostPerShare(const ModelerInputs& inputs)
{
    return ScenarioPricer(inputs).entryCost();
}

// Takes days and percent, whereas ScenarioPricer::pnl takes years and a fraction.
double pnl(const ModelerInputs& inputs, double spot, double dteRemaining, double ivPercent)
{
    return ScenarioPricer(inputs).pnl(spot, yearsFromDays(dteRemaining),
                                      sigmaFromPercent(ivPercent));
}

SpotRange spotRangeBounds(const ModelerInputs& inputs)
{
    const double s = inputs.underlying;
    double lo = s, hi = s;
    if (!inputs.strikes.isEmpty()) {
        lo = hi = inputs.strikes.first();
        for (double strike : inputs.strikes) {
            lo = std::fmin(lo, strike);
            hi = std::fmax(hi, strike);
        }
    }
    // The margin grows with the spot or with the distance between the outer strikes, whichever
    // asks for more. Spot 100 with strikes 97 and 105 gives a base of 30, a pad of 15.6 and a
    // range from 81.4 to 120.6.
    const double base = std::fmax(0.3 * s, 1.45 * (hi - lo));
    // Both branches meet at a base of 10, so the pad does not jump. Spot and strike at 20 give a
    // base of 6, a pad of 5.2 and a range from 14.8 to 25.2.
    const double pad = base > 10 ? 0.52 * base : 5.2;
    SpotRange range;
    range.low = std::fmax(std::fmin(lo, s) - pad, 1.0);
    // Keeps the range at least 5 dollars wide even when the lower bound was raised to 1.
    range.high = std::fmax(std::fmax(hi, s) + pad, range.low + 5.0);
    // When the bounds are not finite, the range falls back to 30 percent either side of the mean
    // of spot and strikes. The added 1 counts the spot and keeps the divisor above zero without
    // strikes.
    if (std::isinf(range.low) || !std::isfinite(range.high)) {
        double sum = s;
        for (double strike : inputs.strikes)
            sum += strike;
        const double mean = sum / double(inputs.strikes.size() + 1);
        range.low = std::fmax(0.7 * mean, 1.0);
        range.high = 1.3 * mean;
    }
    return range;
}

ModelerBSMGreeks computeGreeks(const ModelerInputs& inputs)
{
    ModelerBSMGreeks total;
    // A call leg contributing -0.4 therefore leaves a covered call with a delta of 0.6.
    total.delta = inputs.kind == ModelerStrategy::coveredCall ? 1.0 : 0.0; // the shares
    const double t = yearsFromDays(inputs.dteDays);
    const double sigma = sigmaFromPercent(inputs.ivPct);
    const double rate = inputs.ratePct / 100.0;
    const double q = dividendYieldFromPercent(inputs.dividendPct);
    for (const ModelerLegTerm& leg : inputs.legTerms()) {
        const ModelerBSMGreeks greeks =
            legValuation(leg.right, inputs.underlying, leg.strike, t, sigma, rate, q).greeks;
        total.delta += leg.quantity * greeks.delta;
        total.gamma += leg.quantity * greeks.gamma;
        total.thetaPerDay += leg.quantity * greeks.thetaPerDay;
        total.vegaPerVolPoint += leg.quantity * greeks.vegaPerVolPoint;
        total.rhoPerRatePoint += leg.quantity * greeks.rhoPerRatePoint;
    }
    return total;
}

ModelerMetrics computeMetrics(const ModelerInputs& inputs)
{
    const ScenarioPricer pricer(inputs);
    const ModelerLegTerms legs = inputs.legTerms();
    // Expired, the entry cost is the payoff at the underlying itself.
    const bool expired = !isLive(yearsFromDays(inputs.dteDays), sigmaFromPercent(inputs.ivPct));
    // The payoff receives the pricer's entry cost, so its extremes and breakevens are measured
    // from the same base as pnl. The underlying is passed only for an expired scenario.
    const ModelerExpiryPayoff payoff(
        {legs.begin(), legs.end()}, inputs.kind == ModelerStrategy::coveredCall, pricer.entryCost(),
        expired ? std::optional(inputs.underlying) : std::nullopt);

    ModelerMetrics metrics;
    metrics.entryCostPerShare = pricer.entryCost();
    // A position that costs exactly nothing is not a credit.
    metrics.isCredit = pricer.entryCost() < 0;
    metrics.greeks = computeGreeks(inputs);
    metrics.maxProfitPerShare = payoff.maxProfit();
    metrics.maxLossPerShare = payoff.maxLoss();
    metrics.breakevens = payoff.breakevens();
    return metrics;
}

} // namespace NativeModelerMath
