/*
 * Turns a leg and a market state into a value per unit and its sensitivities. An option leg is
 * flattened into plain inputs and priced by one routine that picks the QuantLib engine, while
 * equity and cash use direct formulas. Sensitivities that the routine leaves empty are found by
 * repricing shifted copies of the same inputs. Results carry no position size or direction;
 * signedScale supplies both. Pricing sets QuantLib's global evaluation date, so that state is
 * shared with other QuantLib code in the same session.
 */
#include "PositionRepricing.h"

#include <ql/exercise.hpp>
#include <ql/instruments/vanillaoption.hpp>
#include <ql/methods/lattices/binomialtree.hpp>
#include <ql/pricingengines/vanilla/analyticeuropeanengine.hpp>
#include <ql/pricingengines/vanilla/binomialengine.hpp>
#include <ql/pricingengines/vanilla/fdblackscholesvanillaengine.hpp>
#include <ql/processes/blackscholesprocess.hpp>
#include <ql/quotes/simplequote.hpp>
#include <ql/settings.hpp>
#include <ql/termstructures/volatility/equityfx/blackconstantvol.hpp>
#include <ql/termstructures/yield/flatforward.hpp>
#include <ql/time/calendars/nullcalendar.hpp>
#include <ql/time/daycounters/actual365fixed.hpp>

#include <cmath>
#include <stdexcept>

namespace {

using namespace QuantLib;

// Every pricing happens on one reference day: the option's life is counted in whole days from
// it, as the checkpoints and expirations of the exhibits all fall on the same time of day.
const Date referenceDay(5, January, 2026);

// An option type other than "call" is priced as a put.
bool isCall(const OptionPositionLeg& leg)
{
    return leg.optionType == QLatin1String("call");
}

// inputsFor fills this by position, so the field order matters: two swapped doubles would still
// compile.
struct OptionInputs
{
    double spot;
    double strike;
    double days;
    double volatility;
    double rate;
    double dividendYield;
    bool call;
};

// An empty optional means the engine gave no such figure and sensitivities must bump for it; a
// zero is a real answer and stops that.
struct OptionOutputs
{
    double npv = 0;
    double delta = 0;
    double gamma = 0;
    double thetaPerDay = 0;
    std::optional<double> vega; // per 1.0 of volatility
    std::optional<double> rho;
    std::optional<double> dividendRho;
};

OptionOutputs priceOption(const OptionInputs& in, AttributionPricingEngine engine, qint64 crrSteps)
{
    OptionOutputs out;
    // Rounds to the nearest day, halves upward: 1.5 days price as 2, and 0.4 days count as
    // expired.
    const long wholeDays = std::lround(in.days);
    if (wholeDays <= 0) {
        const double intrinsic =
            in.call ? std::max(in.spot - in.strike, 0.0) : std::max(in.strike - in.spot, 0.0);
        out.npv = intrinsic;
        out.delta = intrinsic > 0 ? (in.call ? 1.0 : -1.0) : 0.0;
        // Set to zero rather than left empty, so that sensitivities takes them as known and skips
        // the rate and yield bumps for an expired option.
        out.vega = 0;
        out.rho = 0;
        out.dividendRho = 0;
        return out;
    }
    // QuantLib judges expiry against this global date, today by default. It must be set before
    // pricing, or an option could count as expired and come out at zero.
    Settings::instance().evaluationDate() = referenceDay;
    const DayCounter dayCounter = Actual365Fixed();
    const Handle<Quote> spot(ext::make_shared<SimpleQuote>(in.spot));
    const Handle<YieldTermStructure> rates(
        ext::make_shared<FlatForward>(referenceDay, in.rate, dayCounter));
    const Handle<YieldTermStructure> dividends(
        ext::make_shared<FlatForward>(referenceDay, in.dividendYield, dayCounter));
    const Handle<BlackVolTermStructure> volatility(ext::make_shared<BlackConstantVol>(
        referenceDay, NullCalendar(), in.volatility, dayCounter));
    // Dividends come before rates here. Both handles have the same type, so swapping them would
    // compile and misprice.
    const auto process =
        ext::make_shared<BlackScholesMertonProcess>(spot, dividends, rates, volatility);
    const auto payoff =
        ext::make_shared<PlainVanillaPayoff>(in.call ? Option::Call : Option::Put, in.strike);
    const Date expiry = referenceDay + wholeDays;

    switch (engine) {
    case AttributionPricingEngine::bsmEuropeanV2:
    case AttributionPricingEngine::bsmV1: {
        VanillaOption option(payoff, ext::make_shared<EuropeanExercise>(expiry));
        option.setPricingEngine(ext::make_shared<AnalyticEuropeanEngine>(process));
        out.npv = option.NPV();
        out.delta = option.delta();
        out.gamma = option.gamma();
        // QuantLib's theta is per year; 365 matches the day counter above.
        out.thetaPerDay = option.theta() / 365.0;
        out.vega = option.vega();
        out.rho = option.rho();
        out.dividendRho = option.dividendRho();
        return out;
    }
    case AttributionPricingEngine::crrAmericanV1:
    // Early exercise is allowed from the reference day on. Only the lattice uses crrSteps; the
    // finite-difference grid is fixed at 200 time by 200 price steps.
    case AttributionPricingEngine::americanFdV1: {
        VanillaOption option(payoff, ext::make_shared<AmericanExercise>(referenceDay, expiry));
        if (engine == AttributionPricingEngine::crrAmericanV1)
            option.setPricingEngine(ext::make_shared<BinomialVanillaEngine<CoxRossRubinstein>>(
                process, Size(crrSteps)));
        else
            option.setPricingEngine(
                ext::make_shared<FdBlackScholesVanillaEngine>(process, 200, 200));
        // Vega, rho and dividend rho stay empty, because these engines do not supply them and
        // asking the option for them would throw.
        out.npv = option.NPV();
        out.delta = option.delta();
        out.gamma = option.gamma();
        out.thetaPerDay = option.theta() / 365.0;
        return out;
    }
    }
    throw std::logic_error("unknown engine");
}

OptionInputs inputsFor(const OptionPositionLeg& leg, const MarketState& market)
{
    return {market.spot,
            leg.strike,
            PositionRepricing::daysToExpiration(leg, market.at),
            market.volatilityOf(leg.legId),
            market.rate,
            market.dividendYield,
            isCall(leg)};
}

} // namespace

// A leg without a volatility of its own falls back to the single one; with neither, this throws
// instead of pricing at zero.
double MarketState::volatilityOf(const QString& legId) const
{
    if (legVolatility.contains(legId))
        return legVolatility.value(legId);
    if (volatility)
        return *volatility;
    throw std::runtime_error("no volatility for leg " + legId.toStdString());
}

// Works on a copy, so the original state is unchanged. Both kinds of volatility move, which keeps
// the gaps between legs: a shift of 0.01 takes 0.25 to 0.26 and 0.30 to 0.31.
MarketState MarketState::withVolatilityShift(double shift) const
{
    MarketState shifted = *this;
    if (shifted.volatility)
        *shifted.volatility += shift;
    for (auto it = shifted.legVolatility.begin(); it != shifted.legVolatility.end(); ++it)
        it.value() += shift;
    return shifted;
}

namespace PositionRepricing {

// A short option position of 2 contracts with multiplier 100 gives -200. A direction other than
// "long" counts as short.
double signedScale(const PositionLeg& leg)
{
    if (const OptionPositionLeg* option = leg.option()) {
        const double size = double(option->quantity * option->multiplier);
        return option->direction == QLatin1String("long") ? size : -size;
    }
    if (const EquityPositionLeg* equity = leg.equity())
        return equity->direction == QLatin1String("long") ? equity->shares : -equity->shares;
    // Only the sign, because intrinsicPerUnit already includes the principal; multiplying by it
    // here would count it twice.
    return leg.cash()->direction == QLatin1String("long") ? 1.0 : -1.0;
}

// Keeps the fraction, so 36 hours give 1.5; priceOption does the rounding.
double daysToExpiration(const OptionPositionLeg& leg, const QDateTime& at)
{
    return double(at.secsTo(leg.expirationTimestamp)) / 86400.0;
}

// For an option this is the exercise value at the current spot, whatever time remains: a 100 call
// at spot 105 gives 5.
double intrinsicPerUnit(const PositionLeg& leg, const MarketState& market)
{
    if (const OptionPositionLeg* option = leg.option())
        return isCall(*option) ? std::max(market.spot - option->strike, 0.0)
                               : std::max(option->strike - market.spot, 0.0);
    if (leg.equity())
        return market.spot;
    return leg.cash()->principalDollars * (leg.cash()->accruesInterest ? market.cashGrowth : 1.0);
}

// Equity and cash have no time value, so the engine and step count matter only for options.
double unitValue(const PositionLeg& leg, const MarketState& market, AttributionPricingEngine engine,
                 qint64 crrSteps)
{
    if (const OptionPositionLeg* option = leg.option())
        return priceOption(inputsFor(*option, market), engine, crrSteps).npv;
    return intrinsicPerUnit(leg, market);
}

LegSensitivities sensitivities(const PositionLeg& leg, const MarketState& market,
                               AttributionPricingEngine engine, qint64 crrSteps)
{
    LegSensitivities result;
    if (leg.equity()) {
        result.unitValue = market.spot;
        result.delta = 1;
        return result;
    }
    if (const CashCollateralLeg* cash = leg.cash()) {
        result.unitValue = intrinsicPerUnit(leg, market);
        // One day's simple interest on the grown balance: 36,500 at a rate of 0.04 earns 4 a day.
        if (cash->accruesInterest)
            result.thetaPerDay = result.unitValue * market.rate / 365.0;
        return result;
    }

    const OptionInputs base = inputsFor(*leg.option(), market);
    const OptionOutputs at = priceOption(base, engine, crrSteps);
    result.unitValue = at.npv;
    result.delta = at.delta;
    result.gamma = at.gamma;
    result.thetaPerDay = at.thetaPerDay;

    // Each call starts from a fresh copy of the base inputs, so shifts never add up.
    const auto bumped = [&](auto change) {
        OptionInputs inputs = base;
        change(inputs);
        return priceOption(inputs, engine, crrSteps);
    };
    // Central differences where the engine gives no sensitivity of its own.
    constexpr double volatilityBump = 0.005; // half a volatility point
    constexpr double rateBump = 0.0005;      // five basis points
    constexpr double yieldBump = 0.0005;
    // Needed even when the engine gives vega, since vanna and volga below are built from these two
    // prices and deltas.
    const OptionOutputs volUp = bumped([](OptionInputs& in) { in.volatility += volatilityBump; });
    const OptionOutputs volDown = bumped([](OptionInputs& in) { in.volatility -= volatilityBump; });
    // With prices of 5.11 and 4.91 the difference quotient is 0.20 / 0.01 = 20 per 1.0 of
    // volatility, so 0.20 per point.
    const double vega = at.vega.value_or((volUp.npv - volDown.npv) / (2 * volatilityBump));
    result.vegaPerPoint = vega * 0.01;
    if (at.rho) {
        result.rhoPerPoint = *at.rho * 0.01;
    } else {
        const double up = bumped([](OptionInputs& in) { in.rate += rateBump; }).npv;
        const double down = bumped([](OptionInputs& in) { in.rate -= rateBump; }).npv;
        result.rhoPerPoint = (up - down) / (2 * rateBump) * 0.01;
    }
    if (at.dividendRho) {
        result.dividendRho = *at.dividendRho;
    } else {
        const double up = bumped([](OptionInputs& in) { in.dividendYield += yieldBump; }).npv;
        const double down = bumped([](OptionInputs& in) { in.dividendYield -= yieldBump; }).npv;
        result.dividendRho = (up - down) / (2 * yieldBump);
    }
    result.vannaPerPoint = (volUp.delta - volDown.delta) / (2 * volatilityBump) * 0.01;
    // A second derivative scales by 0.01 squared. With 5.11, 5.00 and 4.91, 0.02 / 0.000025 = 800,
    // which gives 0.08 per squared point.
    result.volgaPerPoint2 =
        (volUp.npv - 2 * at.npv + volDown.npv) / (volatilityBump * volatilityBump) * 1e-4;
    // More days to expiration means an earlier moment, hence later minus earlier for the change as
    // time passes. The step is a whole day because priceOption rounds, and a smaller one could
    // vanish. With a day or less left, charm stays zero.
    if (base.days > 1) {
        const OptionOutputs earlier = bumped([](OptionInputs& in) { in.days += 1; });
        const OptionOutputs later = bumped([](OptionInputs& in) { in.days -= 1; });
        result.charmPerDay = (later.delta - earlier.delta) / 2;
    }
    return result;
}

} // namespace PositionRepricing
