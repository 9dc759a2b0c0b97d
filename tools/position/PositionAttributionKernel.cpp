/*
 * Explains the change in value of a multi-leg option position between market checkpoints and
 * reprices it under hypothetical shocks. attribute() turns the checkpoints into market states,
 * takes values and Greeks at each, and splits the moves between neighbours into Greek terms plus a
 * residual; it then sums the steps and compares them with a direct end-to-end move and with
 * observed quotes. anchorCheckpoint() picks a fully specified checkpoint from which analyze()
 * builds its curves, spot and volatility matrix and named stresses. Both routes share the same
 * per-leg breakdown and keep no state between calls. Leg lists, leg points and per-leg results run
 * in the order of the position's legs and are matched by index.
 */
#include "PositionAttributionKernel.h"

#include "PositionRepricing.h"

#include "Platform/NumberFormat.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace PositionAttributionKernel {

namespace {

using PositionRepricing::sensitivities;
using PositionRepricing::signedScale;

// Travels with each pricing call so that both ends of a move use the same engine and step count;
// otherwise the difference between two numerical methods would show up as P/L.
struct Setting
{
    AttributionPricingEngine engine;
    qint64 crrSteps;
};

// A per-leg map counts as a volatility source once it has an entry; an empty map is treated like
// an absent one.
bool hasVolatility(const MarketObservationCheckpoint& checkpoint)
{
    return checkpoint.volatility ||
           (checkpoint.legVolatilities && !checkpoint.legVolatilities->isEmpty());
}

// The gate for marketAt, which dereferences the price and the rate unchecked. The dividend yield
// is not required, because marketAt takes an absent one as zero.
bool isComplete(const MarketObservationCheckpoint& checkpoint)
{
    return checkpoint.underlyingPrice && hasVolatility(checkpoint) && checkpoint.riskFreeRate;
}

// Tests the same three inputs as isComplete, so the list is empty exactly when the checkpoint is
// complete. A new required input has to be added to both.
QStringList missingFields(const MarketObservationCheckpoint& checkpoint)
{
    QStringList fields;
    if (!checkpoint.underlyingPrice)
        fields.append(QStringLiteral("underlying_price"));
    if (!hasVolatility(checkpoint))
        fields.append(QStringLiteral("volatility"));
    if (!checkpoint.riskFreeRate)
        fields.append(QStringLiteral("risk_free_rate"));
    return fields;
}

// Needs a checkpoint that passed isComplete. The cash growth factor comes from the caller because
// it depends on the time and rates since the first checkpoint, which a single checkpoint does not
// know.
MarketState marketAt(const MarketObservationCheckpoint& checkpoint, double cashGrowth)
{
    MarketState market;
    market.at = checkpoint.timestamp;
    market.spot = checkpoint.underlyingPrice->value;
    if (checkpoint.volatility)
        market.volatility = checkpoint.volatility->value;
    if (checkpoint.legVolatilities)
        for (auto it = checkpoint.legVolatilities->begin(); it != checkpoint.legVolatilities->end();
             ++it)
            market.legVolatility.insert(it.key(), it.value().value);
    market.rate = checkpoint.riskFreeRate->value;
    market.dividendYield = checkpoint.dividendYield ? checkpoint.dividendYield->value : 0.0;
    market.cashGrowth = cashGrowth;
    return market;
}

// Converts a fraction to points, 0.43 to 43, to match Greeks quoted per point. Legs that are not
// options give zero at both ends and so get no vega term.
double volatilityPointsOf(const PositionLeg& leg, const MarketState& market)
{
    return leg.option() ? market.volatilityOf(leg.id()) * 100.0 : 0.0;
}

// One leg at one market state.
struct LegPoint
{
    // scale carries the side and size of the leg, while unit holds the value and Greeks of a
    // single unit. Products of the two are position dollars.
    double scale = 0;
    LegSensitivities unit;
    double value() const { return scale * unit.unitValue; }
};

// Keeps one point per leg in leg order, because the callers pair the two lists by index.
QList<LegPoint> legPoints(const QList<PositionLeg>& legs, const MarketState& market,
                          const Setting& setting)
{
    QList<LegPoint> points;
    for (const PositionLeg& leg : legs)
        points.append(
            {signedScale(leg), sensitivities(leg, market, setting.engine, setting.crrSteps)});
    return points;
}

// Sums values that are already computed, whereas portfolioValue prices the legs afresh for a state
// whose Greeks nobody needs.
double totalValue(const QList<LegPoint>& points)
{
    double total = 0;
    for (const LegPoint& point : points)
        total += point.value();
    return total;
}

double portfolioValue(const QList<PositionLeg>& legs, const MarketState& market,
                      const Setting& setting)
{
    double total = 0;
    for (const PositionLeg& leg : legs)
        total += signedScale(leg) *
                 PositionRepricing::unitValue(leg, market, setting.engine, setting.crrSteps);
    return total;
}

// What interest-bearing cash earned over the move beyond its accrual at the starting rate. Theta
// books that accrual; when the cash accrued at another rate (a rate shock reaches the collateral
// too) the difference is the rate's effect, explained by the rate move, not left unexplained.
double cashRateEffect(const PositionLeg& leg, const LegPoint& start, const MarketState& from,
                      const MarketState& to, double days)
{
    const CashCollateralLeg* cash = leg.cash();
    // The test on days also guards the division by years below.
    if (!cash || !cash->accruesInterest || days <= 0)
        return 0;
    const double years = days / 365.0;
    // Recovers the rate the cash really earned from the two growth factors. If 73 days accrued at
    // 5 % from a start rate of 4 %, the log ratio is 0.01, divided by 0.2 years gives 0.05, and
    // the difference is 0.01. Between checkpoints the growth uses the start rate, so the effect
    // vanishes there; under a rate shock it does not.
    const double rateDifference = std::log(to.cashGrowth / from.cashGrowth) / years - from.rate;
    // Accrued at the starting rate, to the rounding of the growth factors: no rate effect.
    if (std::abs(rateDifference) < 1e-12)
        return 0;
    // Linear in the rate difference: 100,000 dollars at 0.01 over 0.2 years give 200 dollars. The
    // small compounding effect stays in the residual.
    return start.value() * rateDifference * years;
}

// The Greek split of one leg's move from `start` (where its sensitivities were taken) to `end`:
// the five terms from the start's Greeks, the residual to the full repricing, and the residual's
// split into cross, volatility-convexity and dividend terms.
AttributionBreakdown legBreakdown(const PositionLeg& leg, const LegPoint& start, double endValue,
                                  const MarketState& from, const MarketState& to)
{
    // The moves are in the units of the Greeks they multiply: dollars of spot, volatility points,
    // days and rate points. A rate going from 0.0400 to 0.0395 is a move of -0.05 points.
    const double dS = to.spot - from.spot;
    const double dVolPoints = volatilityPointsOf(leg, to) - volatilityPointsOf(leg, from);
    const double days = double(from.at.secsTo(to.at)) / 86400.0;
    const double dRatePoints = (to.rate - from.rate) * 100.0;
    // Unlike the rate move this stays a plain fraction, because dividendRho is not a per-point
    // figure.
    const double dYield = to.dividendYield - from.dividendYield;
    const LegSensitivities& g = start.unit;
    const double s = start.scale;

    AttributionBreakdown breakdown;
    // With a scale of 200, a delta of 0.5, a gamma of 0.02 and a spot move of 6, delta gives 600
    // dollars and gamma 200 * 0.5 * 0.02 * 36 = 72.
    breakdown.deltaDollars = s * g.delta * dS;
    breakdown.gammaDollars = s * 0.5 * g.gamma * dS * dS;
    breakdown.vegaDollars = s * g.vegaPerPoint * dVolPoints;
    breakdown.thetaDollars = s * g.thetaPerDay * days;
    breakdown.rhoDollars =
        s * g.rhoPerPoint * dRatePoints + cashRateEffect(leg, start, from, to, days);
    breakdown.totalModeledPnlDollars = endValue - start.value();
    // Defined as what is left over, so the five terms and the residual add up to the repriced
    // change, apart from rounding. The waterfall relies on this to end at the total.
    breakdown.residualDollars =
        breakdown.totalModeledPnlDollars -
        (breakdown.deltaDollars + breakdown.gammaDollars + breakdown.vegaDollars +
         breakdown.thetaDollars + breakdown.rhoDollars);
    // These terms divide the residual and do not come on top of it; adding them to the total would
    // count them twice.
    HigherOrderBreakdown& higher = breakdown.higherOrderBreakdown;
    // The cross terms carry no factor of one half, since the two equal mixed derivatives of the
    // expansion add up; the squared volatility term below keeps its half.
    higher.vannaDollars = s * g.vannaPerPoint * dS * dVolPoints;
    higher.vommaDollars = s * 0.5 * g.volgaPerPoint2 * dVolPoints * dVolPoints;
    higher.charmDollars = s * g.charmPerDay * dS * days;
    higher.dividendYieldDollars = s * g.dividendRho * dYield;
    // The remainder of the remainder: the four terms above and this one sum to the residual. It
    // can have either sign.
    higher.unexplainedHigherOrderDollars =
        breakdown.residualDollars - (higher.vannaDollars + higher.vommaDollars +
                                     higher.charmDollars + higher.dividendYieldDollars);
    return breakdown;
}

// Adds field by field, so a new breakdown term must be listed here as well or it vanishes from the
// position and cumulative totals. Because it is plain addition, sums of breakdowns still balance.
void accumulate(AttributionBreakdown& sum, const AttributionBreakdown& part)
{
    sum.deltaDollars += part.deltaDollars;
    sum.gammaDollars += part.gammaDollars;
    sum.vegaDollars += part.vegaDollars;
    sum.thetaDollars += part.thetaDollars;
    sum.rhoDollars += part.rhoDollars;
    sum.residualDollars += part.residualDollars;
    sum.totalModeledPnlDollars += part.totalModeledPnlDollars;
    HigherOrderBreakdown& higher = sum.higherOrderBreakdown;
    const HigherOrderBreakdown& other = part.higherOrderBreakdown;
    higher.vannaDollars += other.vannaDollars;
    higher.vommaDollars += other.vommaDollars;
    higher.charmDollars += other.charmDollars;
    higher.dividendYieldDollars += other.dividendYieldDollars;
    higher.unexplainedHigherOrderDollars += other.unexplainedHigherOrderDollars;
}

// Chains the bars so that each begins where the one before ended. Terms of 600, 72 and -100 give
// bars from 0 to 600, 600 to 672 and 672 to 572; the residual comes last and closes the chain at
// the repriced P/L.
QList<WaterfallComponent> waterfallOf(const AttributionBreakdown& breakdown, double initialValue)
{
    const std::pair<const char*, double> factors[] = {
        {"Delta", breakdown.deltaDollars}, {"Gamma", breakdown.gammaDollars},
        {"Vega", breakdown.vegaDollars},   {"Theta", breakdown.thetaDollars},
        {"Rho", breakdown.rhoDollars},     {"Residual", breakdown.residualDollars}};
    QList<WaterfallComponent> bars;
    double running = 0;
    for (const auto& [label, dollars] : factors) {
        WaterfallComponent bar;
        bar.label = QString::fromLatin1(label);
        bar.key = bar.label.toLower();
        bar.dollars = dollars;
        bar.startCumulativeDollars = running;
        running += dollars;
        bar.endCumulativeDollars = running;
        // The percentage is left unset when the starting value is practically zero. Dividing by
        // the absolute value keeps the sign of the dollars for a short position: -50 on a value of
        // -400 reads -12.5 %.
        if (std::abs(initialValue) > 1e-9)
            bar.pctOfInitialAbsValue = dollars / std::abs(initialValue) * 100.0;
        bars.append(bar);
    }
    return bars;
}

// The error is estimate minus repricing, so a positive one means the estimate was too high. The
// label is decoded as UTF-8 because some labels hold Greek letters.
ApproximationComparison approximation(const char* method, const char* label, double estimate,
                                      double repriced)
{
    return {QString::fromLatin1(method), QString::fromUtf8(label), estimate, estimate - repriced,
            std::abs(estimate - repriced)};
}

// The Taylor estimates of a breakdown against its full repricing. The sequential method
// reprices one factor after another, so its increments always add up to the full repricing.
QList<ApproximationComparison> approximationsOf(const AttributionBreakdown& b)
{
    // The three Taylor estimates are nested: the second adds gamma to the first, and the third
    // adds the named cross terms. What the third still lacks is the unexplained higher-order term.
    const double first = b.deltaDollars + b.vegaDollars + b.thetaDollars + b.rhoDollars;
    const double second = first + b.gammaDollars;
    const HigherOrderBreakdown& h = b.higherOrderBreakdown;
    const double extended =
        second + h.vannaDollars + h.vommaDollars + h.charmDollars + h.dividendYieldDollars;
    const double full = b.totalModeledPnlDollars;
    // The last two rows take the full repricing as their estimate, so their error is zero by
    // construction.
    return {approximation("first_order_linear", "First-Order Linear (Δ, ν, Θ, ρ)", first, full),
            approximation("second_order_standard", "Second-Order Standard (+Γ)", second, full),
            approximation("extended_cross_taylor",
                          "Extended Cross Taylor (+Vanna, Vomma, Charm, q)", extended, full),
            approximation("sequential_factor_repricing", "Sequential Factor Repricing", full, full),
            approximation("full_repricing", "Full Deterministic Repricing", full, full)};
}

// The interval from one market state to another: the position's breakdown (the sum of its
// legs') and each leg's.
struct Interval
{
    AttributionBreakdown total;
    // The three lists hold one entry per leg, in leg order.
    QList<AttributionBreakdown> legs;
    QList<double> legStartValues;
    QList<double> legEndValues;
    double startValue = 0;
    double endValue = 0;
};

// start must have been computed at the state from, since its Greeks and values are used as given
// and just the end state is priced here. Checkpoint steps, the direct end-to-end move and the
// named stresses all go through this function.
Interval attributeInterval(const QList<PositionLeg>& legs, const QList<LegPoint>& start,
                           const MarketState& from, const MarketState& to, const Setting& setting)
{
    Interval interval;
    for (qsizetype i = 0; i < legs.size(); ++i) {
        // A plain value is enough at the end of the interval; the expansion takes its Greeks from
        // the start.
        const double end =
            signedScale(legs[i]) *
            PositionRepricing::unitValue(legs[i], to, setting.engine, setting.crrSteps);
        const AttributionBreakdown leg = legBreakdown(legs[i], start[i], end, from, to);
        interval.legs.append(leg);
        interval.legStartValues.append(start[i].value());
        interval.legEndValues.append(end);
        accumulate(interval.total, leg);
        interval.startValue += start[i].value();
        interval.endValue += end;
    }
    return interval;
}

// Gives one volatility for display. A single market volatility wins; otherwise the option legs'
// volatilities are averaged by vega. Volatilities of 0.58 and 0.61 with weights 30 and 20 give
// 29.6 / 50 = 0.592. A position without options and without a single volatility gives 0.
double representativeVolatility(const QList<PositionLeg>& legs, const QList<LegPoint>& points,
                                const MarketState& market)
{
    if (market.volatility)
        return *market.volatility;
    double weighted = 0;
    double weights = 0;
    double plain = 0;
    int count = 0;
    for (qsizetype i = 0; i < legs.size(); ++i) {
        if (!legs[i].option())
            continue;
        const double volatility = market.volatilityOf(legs[i].id());
        // The absolute value keeps long and short legs from cancelling: in a spread with vegas of
        // 30 and -30 the weights would otherwise sum to zero.
        const double weight = std::abs(points[i].scale * points[i].unit.vegaPerPoint);
        weighted += weight * volatility;
        weights += weight;
        plain += volatility;
        ++count;
    }
    // When no leg has any vega left, the plain average takes over and the division by zero is
    // avoided.
    if (weights > 0)
        return weighted / weights;
    return count > 0 ? plain / count : 0.0;
}

LegValuationPoint legValuation(const PositionLeg& leg, const LegPoint& point,
                               const MarketState& market)
{
    LegValuationPoint valuation;
    valuation.legId = leg.id();
    valuation.label = leg.displayLabel();
    valuation.instrumentType =
        std::visit([](const auto& p) { return p.instrumentType; }, leg.payload);
    valuation.signedScale = point.scale;
    // Legs without an expiration leave the field unset. A checkpoint after the expiration gives
    // zero years instead of a negative time.
    if (const OptionPositionLeg* option = leg.option())
        valuation.timeToExpirationYears =
            std::max(PositionRepricing::daysToExpiration(*option, market.at), 0.0) / 365.0;
    const LegSensitivities& g = point.unit;
    valuation.unitValue = g.unitValue;
    valuation.positionValueDollars = point.value();
    valuation.deltaPerUnit = g.delta;
    valuation.gammaPerUnit = g.gamma;
    valuation.thetaPerDayPerUnit = g.thetaPerDay;
    valuation.vegaPerVolPointPerUnit = g.vegaPerPoint;
    valuation.rhoPerRatePointPerUnit = g.rhoPerPoint;
    valuation.positionDelta = point.scale * g.delta;
    valuation.positionGamma = point.scale * g.gamma;
    valuation.positionThetaPerDay = point.scale * g.thetaPerDay;
    valuation.positionVegaPerVolPt = point.scale * g.vegaPerPoint;
    valuation.positionRhoPerRatePt = point.scale * g.rhoPerPoint;
    // Shares and cash also have an intrinsic value here, but their extrinsic value is set to zero.
    valuation.intrinsicValuePerUnit = PositionRepricing::intrinsicPerUnit(leg, market);
    valuation.extrinsicValuePerUnit =
        leg.option() ? g.unitValue - valuation.intrinsicValuePerUnit : 0;
    // Less than half a cent above intrinsic counts as no time value. The second condition leaves
    // out options that are nearly worthless: a value of 0.002 with an intrinsic value of 0 gives
    // no warning.
    if (leg.option() && valuation.extrinsicValuePerUnit < 0.005 &&
        valuation.intrinsicValuePerUnit > 0)
        valuation.warnings.append(QStringLiteral("Early exercise is optimal at this checkpoint."));
    return valuation;
}

// Returns a pointer into the checkpoint's own list, valid as long as that list is neither changed
// nor destroyed. If a leg is quoted twice, the first quote wins.
const LegMarketQuote* quoteFor(const MarketObservationCheckpoint& checkpoint, const QString& legId)
{
    if (!checkpoint.observedQuotes)
        return nullptr;
    for (const LegMarketQuote& quote : *checkpoint.observedQuotes)
        if (quote.legId == legId)
            return &quote;
    return nullptr;
}

// Midpoint and natural (bid for what is long, ask for what is short) values of the quoted legs;
// cash is valued at its principal. Absent when a priced leg has no quote.
struct ObservedValues
{
    double midpoint = 0;
    double natural = 0;
    QString source;
    bool delayed = false;
    bool mock = false;
};

std::optional<ObservedValues> observedValues(const QList<PositionLeg>& legs,
                                             const MarketObservationCheckpoint& checkpoint,
                                             const MarketState& market)
{
    // A single unquoted leg discards the whole result, because a partial sum set against the full
    // model value would look like a market difference.
    ObservedValues values;
    for (const PositionLeg& leg : legs) {
        const double scale = signedScale(leg);
        // Cash needs no quote. The same amount goes into both sums, so it adds nothing to the cost
        // of liquidating.
        if (leg.cash()) {
            const double cash = scale * PositionRepricing::intrinsicPerUnit(leg, market);
            values.midpoint += cash;
            values.natural += cash;
            continue;
        }
        const LegMarketQuote* quote = quoteFor(checkpoint, leg.id());
        if (!quote)
            return std::nullopt;
        values.midpoint += scale * (quote->bid + quote->ask) / 2;
        // For a scale of 200 and a quote of 10.02 to 10.22 the midpoint value is 2,024 and the
        // natural value 2,004. For a short leg the ask makes the value more negative, so natural
        // is the lower one on either side when the ask is above the bid.
        values.natural += scale * (scale > 0 ? quote->bid : quote->ask);
        // The last quoted leg names the source for all of them, whereas the delayed and mock flags
        // stay set once any leg has raised them.
        values.source = quote->source;
        values.delayed = values.delayed || quote->delayed.value_or(false);
        values.mock = values.mock || quote->isMock;
    }
    return values;
}

// An override of the total goes before the fills. Otherwise fills are summed with their signs, so
// a short leg's premium reduces the cost: 10.15 on a scale of 200 and 4.00 on -200 give 2,030 -
// 800 = 1,230.
std::optional<double> entryGross(const PositionEvolutionRequest& request)
{
    if (!request.entryRecord)
        return std::nullopt;
    const PositionEntryRecord& entry = *request.entryRecord;
    if (entry.totalEntryDollarsOverride)
        return *entry.totalEntryDollarsOverride;
    if (!entry.legEntryFills)
        return std::nullopt;
    double gross = 0;
    for (const PositionLeg& leg : request.position.legs) {
        if (leg.cash())
            continue;
        // As with the quotes, one leg without a fill leaves no gross entry cost at all.
        if (!entry.legEntryFills->contains(leg.id()))
            return std::nullopt;
        gross += signedScale(leg) * entry.legEntryFills->value(leg.id());
    }
    return gross;
}

QStringList reportDisclosures(const PositionEvolutionRequest& request)
{
    QStringList texts{
        QStringLiteral("Modeled values reprice every leg with QuantLib 1.29 on the market inputs "
                       "recorded at each checkpoint; they are research exhibits, not quotes or "
                       "recommendations."),
        QStringLiteral("Pathwise attribution re-anchors the Greeks at every checkpoint; each "
                       "step's residual is its full repricing P/L less the delta, gamma, vega, "
                       "theta and rho terms."),
        QStringLiteral("Time is counted in calendar days of 86,400 seconds and years of 365 "
                       "days; vega is per volatility point and rho per rate point.")};
    // Adds one paragraph about the engine to the three shared ones. The lattice text takes its
    // step count from the request, while the grid size is written out in the text and must follow
    // the pricing code by hand.
    switch (request.pricingEngine) {
    case AttributionPricingEngine::crrAmericanV1:
        texts.append(QStringLiteral("American exercise on a Cox-Ross-Rubinstein lattice of %1 "
                                    "steps; vega, rho and the cross terms are central "
                                    "differences of lattice prices.")
                         .arg(request.crrSteps));
        break;
    case AttributionPricingEngine::americanFdV1:
        texts.append(QStringLiteral("American exercise on a Crank-Nicolson-Douglas finite-"
                                    "difference grid of 200 time and 200 spot nodes; vega, rho "
                                    "and the cross terms are central differences of grid "
                                    "prices."));
        break;
    case AttributionPricingEngine::bsmEuropeanV2:
    case AttributionPricingEngine::bsmV1:
        texts.append(QStringLiteral("European exercise priced in closed form "
                                    "(Black-Scholes-Merton with a continuous dividend yield)."));
        break;
    }
    return texts;
}

QString formattedDollars(double value)
{
    return NumberFormat::fixed(value, 2);
}

} // namespace

// Prefers the first checkpoint; if it is incomplete, the search runs backwards from the latest.
// With t0 incomplete and t1 and t2 complete, the result is t2. It returns nothing when no
// checkpoint is complete, and callers must then skip analyze().
std::optional<MarketObservationCheckpoint> anchorCheckpoint(const PositionEvolutionRequest& request)
{
    if (request.checkpoints.isEmpty())
        return std::nullopt;
    if (isComplete(request.checkpoints.first()))
        return request.checkpoints.first();
    for (qsizetype i = request.checkpoints.size() - 1; i >= 0; --i)
        if (isComplete(request.checkpoints[i]))
            return request.checkpoints[i];
    return std::nullopt;
}

// Works in stages: value each complete checkpoint, write the history, then attribute the steps,
// the totals, the direct comparison and the observed performance. It returns after the history
// when an input is missing or when there are fewer than two checkpoints.
PositionEvolutionReport attribute(const PositionEvolutionRequest& request)
{
    const Setting setting{request.pricingEngine, request.crrSteps};
    const QList<PositionLeg>& legs = request.position.legs;

    PositionEvolutionReport report;
    report.schemaVersion = QStringLiteral("1.0");
    report.kernelVersion = kernelVersion;
    report.adapterVersion = adapterVersion;
    report.pricingEngine = request.pricingEngine;
    report.position = request.position;
    report.disclosures = reportDisclosures(request);

    // One incomplete checkpoint withholds the whole attribution, since the steps on both sides of
    // it would lack an end.
    bool allComplete = true;
    for (const MarketObservationCheckpoint& checkpoint : request.checkpoints)
        allComplete = allComplete && isComplete(checkpoint);
    report.attributionStatus = allComplete ? AttributionStatus::complete
                                           : AttributionStatus::unavailableMissingHistoricalInputs;

    // The value of every complete checkpoint; cash accrues at each step's starting rate.
    QList<std::optional<MarketState>> markets;
    // Stays aligned with markets and the checkpoints; an incomplete checkpoint gets an empty entry
    // in both lists, so one index fits all three.
    QList<QList<LegPoint>> points;
    double growth = 1;
    std::optional<QDateTime> lastTime;
    double lastRate = 0;
    for (const MarketObservationCheckpoint& checkpoint : request.checkpoints) {
        // Continuous accrual since the previous checkpoint; the first one keeps a factor of 1.
        // Fourteen days at 4.15 % give exp(0.0415 * 14 / 365), about 1.001593, or some 181.6
        // dollars on 114,000.
        if (lastTime)
            growth *= std::exp(lastRate * double(lastTime->secsTo(checkpoint.timestamp)) / 86400.0 /
                               365.0);
        lastTime = checkpoint.timestamp;
        // Read after the growth was applied, so that a new rate works from this checkpoint
        // onwards. A checkpoint without a rate keeps the previous one, and the accrual runs on
        // across the gap.
        if (checkpoint.riskFreeRate)
            lastRate = checkpoint.riskFreeRate->value;
        if (!isComplete(checkpoint)) {
            markets.append(std::nullopt);
            points.append(QList<LegPoint>());
            continue;
        }
        const MarketState market = marketAt(checkpoint, growth);
        markets.append(market);
        points.append(legPoints(legs, market, setting));
    }

    // Each checkpoint yields one history point, complete or not, so history indices equal
    // checkpoint indices. Inputs that are known are still shown when the valuation is not
    // possible.
    for (qsizetype i = 0; i < request.checkpoints.size(); ++i) {
        const MarketObservationCheckpoint& checkpoint = request.checkpoints[i];
        ValuationHistoryPoint point;
        point.checkpointId = checkpoint.checkpointId;
        point.label = checkpoint.label;
        point.timestamp = checkpoint.timestamp;
        if (checkpoint.underlyingPrice)
            point.underlyingPrice = checkpoint.underlyingPrice->value;
        if (checkpoint.riskFreeRate)
            point.riskFreeRatePct = checkpoint.riskFreeRate->value * 100.0;
        if (checkpoint.dividendYield)
            point.dividendYieldPct = checkpoint.dividendYield->value * 100.0;
        // The single volatility names the origin when present, and forecast evidence is read from
        // it alone. Otherwise the first entry of the map, in key order, speaks for all legs.
        if (checkpoint.volatility) {
            point.volatilityOrigin = checkpoint.volatility->kind;
            point.mendroEvidence = checkpoint.volatility->mendroEvidence;
        } else if (checkpoint.legVolatilities && !checkpoint.legVolatilities->isEmpty()) {
            point.volatilityOrigin = checkpoint.legVolatilities->first().kind;
        }
        if (markets[i]) {
            const MarketState& market = *markets[i];
            const QList<LegPoint>& legPoint = points[i];
            point.representativeVolatilityPct =
                representativeVolatility(legs, legPoint, market) * 100.0;
            point.modeledValueDollars = totalValue(legPoint);
            double delta = 0, gamma = 0, theta = 0, vega = 0, rho = 0;
            for (qsizetype l = 0; l < legs.size(); ++l) {
                const LegPoint& p = legPoint[l];
                delta += p.scale * p.unit.delta;
                gamma += p.scale * p.unit.gamma;
                theta += p.scale * p.unit.thetaPerDay;
                vega += p.scale * p.unit.vegaPerPoint;
                rho += p.scale * p.unit.rhoPerPoint;
                point.legValuations.append(legValuation(legs[l], p, market));
            }
            point.netDelta = delta;
            point.netGamma = gamma;
            point.netThetaPerDay = theta;
            point.netVegaPerVolPt = vega;
            point.netRhoPerRatePt = rho;
            // Quotes are optional: without a full set the observed fields stay unset and the
            // modeled values stand alone.
            if (const auto observed = observedValues(legs, checkpoint, market)) {
                point.observedMidpointValueDollars = observed->midpoint;
                point.observedNaturalValueDollars = observed->natural;
                point.observedQuoteSource = observed->source;
                point.observedQuoteDelayed = observed->delayed;
            }
        } else {
            MissingInputDisclosure missing;
            missing.checkpointId = checkpoint.checkpointId;
            missing.timestamp = checkpoint.timestamp;
            missing.missingFields = missingFields(checkpoint);
            missing.reason = QStringLiteral(
                "No archived market snapshot covers this timestamp; the attribution is withheld "
                "rather than fabricated.");
            report.missingHistoricalInputs.append(missing);
        }
        report.valuationHistory.append(point);
    }

    // From here on the code dereferences each market state, which is valid because an incomplete
    // checkpoint leaves the function here. The history and the list of missing inputs are already
    // in the report; the modeled P/L remains unset.
    if (report.attributionStatus != AttributionStatus::complete) {
        report.warnings.append(
            QStringLiteral("Attribution withheld: %1 of %2 checkpoints lack historical market "
                           "inputs.")
                .arg(report.missingHistoricalInputs.size())
                .arg(request.checkpoints.size()));
        return report;
    }
    // A single checkpoint has no move to explain. The check also protects the calls to first() and
    // last() below from an empty list.
    if (request.checkpoints.size() < 2)
        return report;

    AttributionBreakdown cumulative;
    // One running total per leg, sized in advance so that the steps can add by index.
    QList<AttributionBreakdown> legCumulative(legs.size());
    QList<ApproximationComparison> cumulativeApproximations;
    // Starts at 1, so the step index names the checkpoint at which the step ends.
    for (qsizetype i = 1; i < request.checkpoints.size(); ++i) {
        const MarketState& from = *markets[i - 1];
        const MarketState& to = *markets[i];
        // Uses the Greeks of the checkpoint at the start of this step, which keeps the expansion
        // local; the direct comparison below holds on to the first checkpoint's Greeks.
        const Interval interval = attributeInterval(legs, points[i - 1], from, to, setting);
        EvolutionStep step;
        step.stepIndex = i;
        step.startCheckpointId = request.checkpoints[i - 1].checkpointId;
        step.endCheckpointId = request.checkpoints[i].checkpointId;
        step.startTimestamp = from.at;
        step.endTimestamp = to.at;
        step.elapsedDays = double(from.at.secsTo(to.at)) / 86400.0;
        step.underlyingChangeDollars = to.spot - from.spot;
        // Fractions times 10,000 are basis points: from 0.0400 to 0.0395 is -5.
        step.rateChangeBps = (to.rate - from.rate) * 1e4;
        step.dividendYieldChangeBps = (to.dividendYield - from.dividendYield) * 1e4;
        step.startValueDollars = interval.startValue;
        step.endValueDollars = interval.endValue;
        step.breakdown = interval.total;
        step.waterfall = waterfallOf(interval.total, interval.startValue);
        step.approximations = approximationsOf(interval.total);
        for (qsizetype l = 0; l < legs.size(); ++l) {
            LegStepAttribution leg;
            leg.legId = legs[l].id();
            leg.label = legs[l].displayLabel();
            leg.instrumentType =
                std::visit([](const auto& p) { return p.instrumentType; }, legs[l].payload);
            leg.startValueDollars = interval.legStartValues[l];
            leg.endValueDollars = interval.legEndValues[l];
            leg.breakdown = interval.legs[l];
            leg.waterfall = waterfallOf(interval.legs[l], interval.legStartValues[l]);
            step.legAttributions.append(leg);
            accumulate(legCumulative[l], interval.legs[l]);
        }
        // The limit is 5 % of the step's P/L plus one dollar, so a step of 400 dollars warns above
        // 21. The dollar keeps steps with hardly any P/L from warning over rounding-sized
        // residuals.
        if (std::abs(step.breakdown.residualDollars) >
            0.05 * std::abs(step.breakdown.totalModeledPnlDollars) + 1.0)
            step.warnings.append(
                QStringLiteral("Residual of %1 exceeds 5 % of the step's repriced P/L: the move "
                               "is large for a second-order expansion.")
                    .arg(formattedDollars(step.breakdown.residualDollars)));
        accumulate(cumulative, interval.total);
        const QList<ApproximationComparison> stepApproximations = step.approximations;
        // The first step supplies the method names and labels; later steps add their estimates by
        // position, which works because approximationsOf returns the same methods in the same
        // order.
        if (cumulativeApproximations.isEmpty()) {
            cumulativeApproximations = stepApproximations;
        } else {
            for (qsizetype m = 0; m < stepApproximations.size(); ++m)
                cumulativeApproximations[m].estimatedPnlDollars +=
                    stepApproximations[m].estimatedPnlDollars;
        }
        report.steps.append(step);
    }

    // Each step starts from the value at which the previous one ended, so the step totals
    // telescope to final minus initial value. The cumulative breakdown and the modeled P/L
    // therefore agree up to rounding.
    const double initialValue = totalValue(points.first());
    const double finalValue = totalValue(points.last());
    // The errors are taken again from the summed estimates because absolute errors do not add:
    // step errors of +30 and -20 leave a cumulative error of 10, not 50. Until this loop the
    // fields still hold the first step's errors.
    for (ApproximationComparison& method : cumulativeApproximations) {
        method.errorVsRepricingDollars =
            method.estimatedPnlDollars - cumulative.totalModeledPnlDollars;
        method.absErrorDollars = std::abs(method.errorVsRepricingDollars);
    }
    report.cumulativeBreakdown = cumulative;
    report.cumulativeWaterfall = waterfallOf(cumulative, initialValue);
    report.cumulativeApproximations = cumulativeApproximations;
    report.modeledPnlDollars = finalValue - initialValue;

    for (qsizetype l = 0; l < legs.size(); ++l) {
        LegStepAttribution leg;
        leg.legId = legs[l].id();
        leg.label = legs[l].displayLabel();
        leg.instrumentType =
            std::visit([](const auto& p) { return p.instrumentType; }, legs[l].payload);
        leg.startValueDollars = points.first()[l].value();
        leg.endValueDollars = points.last()[l].value();
        leg.breakdown = legCumulative[l];
        // Percentages here refer to the leg's value at the first checkpoint, not at the start of
        // some step.
        leg.waterfall = waterfallOf(legCumulative[l], leg.startValueDollars);
        report.legCumulativeAttributions.append(leg);
    }

    // One step straight from the first checkpoint to the last, on the first one's Greeks.
    const Interval direct =
        attributeInterval(legs, points.first(), *markets.first(), *markets.last(), setting);
    // The direct move sees the end points alone, and the differences below show what the route
    // added. For a spot going from 100 to 110 and back, the steps multiply gamma by 100 + 100
    // while the direct move multiplies it by 0.
    PathComparison path;
    path.directEndpointBreakdown = direct.total;
    path.pathEffectByFactor = {
        {QStringLiteral("delta_dollars"), cumulative.deltaDollars - direct.total.deltaDollars},
        {QStringLiteral("gamma_dollars"), cumulative.gammaDollars - direct.total.gammaDollars},
        {QStringLiteral("vega_dollars"), cumulative.vegaDollars - direct.total.vegaDollars},
        {QStringLiteral("theta_dollars"), cumulative.thetaDollars - direct.total.thetaDollars},
        {QStringLiteral("residual_dollars"),
         cumulative.residualDollars - direct.total.residualDollars}};
    report.pathComparison = path;

    const MarketObservationCheckpoint& last = request.checkpoints.last();
    const auto terminal = observedValues(legs, last, *markets.last());
    const auto gross = entryGross(request);
    // Needs both a full set of closing quotes and a known entry cost; with either absent, the
    // observed performance and the bridge are left out.
    if (terminal && gross) {
        const PositionEntryRecord& entry = *request.entryRecord;
        ObservedPerformance observed;
        observed.entryGrossDollars = *gross;
        observed.transactionFeesDollars = entry.transactionFees;
        observed.totalEntryOutlayDollars = *gross + entry.transactionFees;
        observed.entrySource = entry.source;
        observed.entryTimestamp = entry.entryTimestamp;
        observed.terminalTimestamp = last.timestamp;
        observed.terminalQuoteSource = terminal->source;
        observed.terminalQuoteIsMock = terminal->mock;
        observed.terminalQuoteDelayed = terminal->delayed;
        observed.terminalMidpointValueDollars = terminal->midpoint;
        observed.terminalNaturalValueDollars = terminal->natural;
        observed.observedMidpointPnlGrossDollars = terminal->midpoint - *gross;
        // The entry and closing values are both before fees, so the fees are taken off once here
        // and once in the natural figure.
        observed.observedMidpointPnlNetDollars =
            observed.observedMidpointPnlGrossDollars - entry.transactionFees;
        observed.observedNaturalPnlNetDollars = terminal->natural - *gross - entry.transactionFees;
        // What closing at bid and ask costs against the midpoint, kept positive here as a cost;
        // the bridge below flips its sign.
        observed.liquidationHalfSpreadCostDollars = terminal->midpoint - terminal->natural;
        report.observedPerformance = observed;

        // Each row adds to the running P/L: fees and the half spread enter as costs.
        ModeledVsObservedBridge bridge;
        bridge.modeledPnlDollars = *report.modeledPnlDollars;
        // The initial and final model values cancel along the rows. With model values of 1,200 and
        // 1,500, an entry of 1,230, a closing midpoint of 1,490 and fees of 2.60, the rows 300 -
        // 30 - 10 - 2.60 give 257.40, the same as 1,490 - 1,230 - 2.60.
        bridge.entryModelVsFillEdgeDollars = initialValue - *gross;
        bridge.terminalMarketVsModelBasisDollars = terminal->midpoint - finalValue;
        bridge.transactionFeesDollars = -entry.transactionFees;
        bridge.observedMidpointPnlNetDollars = observed.observedMidpointPnlNetDollars;
        bridge.liquidationHalfSpreadCostDollars = -observed.liquidationHalfSpreadCostDollars;
        bridge.observedNaturalPnlNetDollars = observed.observedNaturalPnlNetDollars;
        report.modeledVsObservedBridge = bridge;
        if (terminal->mock)
            report.warnings.append(QStringLiteral(
                "Observed quotes are synthetic exhibit quotes (is_mock), not market data."));
    }
    return report;
}

namespace {

// The units differ by field: percent of spot, volatility points, calendar days and basis points.
// The base shock and the stress table fill the fields by position, so their order must not change.
struct Shock
{
    double spotPct = 0;
    double volPoints = 0;
    double days = 0;
    double rateBps = 0;
};

// Builds the market after a shock, always from the anchor and never from another shocked state, so
// shocks do not pile up.
MarketState shocked(const MarketState& anchor, const Shock& shock)
{
    MarketState market = anchor.withVolatilityShift(shock.volPoints / 100.0);
    market.spot = anchor.spot * (1 + shock.spotPct / 100.0);
    // Rounded to whole seconds, so fractions of a day count: 0.5 days become 43,200 seconds.
    market.at = anchor.at.addSecs(qint64(std::llround(shock.days * 86400.0)));
    market.rate = anchor.rate + shock.rateBps / 1e4;
    // A rate shock moves every rate the position earns or pays: interest-bearing cash accrues
    // at the shifted rate over the elapsed days, as the options are discounted at it.
    market.cashGrowth = anchor.cashGrowth * std::exp(market.rate * shock.days / 365.0);
    return market;
}

// The Taylor estimates of a move from the anchor on the anchor's Greeks.
struct Taylor
{
    double first = 0;
    double second = 0;
    double extended = 0;
};

// Sums the legs' estimates without repricing anything; the terms follow approximationsOf, and the
// two must change together.
Taylor taylorOf(const QList<PositionLeg>& legs, const QList<LegPoint>& anchorPoints,
                const MarketState& anchor, const MarketState& moved)
{
    Taylor taylor;
    for (qsizetype i = 0; i < legs.size(); ++i) {
        // The start value stands in for the end value, since the Greek terms do not use it. The
        // total and residual of this breakdown therefore have no meaning and are not read.
        const AttributionBreakdown b =
            legBreakdown(legs[i], anchorPoints[i], anchorPoints[i].value(), anchor, moved);
        const double first = b.deltaDollars + b.vegaDollars + b.thetaDollars + b.rhoDollars;
        const HigherOrderBreakdown& h = b.higherOrderBreakdown;
        taylor.first += first;
        taylor.second += first + b.gammaDollars;
        taylor.extended += first + b.gammaDollars + h.vannaDollars + h.vommaDollars +
                           h.charmDollars + h.dividendYieldDollars;
    }
    return taylor;
}

// parameterValue is the position on the curve's axis and shockDelta the shift that led there. The
// P/L is measured from the unshocked anchor, so a point with no shift on its own axis can still
// show P/L from the base shocks.
SensitivityPoint curvePoint(const QList<PositionLeg>& legs, const QList<LegPoint>& anchorPoints,
                            const MarketState& anchor, const MarketState& moved,
                            double parameterValue, double shockDelta, const Setting& setting)
{
    const double anchorValue = totalValue(anchorPoints);
    const double value = portfolioValue(legs, moved, setting);
    const Taylor taylor = taylorOf(legs, anchorPoints, anchor, moved);
    SensitivityPoint point;
    point.parameterValue = parameterValue;
    point.shockDelta = shockDelta;
    point.totalValueDollars = value;
    point.repricedPnlDollars = value - anchorValue;
    point.firstOrderPnlDollars = taylor.first;
    point.secondOrderPnlDollars = taylor.second;
    point.extendedTaylorPnlDollars = taylor.extended;
    // Measured against the second-order estimate, as in the matrix cells, and not against the
    // extended one.
    point.residualDollars = point.repricedPnlDollars - taylor.second;
    return point;
}

// Returns 1e9 for a position without options, so that the caller's own limit decides. The result
// is negative when an option has already expired at that time.
double minimumDaysToExpiration(const QList<PositionLeg>& legs, const QDateTime& at)
{
    double days = 1e9;
    for (const PositionLeg& leg : legs)
        if (const OptionPositionLeg* option = leg.option())
            days = std::min(days, PositionRepricing::daysToExpiration(*option, at));
    return days;
}

struct NamedStress
{
    const char* id;
    const char* label;
    const char* description;
    Shock shock;
};

// No scenario prices a volatility below this (a decimal fraction): Black-Scholes has no meaning
// at a volatility of zero or below, so a downward shift stops where the lowest leg reaches it.
constexpr double volatilityFloor = 0.01;

// The shift, in volatility points, that keeps every option leg at or above the floor: the shift
// asked for, or the floor's distance from the lowest volatility when that is nearer.
class VolatilityShiftFloor
{
public:
    // Finds the lowest option volatility at the anchor. Shares and cash are passed over, and
    // without options m_lowest stays empty.
    VolatilityShiftFloor(const QList<PositionLeg>& legs, const MarketState& anchor)
    {
        for (const PositionLeg& leg : legs)
            if (leg.option())
                m_lowest = std::min(m_lowest.value_or(1e9), anchor.volatilityOf(leg.id()));
    }

    // For a lowest volatility of 0.08 this is (0.01 - 0.08) * 100 = -7 points. Without options the
    // bound is so low that it never holds a shift back.
    double lowestShiftPoints() const
    {
        return m_lowest ? (volatilityFloor - *m_lowest) * 100.0 : -1e9;
    }
    double applied(double points) const { return std::max(points, lowestShiftPoints()); }
    // The shifts of a grid, each held at the floor, in order and without repeats.
    QList<double> grid(std::initializer_list<double> points) const
    {
        // With a bound of -7 the shifts -15, -10, -5 and 0 become -7, -5 and 0. The points must be
        // given in ascending order, since a value is compared with its predecessor alone. Exact
        // comparison works because held points all return the same number.
        QList<double> shifts;
        for (double point : points)
            if (shifts.isEmpty() || applied(point) != shifts.last())
                shifts.append(applied(point));
        return shifts;
    }

private:
    std::optional<double> m_lowest;
};

} // namespace

// Throws std::runtime_error for an incomplete anchor; one chosen by anchorCheckpoint() always
// passes. The anchor is valued once with Greeks, and the points built from it are priced without
// Greeks and set against its Taylor estimates.
ScenarioAnalysisReport analyze(const ScenarioAnalysisRequest& request)
{
    const Setting setting{request.pricingEngine, request.crrSteps};
    const QList<PositionLeg>& legs = request.position.legs;
    if (!isComplete(request.anchorCheckpoint))
        throw std::runtime_error("the anchor checkpoint lacks market inputs");
    // The growth starts at 1 because scenarios compare cash with its value at the anchor.
    const MarketState anchor = marketAt(request.anchorCheckpoint, 1.0);
    const QList<LegPoint> anchorPoints = legPoints(legs, anchor, setting);
    const VolatilityShiftFloor floor(legs, anchor);
    // The volatility shift is held at the floor before the base is copied, so the spot, time and
    // rate curves respect the floor too.
    const Shock base{request.spotShockPct, floor.applied(request.volShiftPts),
                     request.elapsedDays, request.rateShiftBps};

    ScenarioAnalysisReport report;
    report.schemaVersion = QStringLiteral("1.0");
    report.kernelVersion = kernelVersion;
    report.pricingEngine = request.pricingEngine;
    report.position = request.position;
    report.anchorTimestamp = anchor.at;
    report.anchorUnderlyingPrice = anchor.spot;
    report.anchorValueDollars = totalValue(anchorPoints);
    const double representative = representativeVolatility(legs, anchorPoints, anchor);

    // Each curve moves its own factor from the anchor; the other factors keep the base shocks.
    for (int pct = -20; pct <= 20; pct += 5) {
        // A fresh copy of the base in which the spot shock is replaced, not added: with a
        // requested shock of 3 % the points are still -20, -15 and so on.
        Shock shock = base;
        shock.spotPct = pct;
        report.spotCurve.append(curvePoint(legs, anchorPoints, anchor, shocked(anchor, shock),
                                           anchor.spot * (1 + pct / 100.0), pct, setting));
    }
    // When legs have their own volatilities, the axis shows the representative one plus the shift,
    // while the shift itself is applied to the market's volatilities.
    for (double points : floor.grid({-15, -10, -5, 0, 5, 10, 15})) {
        Shock shock = base;
        shock.volPoints = points;
        report.volatilityCurve.append(curvePoint(legs, anchorPoints, anchor, shocked(anchor, shock),
                                                 (representative * 100.0) + points, points,
                                                 setting));
    }
    // Stops one day short of the nearest expiration, 45 days at the longest. With 20 days left the
    // limit is 19 and the points are 0, 5, 10 and 15; with less than one day left the curve is
    // empty.
    const double lastDay = std::min(45.0, minimumDaysToExpiration(legs, anchor.at) - 1);
    for (int days = 0; days <= lastDay; days += 5) {
        Shock shock = base;
        shock.days = days;
        report.timeDecayCurve.append(
            curvePoint(legs, anchorPoints, anchor, shocked(anchor, shock), days, days, setting));
    }
    // The axis is in percent: an anchor rate of 4 % shifted by -200 basis points is plotted at 2.
    for (int bps = -200; bps <= 200; bps += 50) {
        Shock shock = base;
        shock.rateBps = bps;
        report.rateCurve.append(curvePoint(legs, anchorPoints, anchor, shocked(anchor, shock),
                                           (anchor.rate + bps / 1e4) * 100.0, bps, setting));
    }

    // These are the matrix columns; spotGridPrices and the cells of each row follow this order.
    const double spotShocks[] = {-20, -10, -5, 0, 5, 10, 20};
    for (double pct : spotShocks)
        report.spotGridPrices.append(anchor.spot * (1 + pct / 100.0));
    // The floor can merge rows, so there may be fewer than five. volShiftGridPts is filled in the
    // same loop and records the shift each row really has.
    for (double shift : floor.grid({-10, -5, 0, 5, 10})) {
        report.volShiftGridPts.append(shift);
        QList<ScenarioCell> row;
        for (double pct : spotShocks) {
            // The matrix sets spot and volatility itself and takes the elapsed days and the rate
            // shift from the base.
            Shock shock = base;
            shock.spotPct = pct;
            shock.volPoints = shift;
            const MarketState moved = shocked(anchor, shock);
            const double value = portfolioValue(legs, moved, setting);
            const Taylor taylor = taylorOf(legs, anchorPoints, anchor, moved);
            ScenarioCell cell;
            cell.spotPrice = moved.spot;
            cell.spotShockPct = pct;
            cell.volatilityShiftPts = shift;
            cell.modeledValueDollars = value;
            cell.modeledPnlDollars = value - report.anchorValueDollars;
            cell.secondOrderApproxPnlDollars = taylor.second;
            cell.residualDollars = cell.modeledPnlDollars - taylor.second;
            row.append(cell);
        }
        report.spotVolMatrix.append(row);
    }

    // The last braces read spot percent, volatility points, days and basis points. The
    // descriptions repeat the same figures in words, so a change to one needs the other.
    const NamedStress stresses[] = {
        {"crash_vol_spike",
         "Equity Crash + Vol Spike",
         "Spot falls 15 % overnight while implied volatility jumps 12 points.",
         {-15, 12, 1, 0}},
        {"grind_higher_vol_crush",
         "Grind Higher, Vol Crush",
         "Spot drifts 8 % higher over ten days as volatility bleeds 6 points.",
         {8, -6, 10, 0}},
        {"rates_up_100",
         "Rates +100 bp, Two Weeks",
         "The risk-free rate rises 100 basis points over two quiet weeks.",
         {0, 0, 14, 100}},
        {"quiet_week",
         "Quiet Week of Decay",
         "Seven calendar days pass with spot unchanged and volatility a point lower.",
         {0, -1, 7, 0}}};
    // Taken by value because the table is constant and the volatility shift may be raised to the
    // floor. The stresses use their own shocks and ignore the base; the outcome records the shift
    // as applied.
    for (NamedStress stress : stresses) {
        stress.shock.volPoints = floor.applied(stress.shock.volPoints);
        const MarketState moved = shocked(anchor, stress.shock);
        // Gives the full breakdown by factor, where the curves and the matrix keep just the Taylor
        // sums. It relies on anchorPoints having been taken at the anchor.
        const Interval interval = attributeInterval(legs, anchorPoints, anchor, moved, setting);
        NamedStressOutcome outcome;
        outcome.scenarioId = QString::fromLatin1(stress.id);
        outcome.label = QString::fromUtf8(stress.label);
        outcome.description = QString::fromUtf8(stress.description);
        outcome.spotShockPct = stress.shock.spotPct;
        outcome.volatilityShiftPts = stress.shock.volPoints;
        outcome.elapsedDays = stress.shock.days;
        outcome.rateShiftBps = stress.shock.rateBps;
        outcome.breakdown = interval.total;
        outcome.waterfall = waterfallOf(interval.total, interval.startValue);
        outcome.approximations = approximationsOf(interval.total);
        report.namedScenarios.append(outcome);
    }

    report.disclosures = {
        QStringLiteral("Curves move one factor from the anchor checkpoint and keep the other "
                       "shocks; Taylor estimates use the anchor's Greeks."),
        QStringLiteral("Matrix cells reprice the position at each spot and volatility shift; the "
                       "residual is the repriced P/L less the second-order estimate."),
        QStringLiteral("Volatility shifts stop at a floor of 1 %: no curve point, matrix row or "
                       "stress prices an option below it.")};
    // Exact comparison is enough, since std::max returns the requested shift unchanged unless the
    // floor holds it.
    if (floor.applied(request.volShiftPts) != request.volShiftPts)
        report.warnings.append(
            QStringLiteral("The volatility shift of %1 points is held at %2 points, where the "
                           "lowest volatility reaches the 1 % floor.")
                .arg(NumberFormat::fixed(request.volShiftPts, 1),
                     NumberFormat::fixed(floor.applied(request.volShiftPts), 2)));
    // Below 45 the nearest expiration set the limit, so the shorter curve is pointed out to the
    // reader.
    if (lastDay < 45)
        report.warnings.append(
            QStringLiteral("The time-decay curve stops a day before the nearest expiration."));
    return report;
}

} // namespace PositionAttributionKernel
