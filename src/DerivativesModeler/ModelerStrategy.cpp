/*
 * Holds the fixed facts of each strategy in switches over one enum: its raw text, title, strike
 * labels, strike count and starting strikes. Reading a raw value searches allCases through
 * rawValue, so both directions share one table. The labels, the count and the default strikes
 * describe the same list, and must agree in length and order for each strategy. Default strikes
 * are multiples of the spot, rounded to half dollars and then held inside the accepted price
 * range.
 */
#include "DerivativesModeler/ModelerStrategy.h"

#include "DerivativesModeler/ModelerValueRanges.h"

#include <cmath>

namespace ModelerStrategies {

namespace {

// The smallest strike on the half-dollar grid, and the smallest a typed strike keeps.
constexpr double minimumDefaultStrike = 0.5;

// Nearest half dollar, halves away from zero.
double nearestHalfDollar(double value)
{
    // Doubling turns the half-dollar grid into whole numbers that round can handle: 142.3 becomes
    // 284.6, then 285, then 142.5.
    return std::round(value * 2.0) / 2.0;
}

// A default strike inside the price range every reader accepts: never at or below zero on a
// cheap underlying, never beyond the largest price on a huge one.
double usableStrike(double strike)
{
    // The lower bound is needed because rounding can give zero: a spot of 0.10 rounds to 0 and
    // comes out as 0.50.
    return std::fmin(std::fmax(strike, minimumDefaultStrike), ModelerValueRanges::price.maximum);
}

// Each strike stays at least one dollar above the previous one (matters on cheap underlyings).
QList<double> spacedStrikes(std::initializer_list<double> multiples, double spot)
{
    QList<double> strikes;
    // The multiples must be given in ascending order, since each strike is compared only with the
    // one before it.
    for (double multiple : multiples) {
        const double strike = nearestHalfDollar(multiple * spot);
        // The comparison uses the stored strike, already rounded and bounded. For the iron condor
        // at a spot of 2, all four multiples round to 2.0, and the spacing turns them into 2, 3, 4
        // and 5.
        strikes.append(
            usableStrike(strikes.isEmpty() ? strike : std::fmax(strike, strikes.last() + 1.0)));
    }
    return strikes;
}

} // namespace

QString rawValue(ModelerStrategy strategy)
{
    switch (strategy) {
    case ModelerStrategy::bullCallSpread:
        return QStringLiteral("bull_call_spread");
    case ModelerStrategy::bearPutSpread:
        return QStringLiteral("bear_put_spread");
    case ModelerStrategy::ironCondor:
        return QStringLiteral("iron_condor");
    case ModelerStrategy::longStraddle:
        return QStringLiteral("long_straddle");
    case ModelerStrategy::coveredCall:
        return QStringLiteral("covered_call");
    case ModelerStrategy::longStrangle:
        return QStringLiteral("long_strangle");
    case ModelerStrategy::cashSecuredPut:
        return QStringLiteral("cash_secured_put");
    case ModelerStrategy::longCall:
        return QStringLiteral("long_call");
    case ModelerStrategy::longPut:
        return QStringLiteral("long_put");
    }
    // Reached only by a value outside the enumerators. With no default label, a compiler can warn
    // when a new strategy lacks a case.
    return {};
}

std::optional<ModelerStrategy> fromRawValue(QStringView text)
{
    // A strategy left out of allCases could be written but not read back. Empty text matches
    // nothing, because each listed strategy has a non-empty raw value.
    for (ModelerStrategy strategy : allCases)
        if (text == rawValue(strategy))
            return strategy;
    return std::nullopt;
}

QString title(ModelerStrategy strategy)
{
    switch (strategy) {
    case ModelerStrategy::bullCallSpread:
        return QStringLiteral("Bull Call Spread");
    case ModelerStrategy::bearPutSpread:
        return QStringLiteral("Bear Put Spread");
    case ModelerStrategy::ironCondor:
        return QStringLiteral("Iron Condor");
    case ModelerStrategy::longStraddle:
        return QStringLiteral("Long Straddle");
    case ModelerStrategy::coveredCall:
        return QStringLiteral("Covered Call");
    case ModelerStrategy::longStrangle:
        return QStringLiteral("Long Strangle");
    case ModelerStrategy::cashSecuredPut:
        return QStringLiteral("Cash-Secured Put");
    case ModelerStrategy::longCall:
        return QStringLiteral("Long Call");
    case ModelerStrategy::longPut:
        return QStringLiteral("Long Put");
    }
    return {};
}

// The labels run from the lowest default strike to the highest, which is why the bear put spread
// names its short put first and its long put second.
QStringList strikeLabels(ModelerStrategy strategy)
{
    switch (strategy) {
    case ModelerStrategy::bullCallSpread:
        return {QStringLiteral("Long call strike ($)"), QStringLiteral("Short call strike ($)")};
    case ModelerStrategy::bearPutSpread:
        return {QStringLiteral("Short put strike ($)"), QStringLiteral("Long put strike ($)")};
    case ModelerStrategy::ironCondor:
        return {QStringLiteral("Long put wing ($)"), QStringLiteral("Short put ($)"),
                QStringLiteral("Short call ($)"), QStringLiteral("Long call wing ($)")};
    case ModelerStrategy::longStraddle:
        return {QStringLiteral("Center strike ($)")};
    case ModelerStrategy::coveredCall:
        return {QStringLiteral("Short call strike ($)")};
    case ModelerStrategy::longStrangle:
        return {QStringLiteral("Long put strike ($)"), QStringLiteral("Long call strike ($)")};
    case ModelerStrategy::cashSecuredPut:
        return {QStringLiteral("Short put strike ($)")};
    case ModelerStrategy::longCall:
        return {QStringLiteral("Call strike ($)")};
    case ModelerStrategy::longPut:
        return {QStringLiteral("Put strike ($)")};
    }
    return {};
}

// Must equal the number of labels and of default strikes of the same strategy; a new strategy
// needs all three changed together.
int strikeCount(ModelerStrategy strategy)
{
    switch (strategy) {
    case ModelerStrategy::bullCallSpread:
    case ModelerStrategy::bearPutSpread:
    case ModelerStrategy::longStrangle:
        return 2;
    case ModelerStrategy::ironCondor:
        return 4;
    case ModelerStrategy::longStraddle:
    case ModelerStrategy::coveredCall:
    case ModelerStrategy::cashSecuredPut:
    case ModelerStrategy::longCall:
    case ModelerStrategy::longPut:
        return 1;
    }
    return 0;
}

QList<double> defaultStrikes(ModelerStrategy strategy, double spot)
{
    const double s = spot > 0 ? spot : 100.0; // also replaces a spot that is not a number
    switch (strategy) {
    case ModelerStrategy::bullCallSpread:
    case ModelerStrategy::bearPutSpread:
        // At a spot of 100 both spreads start at 97 and 105; only the labels tell which strike is
        // long.
        return spacedStrikes({0.97, 1.05}, s);
    case ModelerStrategy::ironCondor:
        // At a spot of 100: 88 and 94 for the puts, 106 and 112 for the calls.
        return spacedStrikes({0.88, 0.94, 1.06, 1.12}, s);
    case ModelerStrategy::longStrangle:
        return spacedStrikes({0.92, 1.08}, s);
    case ModelerStrategy::longStraddle:
    case ModelerStrategy::longCall:
    case ModelerStrategy::longPut:
        return {usableStrike(nearestHalfDollar(s))};
    case ModelerStrategy::coveredCall:
        // Five percent above the spot: 142 gives 149.1, which rounds to 149.0.
        return {usableStrike(nearestHalfDollar(1.05 * s))};
    case ModelerStrategy::cashSecuredPut:
        // Five percent below the spot: 142 gives 134.9, which rounds to 135.0.
        return {usableStrike(nearestHalfDollar(0.95 * s))};
    }
    return {};
}

} // namespace ModelerStrategies
