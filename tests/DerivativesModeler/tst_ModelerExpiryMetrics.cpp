// Breakevens and extremes of the profit at expiration against an independent computation: the
// premium from QuantLib, the profit summed from legs written out in each case, its extremes by
// sampling spot 0, every strike and a fine grid far beyond the chart's range, far spots telling
// whether a side is unbounded, and its zeros by bisection between samples of opposite sign.
#include "DerivativesModeler/ModelerExpiryPayoff.h"
#include "DerivativesModeler/ModelerPresets.h"
#include "DerivativesModeler/NativeModelerMath.h"

#include "QuantLibEuropeanOracle.h"

#include <QTest>
#include <algorithm>
#include <cmath>
#include <random>

namespace {

constexpr auto call = ModelerOptionRight::call;
constexpr auto put = ModelerOptionRight::put;

struct OracleLeg
{
    ModelerOptionRight right;
    double strike;
    int quantity;
};

struct Market
{
    double spot;
    int days;
    double volatility, rate, yield; // decimal fractions
};

// A position written out leg by leg, its premium from QuantLib.
struct OraclePosition
{
    QList<OracleLeg> legs;
    bool shares = false;
    Market market{};

    double premium() const
    {
        QuantLibOracle oracle;
        double total = shares ? market.spot : 0.0;
        for (const OracleLeg& leg : legs)
            total += leg.quantity * oracle
                                        .price(leg.right, market.spot, leg.strike, market.days,
                                               market.volatility, market.rate, market.yield)
                                        .value;
        return total;
    }
};

// The profit at expiry of a position bought at `premium`, and what sampling finds of it.
class BruteForcePayoff
{
public:
    BruteForcePayoff(const OraclePosition& position, double premium)
        : m_position(position), m_premium(premium)
    {
        double largest = position.market.spot;
        for (const OracleLeg& leg : position.legs)
            largest = std::max(largest, leg.strike);
        // Far beyond every strike and every breakeven a premium can push out.
        const double upper = 10 * (largest + std::fabs(premium)) + 100;
        constexpr int intervals = 500'000;
        m_samples.reserve(intervals + 1 + position.legs.size());
        for (int i = 0; i <= intervals; ++i)
            m_samples.push_back(upper * i / intervals);
        for (const OracleLeg& leg : position.legs)
            m_samples.push_back(leg.strike);
        std::sort(m_samples.begin(), m_samples.end());
    }

    double profit(double spot) const
    {
        double value = m_position.shares ? spot : 0.0;
        for (const OracleLeg& leg : m_position.legs) {
            const double payoff = leg.right == call ? spot - leg.strike : leg.strike - spot;
            value += leg.quantity * std::max(payoff, 0.0);
        }
        return value - m_premium;
    }

    // Far out the profit keeps the slope it has beyond the last strike: a whole number of
    // shares, read through the rounding of profits near 1e7.
    double farSlope() const { return std::round((profit(2e7) - profit(1e7)) / 1e7); }

    std::optional<double> highest() const
    {
        if (farSlope() > 0.5)
            return std::nullopt;
        double best = profit(0);
        for (double spot : m_samples)
            best = std::max(best, profit(spot));
        return best;
    }

    std::optional<double> lowest() const
    {
        if (farSlope() < -0.5)
            return std::nullopt;
        double worst = profit(0);
        for (double spot : m_samples)
            worst = std::min(worst, profit(spot));
        return worst;
    }

    // Where the profit goes from a loss to a gain or back: between two samples of opposite
    // sign by bisection; through samples of exactly zero at the last of them (where it leaves
    // zero). A profit that touches zero and turns back, or rests there, crosses nothing.
    QList<double> crossings() const
    {
        QList<double> zeros;
        double lastSign = 0;
        for (std::size_t i = 1; i < m_samples.size(); ++i) {
            double low = m_samples[i - 1];
            double high = m_samples[i];
            const double lowProfit = profit(low);
            const double highProfit = profit(high);
            if (lowProfit != 0)
                lastSign = lowProfit > 0 ? 1 : -1;
            if (highProfit == 0 || lastSign == 0 || (highProfit > 0) == (lastSign > 0))
                continue;
            if (lowProfit == 0) {
                zeros.append(low);
                continue;
            }
            for (int step = 0; step < 200 && high - low > 1e-13 * high; ++step) {
                const double middle = 0.5 * (low + high);
                (profit(middle) * lowProfit > 0 ? low : high) = middle;
            }
            zeros.append(0.5 * (low + high));
        }
        const double beyond = m_samples.back();
        if (profit(beyond) * farSlope() < 0)
            zeros.append(beyond - profit(beyond) / farSlope());
        return zeros;
    }

private:
    OraclePosition m_position;
    double m_premium;
    std::vector<double> m_samples;
};

std::vector<ModelerLegTerm> legTerms(const OraclePosition& position)
{
    std::vector<ModelerLegTerm> terms;
    for (const OracleLeg& leg : position.legs)
        terms.push_back({leg.right, leg.strike, leg.quantity});
    return terms;
}

QString describe(const QList<double>& values)
{
    QStringList texts;
    for (double value : values)
        texts.append(QString::number(value, 'f', 6));
    return texts.join(QStringLiteral(", "));
}

QString describe(const std::optional<double>& value)
{
    return value ? QString::number(*value, 'f', 6) : QStringLiteral("unbounded");
}

bool near(const std::optional<double>& ours, const std::optional<double>& theirs, double tolerance)
{
    if (!ours || !theirs)
        return !ours && !theirs;
    return std::fabs(*ours - *theirs) <= tolerance;
}

bool near(const QList<double>& ours, const QList<double>& theirs, double tolerance)
{
    if (ours.size() != theirs.size())
        return false;
    for (qsizetype i = 0; i < ours.size(); ++i)
        if (std::fabs(ours[i] - theirs[i]) > tolerance)
            return false;
    return true;
}

// Exact method against sampling: both find the true extremes at the strikes, and the zeros to
// the bisection's width.
void compareWithBruteForce(const QList<double>& breakevens, const std::optional<double>& maxProfit,
                           const std::optional<double>& maxLoss, const BruteForcePayoff& oracle)
{
    const QList<double> zeros = oracle.crossings();
    QVERIFY2(near(breakevens, zeros, 1e-8),
             qPrintable(QStringLiteral("breakevens [%1], sampled [%2]")
                            .arg(describe(breakevens), describe(zeros))));
    QVERIFY2(near(maxProfit, oracle.highest(), 1e-9),
             qPrintable(QStringLiteral("max profit %1, sampled %2")
                            .arg(describe(maxProfit), describe(oracle.highest()))));
    QVERIFY2(near(maxLoss, oracle.lowest(), 1e-9),
             qPrintable(QStringLiteral("max loss %1, sampled %2")
                            .arg(describe(maxLoss), describe(oracle.lowest()))));
}

ModelerInputs preset(int index)
{
    return ModelerPresets::all().at(index).inputs;
}

ModelerInputs withDaysAndVolatility(ModelerInputs inputs, int days, double ivPct)
{
    inputs.dteDays = days;
    inputs.ivPct = ivPct;
    return inputs;
}

// The market of a scenario in QuantLib's units.
Market marketOf(const ModelerInputs& inputs)
{
    return {inputs.underlying, inputs.dteDays, inputs.ivPct / 100, inputs.ratePct / 100,
            inputs.dividendPct / 100};
}

// A modeler scenario with its legs written out again by hand, and optional figures a trader
// would check on paper.
struct CatalogueCase
{
    ModelerInputs inputs;
    QList<OracleLeg> legs;
    bool shares = false;
    QList<double> paperBreakevens = {}; // to the cent, where known
};

} // namespace

Q_DECLARE_METATYPE(CatalogueCase)
Q_DECLARE_METATYPE(OraclePosition)

class tst_ModelerExpiryMetrics : public QObject
{
    Q_OBJECT

private slots:
    // Every preset and the cases where a grid over the chart's range went wrong: breakevens
    // outside the range, a strike inside the cell where the profit crosses zero, extremes between
    // grid points.
    void catalogueMetricsAreThoseOfTheExactPayoff_data()
    {
        QTest::addColumn<CatalogueCase>("scenario");
        const QList<QList<OracleLeg>> presetLegs = {
            {{call, 140, 1}, {call, 150, -1}},
            {{put, 195, 1}, {put, 205, -1}, {call, 225, -1}, {call, 235, 1}},
            {{call, 245, 1}, {put, 245, 1}},
            {{call, 195, -1}},
            {{call, 260, 1}},
            {{put, 495, -1}, {put, 520, 1}},
            {{put, 160, -1}},
            {{put, 195, 1}, {call, 225, 1}},
        };
        for (int i = 0; i < presetLegs.size(); ++i)
            QTest::newRow(qPrintable(ModelerPresets::all().at(i).title))
                << CatalogueCase{preset(i), presetLegs[i], i == 3};

        const QList<OracleLeg> straddle245 = presetLegs[2];
        // Premium 39.10 at 70 %: both breakevens lie just outside the range 206.78 to 283.22.
        QTest::newRow("straddle preset at 30 d and 70 %") << CatalogueCase{
            withDaysAndVolatility(preset(2), 30, 70), straddle245, false, {205.90, 284.10}};
        QTest::newRow("straddle preset at 90 d and 50 %")
            << CatalogueCase{withDaysAndVolatility(preset(2), 90, 50), straddle245};
        QTest::newRow("straddle preset at 180 d and 36 %")
            << CatalogueCase{withDaysAndVolatility(preset(2), 180, 36), straddle245};
        // The whole premium is lost exactly at the strike, between two grid points.
        QTest::newRow("straddle struck at 660, spot 774")
            << CatalogueCase{{ModelerStrategy::longStraddle, 774, {660}, 45, 45, 4.5, 0},
                             {{call, 660, 1}, {put, 660, 1}}};
        QTest::newRow("a year at 300 %: breakevens far outside the range")
            << CatalogueCase{{ModelerStrategy::longStraddle, 100, {100}, 365, 300, 4.5, 0},
                             {{call, 100, 1}, {put, 100, 1}}};
        QTest::newRow("strangle at 80 %: breakevens outside the range")
            << CatalogueCase{{ModelerStrategy::longStrangle, 210, {195, 225}, 60, 80, 4.5, 0},
                             {{put, 195, 1}, {call, 225, 1}}};
        // The credit is a few cents, so the profit crosses zero a few cents beyond each short
        // strike: the kink lies inside the grid cell of the crossing.
        QTest::newRow("iron condor with a thin credit: strike inside the crossing cell")
            << CatalogueCase{
                   {ModelerStrategy::ironCondor, 215, {195, 205, 225, 235}, 20, 6, 4.5, 0},
                   {{put, 195, 1}, {put, 205, -1}, {call, 225, -1}, {call, 235, 1}}};
        QTest::newRow("iron condor off centre: maximum profit is the net credit") << CatalogueCase{
            {ModelerStrategy::ironCondor, 522, {470, 480, 540, 560}, 38, 31, 4.5, 0.8},
            {{put, 470, 1}, {put, 480, -1}, {call, 540, -1}, {call, 560, 1}}};
        QTest::newRow("cash-secured put: the loss stops at a spot of 0") << CatalogueCase{
            {ModelerStrategy::cashSecuredPut, 48, {45}, 75, 55, 4.5, 0}, {{put, 45, -1}}};
        QTest::newRow("long put: the profit stops at a spot of 0") << CatalogueCase{
            {ModelerStrategy::longPut, 100, {100}, 30, 30, 4.5, 0}, {{put, 100, 1}}};
        QTest::newRow("covered call deep in the money with a yield: never breaks even")
            << CatalogueCase{{ModelerStrategy::coveredCall, 100, {50}, 365, 30, 0, 5},
                             {{call, 50, -1}},
                             true};
        QTest::newRow("bear put spread typed in reverse order")
            << CatalogueCase{{ModelerStrategy::bearPutSpread, 87.3, {91, 78}, 12, 44, 5.25, 1.1},
                             {{put, 78, -1}, {put, 91, 1}}};
    }

    void catalogueMetricsAreThoseOfTheExactPayoff()
    {
        QFETCH(CatalogueCase, scenario);
        const OraclePosition position{scenario.legs, scenario.shares, marketOf(scenario.inputs)};
        const double premium = position.premium();
        const ModelerMetrics metrics = NativeModelerMath::computeMetrics(scenario.inputs);

        QVERIFY2(std::fabs(metrics.entryCostPerShare - premium) <= 1e-9 * (1 + std::fabs(premium)),
                 qPrintable(QStringLiteral("entry %1, QuantLib %2")
                                .arg(metrics.entryCostPerShare, 0, 'g', 15)
                                .arg(premium, 0, 'g', 15)));
        compareWithBruteForce(metrics.breakevens, metrics.maxProfitPerShare,
                              metrics.maxLossPerShare, BruteForcePayoff(position, premium));
        if (!scenario.paperBreakevens.isEmpty())
            QVERIFY2(near(metrics.breakevens, scenario.paperBreakevens, 0.005),
                     qPrintable(describe(metrics.breakevens)));
    }

    // Shapes the catalogue cannot express, on the payoff itself: quantities of two, uncovered
    // short calls, unbounded losses.
    void generalPositionsAgreeWithBruteForce_data()
    {
        QTest::addColumn<OraclePosition>("position");
        const Market hundred{100, 30, 0.25, 0.045, 0};
        QTest::newRow("call butterfly 90/100/110")
            << OraclePosition{{{call, 90, 1}, {call, 100, -2}, {call, 110, 1}}, false, hundred};
        QTest::newRow("broken-wing put butterfly 85/100/110")
            << OraclePosition{{{put, 85, 1}, {put, 100, -2}, {put, 110, 1}}, false, hundred};
        QTest::newRow("1x2 call ratio spread: loss unbounded above")
            << OraclePosition{{{call, 100, 1}, {call, 110, -2}}, false, hundred};
        QTest::newRow("1x2 put ratio spread: loss bounded at a spot of 0")
            << OraclePosition{{{put, 100, 1}, {put, 90, -2}}, false, hundred};
        QTest::newRow("call backspread: profit unbounded above")
            << OraclePosition{{{call, 100, -1}, {call, 110, 2}}, false, hundred};
        QTest::newRow("short straddle")
            << OraclePosition{{{call, 100, -1}, {put, 100, -1}}, false, hundred};
        QTest::newRow("shares with a collar")
            << OraclePosition{{{put, 92, 1}, {call, 112, -1}}, true, hundred};
        QTest::newRow("shares with two short calls")
            << OraclePosition{{{call, 105, -2}}, true, hundred};
    }

    void generalPositionsAgreeWithBruteForce()
    {
        QFETCH(OraclePosition, position);
        const double premium = position.premium();
        const std::vector<ModelerLegTerm> terms = legTerms(position);
        const ModelerExpiryPayoff payoff(terms, position.shares, premium);
        compareWithBruteForce(payoff.breakevens(), payoff.maxProfit(), payoff.maxLoss(),
                              BruteForcePayoff(position, premium));
    }

    // Expired scenarios, whose entry cost is their intrinsic value, make the profit rest at zero
    // along a stretch or touch it at one spot. Worked by hand: a profit that rests at zero beside
    // a loss or a gain, or touches zero and turns back, crosses nothing and has no breakeven.
    void profitThatTouchesOrRestsAtZero_data()
    {
        QTest::addColumn<ModelerInputs>("inputs");
        QTest::addColumn<QList<double>>("breakevens");
        QTest::addColumn<double>("maxProfit");
        QTest::addColumn<double>("maxLoss");
        // Nothing paid, nothing earned between the short strikes; the wings lose 10.
        QTest::newRow("expired iron condor between its short strikes")
            << ModelerInputs{ModelerStrategy::ironCondor, 215, {195, 205, 225, 235}, 0, 26, 4.5, 0}
            << QList<double>{} << 0.0 << -10.0;
        // Entry 10 (15.37 - 5.37, which is not exactly 10 in binary): zero from 150 upward.
        QTest::newRow("expired bull call spread above both strikes")
            << ModelerInputs{ModelerStrategy::bullCallSpread, 155.37, {140, 150}, 0, 38, 4.5, 0}
            << QList<double>{} << 0.0 << -10.0;
        QTest::newRow("expired long put above its strike")
            << ModelerInputs{ModelerStrategy::longPut, 120, {100}, 0, 30, 4.5, 0}
            << QList<double>{} << 100.0 << 0.0;
        // Zero from a spot of 0 up to the strike, a gain above it.
        QTest::newRow("expired long call below its strike")
            << ModelerInputs{ModelerStrategy::longCall, 90, {100}, 0, 30, 4.5, 0}
            << QList<double>{} << std::numeric_limits<double>::quiet_NaN() << 0.0;
        QTest::newRow("expired straddle at the money touches zero")
            << ModelerInputs{ModelerStrategy::longStraddle, 100, {100}, 0, 30, 4.5, 0}
            << QList<double>{} << std::numeric_limits<double>::quiet_NaN() << 0.0;
        // A loss below the lower strike, a gain above the upper: it crosses in between.
        QTest::newRow("expired bull call spread between its strikes")
            << ModelerInputs{ModelerStrategy::bullCallSpread, 145, {140, 150}, 0, 38, 4.5, 0}
            << QList<double>{145} << 5.0 << -5.0;
        // Both legs cost the same: nothing is paid, nothing can be earned or lost.
        QTest::newRow("spread with both strikes equal is flat at zero")
            << ModelerInputs{ModelerStrategy::bullCallSpread, 100, {100, 100}, 30, 30, 4.5, 0}
            << QList<double>{} << 0.0 << 0.0;
    }

    void profitThatTouchesOrRestsAtZero()
    {
        QFETCH(ModelerInputs, inputs);
        QFETCH(QList<double>, breakevens);
        QFETCH(double, maxProfit);
        QFETCH(double, maxLoss);
        const ModelerMetrics metrics = NativeModelerMath::computeMetrics(inputs);
        QVERIFY2(near(metrics.breakevens, breakevens, 1e-12),
                 qPrintable(describe(metrics.breakevens)));
        if (std::isnan(maxProfit))
            QCOMPARE(metrics.maxProfitPerShare, std::nullopt);
        else
            QVERIFY2(near(metrics.maxProfitPerShare, maxProfit, 1e-12),
                     qPrintable(describe(metrics.maxProfitPerShare)));
        QVERIFY2(near(metrics.maxLossPerShare, maxLoss, 1e-12),
                 qPrintable(describe(metrics.maxLossPerShare)));
    }

    // A profit that crosses zero through a strike or a stretch at zero, bought for nothing.
    // Worked by hand: the breakeven is where the profit leaves zero for the other side.
    void crossingThroughZero_data()
    {
        QTest::addColumn<OraclePosition>("position");
        QTest::addColumn<QList<double>>("breakevens");
        const Market any{100, 30, 0.25, 0.045, 0};
        QTest::newRow("synthetic long: crosses at the strike")
            << OraclePosition{{{put, 100, -1}, {call, 100, 1}}, false, any} << QList<double>{100};
        QTest::newRow("risk reversal: a loss, zero from 90 to 110, then a gain")
            << OraclePosition{{{put, 90, -1}, {call, 110, 1}}, false, any} << QList<double>{110};
        QTest::newRow("collar without shares: a gain, zero, then a loss")
            << OraclePosition{{{put, 90, 1}, {call, 110, -1}}, false, any} << QList<double>{110};
        QTest::newRow("strangle bought for nothing touches zero and turns back")
            << OraclePosition{{{put, 90, 1}, {call, 110, 1}}, false, any} << QList<double>{};
    }

    void crossingThroughZero()
    {
        QFETCH(OraclePosition, position);
        QFETCH(QList<double>, breakevens);
        const std::vector<ModelerLegTerm> terms = legTerms(position);
        const ModelerExpiryPayoff payoff(terms, position.shares, 0.0);
        QVERIFY2(near(payoff.breakevens(), breakevens, 0),
                 qPrintable(describe(payoff.breakevens())));
        const QList<double> sampled = BruteForcePayoff(position, 0.0).crossings();
        QVERIFY2(near(sampled, breakevens, 0), qPrintable(describe(sampled)));
    }

    // A premium far below a cent still buys a position that loses it where nothing pays: the
    // breakevens lie that premium beyond the strikes and the maximum loss is the premium, however
    // small against the strike's dollars (1.5e-9 on a strike of 1590.09 once showed neither). The
    // premium is given, or the scenario's own from QuantLib; breakevens from sampling and
    // bisection, the maximum loss by hand: the premium.
    void tinyPremiumsLeaveBreakevensAndALoss_data()
    {
        QTest::addColumn<OraclePosition>("position");
        QTest::addColumn<double>("givenPremium"); // NaN: the scenario below, priced in full
        QTest::addColumn<ModelerInputs>("inputs");
        const Market unused{1100, 30, 0.2, 0.045, 0};
        const ModelerInputs none{};
        const QList<OracleLeg> call1590{{call, 1590.09, 1}};
        QTest::newRow("long call at 1590.09 bought for 1.5e-9")
            << OraclePosition{call1590, false, unused} << 1.5e-9 << none;
        QTest::newRow("long call at 1590.09 bought for 1e-13")
            << OraclePosition{call1590, false, unused} << 1e-13 << none;
        QTest::newRow("long call at 1590.09 bought for 1e-300")
            << OraclePosition{call1590, false, unused} << 1e-300 << none;
        QTest::newRow("long put at 0.5 bought for 3e-14")
            << OraclePosition{{{put, 0.5, 1}}, false, unused} << 3e-14 << none;
        QTest::newRow("strangle 600/1590.09 bought for 2e-12")
            << OraclePosition{{{put, 600, 1}, {call, 1590.09, 1}}, false, unused} << 2e-12
            << none;

        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("long call at 1590.09, spot 1100, 30 d, 20 %: about 1.1e-9")
            << OraclePosition{call1590, false, {1100, 30, 0.2, 0.045, 0}} << nan
            << ModelerInputs{ModelerStrategy::longCall, 1100, {1590.09}, 30, 20, 4.5, 0};
        QTest::newRow("long call at 1590.09, spot 1000, 30 d, 20 %: about 4.5e-15")
            << OraclePosition{call1590, false, {1000, 30, 0.2, 0.045, 0}} << nan
            << ModelerInputs{ModelerStrategy::longCall, 1000, {1590.09}, 30, 20, 4.5, 0};
        QTest::newRow("long put at 780, spot 1000, 21 d, 15 %: about 6.6e-12")
            << OraclePosition{{{put, 780, 1}}, false, {1000, 21, 0.15, 0.045, 0}} << nan
            << ModelerInputs{ModelerStrategy::longPut, 1000, {780}, 21, 15, 4.5, 0};
        QTest::newRow("bull call spread 1520/1590.09, spot 1050, 30 d, 20 %: about 9.1e-10")
            << OraclePosition{{{call, 1520, 1}, {call, 1590.09, -1}}, false,
                              {1050, 30, 0.2, 0.045, 0}}
            << nan
            << ModelerInputs{ModelerStrategy::bullCallSpread, 1050, {1520, 1590.09}, 30, 20, 4.5, 0};
    }

    void tinyPremiumsLeaveBreakevensAndALoss()
    {
        QFETCH(OraclePosition, position);
        QFETCH(double, givenPremium);
        QFETCH(ModelerInputs, inputs);
        const std::vector<ModelerLegTerm> terms = legTerms(position);
        QList<double> breakevens;
        std::optional<double> maxLoss;
        double premium = givenPremium;
        // QuantLib's closed form loses digits this far in the tail (6.49e-12 for a put worth
        // 6.57e-12): its premium is known to 2 %, a given one exactly.
        double relative = 1e-12;
        if (std::isnan(givenPremium)) {
            premium = position.premium();
            relative = 0.02;
            const ModelerMetrics metrics = NativeModelerMath::computeMetrics(inputs);
            QVERIFY2(std::fabs(metrics.entryCostPerShare - premium) <= relative * premium,
                     qPrintable(QStringLiteral("entry %1, QuantLib %2")
                                    .arg(metrics.entryCostPerShare, 0, 'g', 10)
                                    .arg(premium, 0, 'g', 10)));
            breakevens = metrics.breakevens;
            maxLoss = metrics.maxLossPerShare;
        } else {
            const ModelerExpiryPayoff payoff(terms, position.shares, premium);
            breakevens = payoff.breakevens();
            maxLoss = payoff.maxLoss();
        }
        QVERIFY2(premium > 0 && premium < 1e-8, qPrintable(QString::number(premium)));
        const QList<double> sampled = BruteForcePayoff(position, premium).crossings();
        QVERIFY(!sampled.isEmpty());
        QVERIFY2(near(breakevens, sampled, 1e-8),
                 qPrintable(QStringLiteral("breakevens [%1], sampled [%2]")
                                .arg(describe(breakevens), describe(sampled))));
        QVERIFY2(maxLoss && *maxLoss < 0 && std::fabs(*maxLoss + premium) <= relative * premium,
                 qPrintable(QStringLiteral("max loss %1 for a premium of %2")
                                .arg(maxLoss ? QString::number(*maxLoss, 'g', 10)
                                             : QStringLiteral("none"))
                                .arg(premium, 0, 'g', 10)));
    }

    // Random scenarios of every strategy that cost exactly nothing to enter (options so far out
    // of the money, so near expiry, that their premium is 0 in double precision; QuantLib agrees
    // to 1e-12): their breakevens are the sampled crossings, and none stands where the profit
    // only rests at zero (a put bought for nothing, struck at 89.57, never breaks even).
    void zeroCostScenariosListOnlyCrossings()
    {
        std::mt19937_64 random(39);
        std::uniform_real_distribution<double> uniform(0.0, 1.0);
        const QList<ModelerStrategy> kinds{
            ModelerStrategy::bullCallSpread, ModelerStrategy::bearPutSpread,
            ModelerStrategy::ironCondor,     ModelerStrategy::longStraddle,
            ModelerStrategy::coveredCall,    ModelerStrategy::longStrangle,
            ModelerStrategy::cashSecuredPut, ModelerStrategy::longCall,
            ModelerStrategy::longPut};
        int zeroCost = 0;
        for (int draw = 0; draw < 20000 && zeroCost < 60; ++draw) {
            ModelerInputs inputs;
            inputs.kind = kinds[draw % kinds.size()];
            inputs.underlying = 60 + 80 * uniform(random);
            // Strikes far on either side of the spot, a day or two from expiry, low volatility.
            for (int k = 0; k < 4; ++k)
                inputs.strikes.append(std::round(inputs.underlying *
                                                 (uniform(random) < 0.5 ? 0.55 + 0.35 * uniform(random)
                                                                        : 1.1 + 0.5 * uniform(random)) *
                                                 100) /
                                      100);
            inputs.dteDays = 1 + int(3 * uniform(random));
            inputs.ivPct = 1 + 9 * uniform(random);
            inputs.ratePct = 4.5;
            const ModelerMetrics metrics = NativeModelerMath::computeMetrics(inputs);
            if (metrics.entryCostPerShare != 0.0)
                continue;
            ++zeroCost;
            OraclePosition position{{}, inputs.kind == ModelerStrategy::coveredCall,
                                    marketOf(inputs)};
            for (const ModelerLeg& leg : inputs.legs())
                position.legs.append({leg.optionType, leg.strike, leg.quantity});
            if (position.shares)
                continue; // the shares cost the spot: never a zero-cost entry
            QVERIFY2(std::fabs(position.premium()) < 1e-12, qPrintable(describe(position.premium())));
            const QList<double> sampled = BruteForcePayoff(position, 0.0).crossings();
            QVERIFY2(near(metrics.breakevens, sampled, 1e-8),
                     qPrintable(QStringLiteral("%1 strikes %2: breakevens [%3], sampled [%4]")
                                    .arg(int(inputs.kind))
                                    .arg(describe(inputs.strikes), describe(metrics.breakevens),
                                         describe(sampled))));
        }
        QVERIFY2(zeroCost == 60, qPrintable(QString::number(zeroCost)));
    }
};

QTEST_GUILESS_MAIN(tst_ModelerExpiryMetrics)
#include "tst_ModelerExpiryMetrics.moc"
