// Writes the position laboratory's preset exhibits: four positions with their checkpoints,
// each attributed, scenario-analysed and wrapped in a research record by the QuantLib kernel of
// this folder. Usage: generate-position-presets <output.json>
#include "PositionAttributionKernel.h"

#include "Platform/NumberFormat.h"
#include "Platform/Sha256.h"
#include "PositionAttribution/PositionResearchRecord.h"

#include <ql/math/distributions/studenttdistribution.hpp>
#include <ql/time/calendars/unitedstates.hpp>

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>
#include <cmath>
#include <cstdint>
#include <iostream>

namespace {

// The default hour puts checkpoints and expirations at the same time of day, so the gaps that the
// kernel measures in seconds come out as whole days. The entry fill passes its own hour instead.
QDateTime utc(int year, int month, int day, int hour = 20)
{
    return QDateTime(QDate(year, month, day), QTime(hour, 0), Qt::UTC);
}

// Rounds to the nearest hundredth, halves away from zero: 10.126 becomes 1012.6, then 1013, then
// 10.13. The result is still a binary double, so sums of such prices need rounding again.
double cents(double value)
{
    return std::round(value * 100.0) / 100.0;
}

// Fills the struct by position, so the arguments must follow its field order; kind and source are
// both strings and would swap without a compile error. The closing nullopt leaves the value
// without forecast evidence, which mendroVolatility attaches itself.
AttributedScalar scalar(double value, const QString& kind, const QString& source,
                        const QDateTime& asOf)
{
    return {value, kind, source, asOf, std::nullopt};
}

// The exhibits pass a positive quantity and put the side in direction. The id has to be unique
// within a position, because quotes, entry fills and per-leg volatilities are all looked up by it.
OptionPositionLeg optionLeg(const QString& id, const QString& type, double strike,
                            const QDateTime& expiry, const QString& direction, qint64 quantity)
{
    OptionPositionLeg leg;
    leg.legId = id;
    leg.optionType = type;
    leg.strike = strike;
    leg.expirationTimestamp = expiry;
    leg.direction = direction;
    leg.quantity = quantity;
    // One contract stands for 100 shares, so a quantity of 2 covers 200 shares. The entry unit
    // scale, the cash collateral and the covered share count in the exhibits below are sized on
    // this.
    leg.multiplier = 100;
    return leg;
}

// A checkpoint of observed (vendor-style) inputs.
MarketObservationCheckpoint checkpoint(const QString& id, const QString& label, const QDateTime& at,
                                       std::optional<double> spot, std::optional<double> volatility,
                                       double rate, double dividendYield, const QString& source)
{
    MarketObservationCheckpoint point;
    point.checkpointId = id;
    point.label = label;
    point.timestamp = at;
    const QString kind = QStringLiteral("observed_market");
    // An absent spot or volatility leaves its field unset instead of storing zero. The kernel
    // tests for presence, so a zero would pass as a real input and be priced.
    if (spot)
        point.underlyingPrice = scalar(*spot, kind, source, at);
    // A caller with a forecast or with per-leg volatilities passes nullopt here and fills the
    // matching field afterwards, because this branch would label the number as an observed implied
    // volatility.
    if (volatility)
        point.volatility = scalar(*volatility, QStringLiteral("observed_implied"), source, at);
    // The rate and the dividend yield carry sources of their own; the source argument describes
    // the spot and the volatility alone.
    point.riskFreeRate =
        scalar(rate, kind, QStringLiteral("Synthetic exhibit Treasury bill curve"), at);
    point.dividendYield =
        scalar(dividendYield, kind, QStringLiteral("Synthetic exhibit trailing yield"), at);
    return point;
}

// --- Mendro: a seeded Student-t GARCH(1,1) history and its variance forecast ---------------

// A small deterministic generator, the same on every platform (std::*_distribution is not).
class SplitMix64
{
public:
    explicit SplitMix64(std::uint64_t seed) : m_state(seed) {}
    double uniform()
    {
        // The state advances by an odd constant and wraps modulo 2^64, which is defined for
        // unsigned integers, so it runs through all 2^64 values before repeating. The shifts and
        // multiplications below work on the copy z and leave the state alone.
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        // The top 53 bits fill a double's precision. The added half keeps the result above zero,
        // the smallest being 0.5 / 2^53 or about 5.6e-17, so the logarithm in normal() stays
        // finite.
        return (double(z >> 11) + 0.5) / 9007199254740992.0;
    }
    double normal()
    {
        // Box-Muller transform from two uniforms. They are drawn in separate statements because
        // C++ does not fix the order in which operands of one expression are evaluated, and a
        // swapped pair would change the whole history. The sine partner is dropped, so a call
        // consumes exactly two draws.
        const double u = uniform();
        const double v = uniform();
        return std::sqrt(-2.0 * std::log(u)) * std::cos(6.283185307179586 * v);
    }
    // Student-t with 8 degrees of freedom, scaled to unit variance.
    double standardisedT8()
    {
        // The sum of eight squared normals is a chi-square variable with 8 degrees of freedom.
        // With the numerator a draw takes nine normals, hence 18 uniforms; changing that count
        // shifts all later returns.
        double chiSquare = 0;
        for (int i = 0; i < 8; ++i) {
            const double z = normal();
            chiSquare += z * z;
        }
        // A Student-t variable with 8 degrees of freedom has variance 8 / (8 - 2), so multiplying
        // by sqrt(6/8), about 0.866, brings it to one. Without the factor the simulated variance
        // would run a third above the model's.
        return normal() / std::sqrt(chiSquare / 8.0) * std::sqrt(6.0 / 8.0);
    }

private:
    std::uint64_t m_state;
};

// A simulated price history together with the variance the model expects after each close. The two
// lists are filled in step and share one index, so a session number picks the close and the
// forecast known at that close.
struct GarchPath
{
    // alpha + beta is 0.98 and must stay below 1, or the long-run variance has no finite positive
    // value. The assumptions text in mendroVolatility spells out these three numbers, so change
    // both together.
    static constexpr double omega = 1.6e-6;
    static constexpr double alpha = 0.07;
    static constexpr double beta = 0.91;
    // Twice the 252 sessions used for annualising. Sessions count from zero, so the history ends
    // at index 503.
    static constexpr int historySessions = 504;

    QList<double> closes;       // one per session
    QList<double> nextVariance; // h for the session after each close
    // With these parameters 1.6e-6 / 0.02 gives 8e-5 a day; times 252 that is 0.02016 a year, a
    // volatility of about 14.2 %.
    double longRunVariance() const { return omega / (1 - alpha - beta); }

    // Needs at least historySessions sessions, because the close at that point fixes the price
    // level of the whole path. The same seed and length give the same sequence of draws.
    static GarchPath simulate(std::uint64_t seed, int sessions, double closeAtHistoryEnd)
    {
        GarchPath path;
        SplitMix64 random(seed);
        double variance = omega / (1 - alpha - beta);
        double logPrice = 0;
        QList<double> logs;
        for (int t = 0; t < sessions; ++t) {
            // The return uses the variance fixed before this session, and the variance is updated
            // with that return afterwards. nextVariance[t] therefore depends on returns up to t
            // alone, and a forecast never sees a later price.
            const double ret = std::sqrt(variance) * random.standardisedT8();
            logPrice += ret;
            logs.append(logPrice);
            variance = omega + alpha * ret * ret + beta * variance;
            path.nextVariance.append(variance);
        }
        // Adding one constant to all log prices moves the level and leaves the returns as they
        // are. It is chosen so that the close at index 503 equals the requested price, up to
        // rounding.
        const double shift = std::log(closeAtHistoryEnd) - logs[historySessions - 1];
        for (double value : logs)
            path.closes.append(std::exp(value + shift));
        return path;
    }

    // Expected variance summed over the next `sessions` sessions after `session`.
    double integratedVariance(int session, int sessions) const
    {
        // The excess over the long-run variance shrinks by this factor each session ahead. With a
        // next variance of 12e-5 against 8e-5, the first two sessions add 12e-5 and 8e-5 +
        // 3.92e-5, together 23.92e-5.
        const double persistence = alpha + beta;
        double total = 0;
        double excess = nextVariance[session] - longRunVariance();
        for (int k = 0; k < sessions; ++k) {
            // Added before the decay, so the first term is nextVariance[session] itself. No
            // sessions give a total of zero.
            total += longRunVariance() + excess;
            excess *= persistence;
        }
        return total;
    }
};

// The 5 % and 95 % quantiles of the squared unit-variance Student-t(8) innovation.
std::pair<double, double> squaredInnovationQuantiles()
{
    // The squared innovation is below q when the innovation lies between -sqrt(q) and sqrt(q), so
    // by symmetry the 5 % quantile needs the t quantile at 0.525 and the 95 % one at 0.975. The
    // scale 6/8 is the square of the unit-variance factor. The results are about 0.0031 and 3.99.
    const QuantLib::InverseCumulativeStudent inverse(8);
    const double scale = 6.0 / 8.0;
    const double low = inverse(0.525);
    const double high = inverse(0.975);
    return {scale * low * low, scale * high * high};
}

// Trading sessions after the close at `close` up to and including the expiration day, on the
// New York Stock Exchange's calendar (weekends and exchange holidays are no sessions).
int tradingSessionsUntil(const QDateTime& close, const QDateTime& expiry)
{
    // The date is taken in UTC so that the machine's time zone has no say; an evening hour in UTC
    // would already be the next day further east.
    const auto day = [](const QDateTime& at) {
        const QDate date = at.toUTC().date();
        return QuantLib::Date(date.day(), QuantLib::Month(date.month()), date.year());
    };
    const QuantLib::UnitedStates exchange(QuantLib::UnitedStates::NYSE);
    // The flags leave out the first day, whose return is already in the history, and count the
    // last. From the put's sale to its expiration there are 67 calendar days but 49 sessions.
    return int(exchange.businessDaysBetween(day(close), day(expiry), false, true));
}

// Turns the variance forecast at one close into an annual volatility with its evidence. session
// and at must name the same close: the first picks the forecast, the second sets the horizon and
// the time stamp.
AttributedScalar mendroVolatility(const GarchPath& path, int session, const QDateTime& at,
                                  const QDateTime& expiry)
{
    const int sessions = tradingSessionsUntil(at, expiry);
    const double integrated = path.integratedVariance(session, sessions);
    // Averages the summed variance per session and scales it to a year, so at least one session
    // must remain. At the long-run level 49 sessions sum to 0.00392, which gives sqrt(0.00392 / 49
    // * 252), about 0.142.
    const double volatility = std::sqrt(integrated / sessions * 252.0);
    const auto [low, high] = squaredInnovationQuantiles();
    ForecastEvidence evidence;
    evidence.modelId = QStringLiteral("daily_variance_v1");
    evidence.method = QStringLiteral("garch_t8");
    evidence.historySource = QStringLiteral("synthetic_exhibit_daily_bars");
    evidence.adjustment = QStringLiteral("split_and_dividend_adjusted");
    evidence.exchangeMic = QStringLiteral("ARCX");
    evidence.historyStart = QStringLiteral("2024-09-16");
    evidence.historyCloseAt = at;
    // Turns the zero-based session index into a count: index 503 means 504 bars were known.
    evidence.bars = session + 1;
    evidence.varianceSessions = sessions;
    evidence.integratedVariance = integrated;
    // Multiplies the next session's variance by the quantiles of the squared innovation, so the
    // pair brackets the squared return: for 8e-5 it runs from about 2.5e-7 to 3.2e-4.
    evidence.nextSessionVarianceInterval90 = {path.nextVariance[session] * low,
                                              path.nextVariance[session] * high};
    evidence.assumptions = QStringLiteral(
        "GARCH(1,1) with unit-variance Student-t(8) innovations (omega 1.6e-6, alpha 0.07, beta "
        "0.91) on daily log returns; the variance forecast is summed over the exchange's trading "
        "sessions to expiration and annualised over 252 sessions.");
    AttributedScalar value;
    // The volatility is rounded to six decimals while the evidence keeps the unrounded variance,
    // so a recomputation from the evidence agrees to that precision and no further.
    value.value = std::round(volatility * 1e6) / 1e6;
    value.kind = QStringLiteral("inferred_mendro");
    value.source = QStringLiteral("Mendro daily_variance_v1 (Student-t GARCH)");
    value.asOf = at;
    value.mendroEvidence = evidence;
    return value;
}

// --- Synthetic quotes -------------------------------------------------------------------------

// Quotes around the model value with a half spread of 2 cents plus 0.8 % of the price, shifted
// by a fixed basis so that the market and the model differ a little, as they do.
LegMarketQuote mockQuote(const QString& legId, double modelValue, double basisFraction,
                         const QDateTime& at)
{
    // The basis moves the mid, while the spread is sized on the unshifted model value. For a value
    // of 10 and a basis of 0.012 the mid is 10.12 and the half spread 0.10, so the quote is 10.02
    // to 10.22.
    const double mid = modelValue * (1 + basisFraction);
    const double half = 0.02 + 0.008 * modelValue;
    LegMarketQuote quote;
    quote.legId = legId;
    // The bid is held at one cent or more. An option worth nothing would otherwise get a bid of
    // -0.02; it is quoted 0.01 to 0.02 instead.
    quote.bid = cents(std::max(mid - half, 0.01));
    quote.ask = cents(mid + half);
    quote.quoteTimestamp = at;
    quote.source = QStringLiteral("Synthetic exhibit NBBO");
    // The kernel reads this flag when it builds the observed performance, and adds a warning that
    // the quotes are synthetic.
    quote.isMock = true;
    quote.delayed = false;
    return quote;
}

// Adds quotes for every option leg from the kernel's own valuation of the checkpoint.
void addMockQuotes(PositionEvolutionRequest& request, const QList<double>& basisByLeg)
{
    // This first run serves its valuations alone, since the request has no quotes yet. exhibit()
    // runs attribute() again on the finished request, and there the quotes enter the observed
    // values.
    const PositionEvolutionReport valued = PositionAttributionKernel::attribute(request);
    for (qsizetype c = 0; c < request.checkpoints.size(); ++c) {
        QList<LegMarketQuote> quotes;
        const ValuationHistoryPoint& point = valued.valuationHistory[c];
        // basisByLeg needs one entry per leg of the position, in leg order. The basis widens by
        // half its size at each checkpoint: 0.012 becomes 0.018 and then 0.024. A checkpoint that
        // could not be valued has no leg valuations and gets an empty quote list.
        for (qsizetype l = 0; l < point.legValuations.size(); ++l)
            quotes.append(mockQuote(point.legValuations[l].legId, point.legValuations[l].unitValue,
                                    basisByLeg[l] * (1 + 0.5 * double(c)),
                                    request.checkpoints[c].timestamp));
        request.checkpoints[c].observedQuotes = quotes;
    }
}

// --- The exhibits -----------------------------------------------------------------------------

PositionEvolutionRequest bullCallSpreadWithObservedFills()
{
    const QDateTime expiry = utc(2026, 11, 20);
    PositionEvolutionRequest request;
    request.schemaVersion = QStringLiteral("1.0");
    request.pricingEngine = AttributionPricingEngine::bsmEuropeanV2;
    request.crrSteps = 200;
    request.position.positionId = QStringLiteral("nvda-bull-call-spread-2026-11");
    request.position.underlyingSymbol = QStringLiteral("NVDA");
    request.position.strategyLabel = QStringLiteral("NVDA Nov 185/200 Bull Call Spread");
    request.position.origin = QStringLiteral("preset_exhibit");
    request.position.legs = {optionLeg(QStringLiteral("leg_1_call_185"), QStringLiteral("call"),
                                       185, expiry, QStringLiteral("long"), 2),
                             optionLeg(QStringLiteral("leg_2_call_200"), QStringLiteral("call"),
                                       200, expiry, QStringLiteral("short"), 2)};
    const QString source = QStringLiteral("Synthetic exhibit close snapshot");
    request.checkpoints = {checkpoint(QStringLiteral("t0"), QStringLiteral("Entry"),
                                      utc(2026, 10, 5), 182.40, 0.46, 0.0400, 0.0003, source),
                           checkpoint(QStringLiteral("t1"), QStringLiteral("Week 1"),
                                      utc(2026, 10, 12), 188.75, 0.43, 0.0400, 0.0003, source),
                           checkpoint(QStringLiteral("t2"), QStringLiteral("Week 2"),
                                      utc(2026, 10, 19), 193.10, 0.41, 0.0395, 0.0003, source)};
    // Must run before the fills below, which read the entry checkpoint's quotes. The long leg is
    // quoted 1.2 % above the model and the short leg 1.5 % below it.
    addMockQuotes(request, {0.012, -0.015});

    // Filled a little inside the touch at entry: the long leg above, the short leg below the mid.
    const LegMarketQuote& longQuote = (*request.checkpoints[0].observedQuotes)[0];
    const LegMarketQuote& shortQuote = (*request.checkpoints[0].observedQuotes)[1];
    // The fill sits 30 % of the way from the mid to the touch. A quote of 10.02 to 10.22 gives
    // 10.12 + 0.3 * 0.10 = 10.15 for a buyer, and the mirrored formula gives 10.09 for a seller.
    const double longFill =
        cents((longQuote.bid + longQuote.ask) / 2 + 0.3 * (longQuote.ask - longQuote.bid) / 2);
    const double shortFill =
        cents((shortQuote.bid + shortQuote.ask) / 2 - 0.3 * (shortQuote.ask - shortQuote.bid) / 2);
    PositionEntryRecord entry;
    entry.netEntryCostPerUnitShare = cents(longFill - shortFill);
    entry.entryUnitScale = 200;
    // The keys must equal the leg ids above; without a fill for a priced leg the kernel leaves out
    // the observed performance and the bridge.
    entry.legEntryFills = QMap<QString, double>{{QStringLiteral("leg_1_call_185"), longFill},
                                                {QStringLiteral("leg_2_call_200"), shortFill}};
    // Dollars for the whole position, not per share or contract; the kernel subtracts them once.
    entry.transactionFees = 2.60;
    // One hour ahead of the entry checkpoint, so the fill precedes the snapshot it is compared
    // with.
    entry.entryTimestamp = utc(2026, 10, 5, 19);
    entry.source = QStringLiteral("Synthetic exhibit broker confirmation");
    request.entryRecord = entry;
    return request;
}

PositionEvolutionRequest cashSecuredPutWithMendroVolatility()
{
    const QDateTime expiry = utc(2026, 11, 20);
    // One path supplies both the spots and the volatility forecasts, so the two agree with each
    // other. The level is pinned at the sale, where a spot of 585 leaves the 570 put 15 out of the
    // money.
    const GarchPath path = GarchPath::simulate(20260914, GarchPath::historySessions + 21, 585.0);
    // Indices 503, 513 and 523, ten sessions apart, matching the two calendar weeks between the
    // times below. These arrays are read with one index and must change together, and the path
    // must reach past the last index.
    const int sessions[] = {GarchPath::historySessions - 1, GarchPath::historySessions + 9,
                            GarchPath::historySessions + 19};
    const QDateTime times[] = {utc(2026, 9, 14), utc(2026, 9, 28), utc(2026, 10, 12)};
    const char* labels[] = {"Sale", "Two Weeks", "Four Weeks"};
    const double rates[] = {0.0415, 0.0410, 0.0405};

    PositionEvolutionRequest request;
    request.schemaVersion = QStringLiteral("1.0");
    request.pricingEngine = AttributionPricingEngine::crrAmericanV1;
    // The subtitle in main names the 500 steps as well.
    request.crrSteps = 500;
    request.position.positionId = QStringLiteral("spy-cash-secured-put-2026-11");
    request.position.underlyingSymbol = QStringLiteral("SPY");
    request.position.strategyLabel = QStringLiteral("SPY Nov 570 Cash-Secured Put");
    request.position.origin = QStringLiteral("preset_exhibit");
    CashCollateralLeg cash;
    cash.legId = QStringLiteral("leg_2_cash");
    cash.direction = QStringLiteral("long");
    // Covers assignment in full: strike 570 times 100 shares times 2 contracts.
    cash.principalDollars = 114000;
    cash.accruesInterest = true;
    request.position.legs = {optionLeg(QStringLiteral("leg_1_put_570"), QStringLiteral("put"), 570,
                                       expiry, QStringLiteral("short"), 2),
                             cash};
    for (int i = 0; i < 3; ++i) {
        MarketObservationCheckpoint point =
            checkpoint(QStringLiteral("t%1").arg(i), QString::fromLatin1(labels[i]), times[i],
                       cents(path.closes[sessions[i]]), std::nullopt, rates[i], 0.0120,
                       QStringLiteral("Synthetic exhibit close snapshot"));
        // Set after the factory call so that the value keeps its inferred kind and its evidence.
        point.volatility = mendroVolatility(path, sessions[i], times[i], expiry);
        request.checkpoints.append(point);
    }
    return request;
}

// Shows a report whose attribution is withheld. The entry lacks spot and volatility, so the kernel
// still values the two later checkpoints but computes no steps, and the scenarios are anchored at
// the last checkpoint because the first is incomplete.
PositionEvolutionRequest coveredCallWithMissingHistory()
{
    const QDateTime expiry = utc(2026, 12, 18);
    PositionEvolutionRequest request;
    request.schemaVersion = QStringLiteral("1.0");
    request.pricingEngine = AttributionPricingEngine::americanFdV1;
    request.crrSteps = 200;
    request.position.positionId = QStringLiteral("aapl-covered-call-2026-12");
    request.position.underlyingSymbol = QStringLiteral("AAPL");
    request.position.strategyLabel = QStringLiteral("AAPL Dec 245 Covered Call");
    request.position.origin = QStringLiteral("imported_broker_statement");
    EquityPositionLeg shares;
    shares.legId = QStringLiteral("leg_1_equity");
    shares.direction = QStringLiteral("long");
    shares.shares = 100;
    request.position.legs = {shares,
                             optionLeg(QStringLiteral("leg_2_call_245"), QStringLiteral("call"),
                                       245, expiry, QStringLiteral("short"), 1)};
    const QString source = QStringLiteral("Synthetic exhibit close snapshot");
    // The rate and yield are still given, so the kernel lists just the price and the volatility as
    // missing.
    MarketObservationCheckpoint entry =
        checkpoint(QStringLiteral("t0"), QStringLiteral("Entry (no archived snapshot)"),
                   utc(2026, 10, 1), std::nullopt, std::nullopt, 0.0400, 0.0045, source);
    entry.notes = QStringLiteral("Position imported from a statement; the entry-day market "
                                 "snapshot was not archived.");
    request.checkpoints = {entry,
                           checkpoint(QStringLiteral("t1"), QStringLiteral("Mid-October"),
                                      utc(2026, 10, 15), 236.20, 0.27, 0.0400, 0.0045, source),
                           checkpoint(QStringLiteral("t2"), QStringLiteral("Month End"),
                                      utc(2026, 10, 29), 241.85, 0.25, 0.0398, 0.0045, source)};
    return request;
}

PositionEvolutionRequest straddleWithLegVolatilities()
{
    const QDateTime expiry = utc(2026, 12, 18);
    PositionEvolutionRequest request;
    request.schemaVersion = QStringLiteral("1.0");
    request.pricingEngine = AttributionPricingEngine::bsmV1;
    request.crrSteps = 200;
    request.position.positionId = QStringLiteral("tsla-long-straddle-2026-12");
    request.position.underlyingSymbol = QStringLiteral("TSLA");
    request.position.strategyLabel = QStringLiteral("TSLA Dec 250 Long Straddle");
    request.position.origin = QStringLiteral("preset_exhibit");
    request.position.legs = {optionLeg(QStringLiteral("leg_1_call_250"), QStringLiteral("call"),
                                       250, expiry, QStringLiteral("long"), 1),
                             optionLeg(QStringLiteral("leg_2_put_250"), QStringLiteral("put"), 250,
                                       expiry, QStringLiteral("long"), 1)};
    struct Point
    {
        const char* label;
        QDateTime at;
        double spot;
        double callVolatility;
        double putVolatility;
    };
    // The spot swings by +14.45, -23.65 and +16.50 for a net change of 7.30. The stepwise
    // attribution therefore collects far more gamma than a single step between the end points.
    const Point points[] = {{"Entry", utc(2026, 10, 20), 248.30, 0.58, 0.61},
                            {"Earnings Week", utc(2026, 10, 27), 262.75, 0.55, 0.57},
                            {"Reversal", utc(2026, 11, 3), 239.10, 0.63, 0.66},
                            {"Settling", utc(2026, 11, 10), 255.60, 0.54, 0.56}};
    for (int i = 0; i < 4; ++i) {
        const Point& p = points[i];
        MarketObservationCheckpoint point = checkpoint(
            QStringLiteral("t%1").arg(i), QString::fromLatin1(p.label), p.at, p.spot, std::nullopt,
            0.0405, 0.0, QStringLiteral("Synthetic exhibit close snapshot"));
        const QString source = QStringLiteral("Synthetic exhibit option chain mid IV");
        // The keys must match the option legs' ids. The single volatility stays unset, so the
        // kernel reports a vega-weighted average as the representative one.
        point.legVolatilities = QMap<QString, AttributedScalar>{
            {QStringLiteral("leg_1_call_250"),
             scalar(p.callVolatility, QStringLiteral("leg_implied"), source, p.at)},
            {QStringLiteral("leg_2_put_250"),
             scalar(p.putVolatility, QStringLiteral("leg_implied"), source, p.at)}};
        request.checkpoints.append(point);
    }
    return request;
}

// Copies the engine and the step count so that scenario values are comparable with the report's.
// The shock fields keep the defaults of their type.
ScenarioAnalysisRequest scenarioRequestFor(const PositionEvolutionRequest& request,
                                           const MarketObservationCheckpoint& anchor)
{
    ScenarioAnalysisRequest scenario;
    scenario.pricingEngine = request.pricingEngine;
    scenario.crrSteps = request.crrSteps;
    scenario.position = request.position;
    scenario.anchorCheckpoint = anchor;
    return scenario;
}

// Runs the attribution, then the scenarios if some checkpoint can anchor them, and copies both
// into the export record. The digest comes last because it covers these results.
PresetExhibit exhibit(const QString& id, const QString& title, const QString& subtitle,
                      const PositionEvolutionRequest& request, const QDateTime& exportedAt)
{
    PresetExhibit preset;
    preset.presetId = id;
    preset.title = title;
    preset.subtitle = subtitle;
    preset.request = request;
    preset.report = PositionAttributionKernel::attribute(request);
    if (const auto anchor = PositionAttributionKernel::anchorCheckpoint(request))
        preset.scenarioReport =
            PositionAttributionKernel::analyze(scenarioRequestFor(request, *anchor));

    PositionResearchRecordExport& record = preset.exportRecord;
    record.schemaVersion = QStringLiteral("1.0");
    record.recordKind = QStringLiteral("position_attribution_research_record");
    record.exportedAt = exportedAt;
    record.request = request;
    record.report = preset.report;
    record.scenarioReport = preset.scenarioReport;
    // The service digests the record's content: request, report and scenario report.
    QJsonObject content{{QStringLiteral("request"), AttributionDateCodec::encode(request)},
                        {QStringLiteral("report"), AttributionDateCodec::encode(preset.report)}};
    // Without scenarios the key is left out, not written as null; the digest would differ between
    // the two forms.
    if (preset.scenarioReport)
        content.insert(QStringLiteral("scenario_report"),
                       AttributionDateCodec::encode(*preset.scenarioReport));
    // The export time, schema version and record kind are outside the digest, so exporting the
    // same content at another time gives the same value. QJsonObject sorts its keys, so the order
    // of insertion does not matter.
    record.recordSha256 = Sha256::hexDigest(Json::writeCompact(content));
    return preset;
}

} // namespace

// Returns 2 for a wrong argument count, 1 when the output cannot be opened and 0 at the end. The
// exhibits are built before the file is opened, so an exception during pricing leaves an existing
// file as it was.
int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::cerr << "usage: generate-position-presets <output.json>\n";
        return 2;
    }
    // A constant instead of the clock, so that two runs do not differ in their export time.
    const QDateTime exportedAt(QDate(2026, 11, 24), QTime(14, 5, 12, 250), Qt::UTC);
    PositionPresetsBundle bundle;
    bundle.schemaVersion = QStringLiteral("1.0");
    bundle.presets = {
        exhibit(QStringLiteral("nvda_bull_call_spread_observed"),
                QStringLiteral("NVDA Bull Call Spread · Observed Fills"),
                QStringLiteral("Two-leg debit spread over three weekly checkpoints with mock NBBO "
                               "quotes, broker fills and a modeled-to-observed bridge."),
                bullCallSpreadWithObservedFills(), exportedAt),
        exhibit(QStringLiteral("spy_cash_secured_put_mendro"),
                QStringLiteral("SPY Cash-Secured Put · Mendro Volatility"),
                QStringLiteral("American put on a 500-step CRR lattice with interest-bearing "
                               "collateral; volatility inferred by Student-t GARCH."),
                cashSecuredPutWithMendroVolatility(), exportedAt),
        exhibit(QStringLiteral("aapl_covered_call_missing_history"),
                QStringLiteral("AAPL Covered Call · Missing Entry History"),
                QStringLiteral("Shares plus a short American call on a finite-difference grid; "
                               "the entry snapshot was never archived."),
                coveredCallWithMissingHistory(), exportedAt),
        exhibit(QStringLiteral("tsla_long_straddle_leg_vols"),
                QStringLiteral("TSLA Long Straddle · Per-Leg Volatility"),
                QStringLiteral("Four checkpoints through an earnings swing with call and put "
                               "implied volatilities quoted leg by leg."),
                straddleWithLegVolatilities(), exportedAt)};

    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::cerr << "cannot write " << argv[1] << "\n";
        return 1;
    }
    file.write(AttributionDateCodec::encodePretty(bundle));
    // The covered call prints "unavailable" here, because its withheld attribution leaves the
    // modeled P/L unset.
    for (const PresetExhibit& preset : bundle.presets) {
        std::cout << preset.presetId.toStdString() << ": modeled P/L "
                  << (preset.report.modeledPnlDollars
                          ? NumberFormat::fixed(*preset.report.modeledPnlDollars, 2).toStdString()
                          : std::string("unavailable"))
                  << "\n";
    }
    return 0;
}
