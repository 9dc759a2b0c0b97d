/*
 * Pins option pricing, payoff metrics, Greeks and attribution to known numbers, then probes the
 * edges: no days left, unusable inputs, unbounded profit, overflowing strikes and missing
 * breakevens. Costs and profits are per share, and a positive entry cost is money paid while a
 * negative one is a credit. The profit at expiry is the position's value there less that entry
 * cost, which links the cost, breakeven and extreme values expected for one strategy. Metrics are
 * also sent through JSON and back, where an absent maximum has to survive as absent. Inputs are
 * given in days and percent, and only the lower-level pricing calls take years and fractions.
 */
#include "DerivativesModeler/ModelerComparisonReport.h"
#include "DerivativesModeler/ModelerPresets.h"
#include "DerivativesModeler/NativeModelerMath.h"
#include "Platform/JsonRecord.h"

#include <QTest>
#include <cmath>
#include <functional>
#include <limits>

using namespace NativeModelerMath;
using Measure = std::function<double()>;

namespace {

// The tests depend on list positions: 0 is the bull call spread, 1 the iron condor, 3 the covered
// call and 5 a long put spread. Reordering the presets silently points them at other strategies.
const ModelerInputs& preset(int index)
{
    return ModelerPresets::all().at(index).inputs;
}

// The first preset moved to 146, 31 days and 35 %: the view model's opening pair.
ModelerComparisonReport openingAttribution()
{
    // The rate is left alone, which is why the rho term of this pair is expected to be exactly 0.
    ModelerInputs b = preset(0);
    b.underlying = 146;
    b.dteDays = 31;
    b.ivPct = 35;
    return ModelerComparisonReport::computeLocal(preset(0), b);
}

// The values after the strategy are spot, strikes, days, volatility %, rate % and dividend yield
// %. The same order applies to the other braced inputs in these tests.
const ModelerInputs longPutAtTheMoney{ModelerStrategy::longPut, 100, {100}, 30, 30, 4.5, 0};

// A missing breakeven comes back as NaN. Every comparison with NaN is false, so the row fails with
// a readable message instead of reading past the end of the list.
double breakeven(const ModelerInputs& inputs, int index)
{
    const QList<double> breakevens = computeMetrics(inputs).breakevens;
    return index < breakevens.size() ? breakevens[index] : std::numeric_limits<double>::quiet_NaN();
}

// Returns NaN for an unbounded profit, so a worked example that expects a number fails rather than
// dereferencing an empty optional.
double maxProfit(const ModelerInputs& inputs)
{
    return computeMetrics(inputs).maxProfitPerShare.value_or(
        std::numeric_limits<double>::quiet_NaN());
}

double maxLoss(const ModelerInputs& inputs)
{
    return computeMetrics(inputs).maxLossPerShare.value_or(
        std::numeric_limits<double>::quiet_NaN());
}

} // namespace

class tst_NativeModelerMath : public QObject
{
    Q_OBJECT

private slots:
    // The modeler's worked examples (presets, the opening A/B pair, an at-the-money put), each
    // known to the decimals shown; the tolerance is half a unit of the last one.
    void workedExamples_data()
    {
        // The column holds a function, not a number, so the calculation runs inside the test for
        // its own row and not while the table is being filled.
        QTest::addColumn<Measure>("measure");
        QTest::addColumn<double>("expected");
        QTest::addColumn<double>("tolerance");
        // These are references to objects that outlive this slot, so the lambdas may capture them
        // with [&] although they run after it has returned. The report further down is a local
        // object and must be captured by copy with [=], or its rows would read a destroyed object.
        const ModelerInputs& bull = preset(0);
        const ModelerInputs& condor = preset(1);
        const ModelerInputs& covered = preset(3);
        const ModelerInputs& put = longPutAtTheMoney;
        const ModelerComparisonReport report = openingAttribution();

        // The rows for this spread hang together: with strikes 140 and 150 and a cost of 4.27, the
        // breakeven is 140 + 4.27 = 144.27, the largest profit 10 - 4.27 = 5.73 and the largest
        // loss the cost itself.
        QTest::newRow("bull call spread: entry cost")
            << Measure([&] { return entryCostPerShare(bull); }) << 4.27 << 0.005;
        QTest::newRow("bull call spread: range low")
            << Measure([&] { return spotRangeBounds(bull).low; }) << 117.85 << 0.005;
        QTest::newRow("bull call spread: range high")
            << Measure([&] { return spotRangeBounds(bull).high; }) << 172.15 << 0.005;
        QTest::newRow("bull call spread: breakeven")
            << Measure([&] { return breakeven(bull, 0); }) << 144.27 << 0.005;
        QTest::newRow("bull call spread: max profit")
            << Measure([&] { return maxProfit(bull); }) << 5.73 << 0.005;
        QTest::newRow("bull call spread: max loss")
            << Measure([&] { return maxLoss(bull); }) << -4.27 << 0.005;
        QTest::newRow("bull call spread: delta")
            << Measure([&] { return computeGreeks(bull).delta; }) << 0.204 << 0.0005;

        // A credit shows as a negative entry cost. The breakevens lie 4.47 outside the short
        // strikes, 205 - 4.47 and 225 + 4.47, and the loss is the 10-wide wing less the credit: 10
        // - 4.47 = 5.53.
        QTest::newRow("iron condor: net credit")
            << Measure([&] { return entryCostPerShare(condor); }) << -4.47 << 0.005;
        QTest::newRow("iron condor: lower breakeven")
            << Measure([&] { return breakeven(condor, 0); }) << 200.53 << 0.005;
        QTest::newRow("iron condor: upper breakeven")
            << Measure([&] { return breakeven(condor, 1); }) << 229.47 << 0.005;
        QTest::newRow("iron condor: max profit")
            << Measure([&] { return maxProfit(condor); }) << 4.47 << 0.005;
        QTest::newRow("iron condor: max loss")
            << Measure([&] { return maxLoss(condor); }) << -5.53 << 0.005;

        // The position buys the shares at 185 and receives 2.53 for the call: 185 - 2.53 = 182.47.
        // The next row negates the package value because that value covers the options alone and
        // is negative for a short call.
        QTest::newRow("covered call: entry includes the spot")
            << Measure([&] { return entryCostPerShare(covered); }) << 182.47 << 0.005;
        QTest::newRow("covered call: short call value")
            << Measure([&] { return -optionPackageValue(covered, 185, 30.0 / 365, 0.28); }) << 2.53
            << 0.005;
        // The shares contribute a delta of 1 and the short call takes away about 0.284.
        QTest::newRow("covered call: delta starts from the shares")
            << Measure([&] { return computeGreeks(covered).delta; }) << 0.716 << 0.0005;
        // Shares and short call both worthless at a spot of 0: the whole entry cost is lost.
        QTest::newRow("covered call: max loss at a spot of 0")
            << Measure([&] { return maxLoss(covered); }) << -182.47 << 0.005;

        // The premium of 3.24 is the whole risk, and the breakeven is the strike less that
        // premium: 100 - 3.24 = 96.76.
        QTest::newRow("long put: max loss is the premium")
            << Measure([&] { return maxLoss(put); }) << -3.24 << 0.005;
        QTest::newRow("long put: breakeven")
            << Measure([&] { return breakeven(put, 0); }) << 96.76 << 0.005;
        // Not the grid's 12.36 at the range's low end: the put keeps paying down to a spot of
        // 0, where it makes 100 - 3.2424.
        QTest::newRow("long put: max profit at a spot of 0")
            << Measure([&] { return maxProfit(put); }) << 96.7576 << 0.00005;

        // The total is B minus A, 5.198 - 4.268 = 0.930. The terms below add up to 0.738 (0.815 +
        // 0.004 - 0.013 - 0.068), and the residual takes up the remaining 0.192.
        QTest::newRow("attribution: scenario A value")
            << Measure([=] { return report.scenarioAValue; }) << 4.268 << 0.0005;
        QTest::newRow("attribution: scenario B value")
            << Measure([=] { return report.scenarioBValue; }) << 5.198 << 0.0005;
        QTest::newRow("attribution: total change")
            << Measure([=] { return report.totalChange; }) << 0.930 << 0.0005;
        QTest::newRow("attribution: delta term")
            << Measure([=] { return report.deltaContribution; }) << 0.815 << 0.0005;
        QTest::newRow("attribution: gamma term")
            << Measure([=] { return report.gammaContribution; }) << 0.004 << 0.0005;
        QTest::newRow("attribution: vega term")
            << Measure([=] { return report.vegaContribution; }) << -0.013 << 0.0005;
        QTest::newRow("attribution: theta term")
            << Measure([=] { return report.thetaContribution; }) << -0.068 << 0.0005;
        // The tolerance is 0 because equal rates have to give exactly no rho contribution.
        QTest::newRow("attribution: rho term")
            << Measure([=] { return report.rhoContribution; }) << 0.0 << 0.0;
        QTest::newRow("attribution: residual")
            << Measure([=] { return report.higherOrderResidual; }) << 0.192 << 0.0005;
    }

    void workedExamples()
    {
        QFETCH(Measure, measure);
        QFETCH(double, expected);
        QFETCH(double, tolerance);
        const double actual = measure();
        QVERIFY2(std::fabs(actual - expected) <= tolerance,
                 qPrintable(QStringLiteral("got %1, expected %2 within %3")
                                .arg(actual, 0, 'g', 12)
                                .arg(expected)
                                .arg(tolerance)));
    }

    void metricsFlags()
    {
        QVERIFY(computeMetrics(preset(1)).isCredit);
        QVERIFY(!computeMetrics(preset(0)).isCredit);
        // A long put spread is bounded: no extreme is left out.
        QVERIFY(computeMetrics(preset(5)).maxProfitPerShare.has_value());
    }

    // A long call keeps gaining as the spot rises, and the straddle and strangle each contain one,
    // so no largest profit exists. Reporting the best value inside the plotted range would be
    // wrong for these three.
    void unboundedProfitHasNoMaximum_data()
    {
        QTest::addColumn<ModelerInputs>("inputs");
        QTest::newRow("long call")
            << ModelerInputs{ModelerStrategy::longCall, 250, {260}, 45, 34, 4.5, 0};
        QTest::newRow("long straddle")
            << ModelerInputs{ModelerStrategy::longStraddle, 245, {245}, 30, 36, 4.5, 0};
        QTest::newRow("long strangle")
            << ModelerInputs{ModelerStrategy::longStrangle, 210, {195, 225}, 60, 32, 4.5, 0};
    }

    void unboundedProfitHasNoMaximum()
    {
        QFETCH(ModelerInputs, inputs);
        const ModelerMetrics metrics = computeMetrics(inputs);
        QCOMPARE(metrics.maxProfitPerShare, std::nullopt);
        QVERIFY(metrics.maxLossPerShare.has_value());
        // An absent maximum is written by leaving the key out, not as null or a placeholder
        // number, and reading the object back must restore the empty optional.
        const QJsonObject json = Json::encode(metrics).toObject();
        QVERIFY(!json.contains(QStringLiteral("maxProfitPerShare")));
        QCOMPARE(Json::decode<ModelerMetrics>(Json::Reader(json, QString())), metrics);
    }

    void metricsJsonRoundTripAndStrictness()
    {
        const ModelerMetrics metrics = computeMetrics(preset(1));
        const QByteArray text = Json::encodePretty(metrics);
        QCOMPARE(Json::decode<ModelerMetrics>(text), metrics);
        // Unlike the optional maximum, the greeks are required: removing them must raise a decode
        // error instead of filling in defaults.
        QJsonObject withoutGreeks = Json::encode(metrics).toObject();
        withoutGreeks.remove(QStringLiteral("greeks"));
        QVERIFY_THROWS_EXCEPTION(Json::DecodeError, Json::decode<ModelerMetrics>(
                                                        Json::Reader(withoutGreeks, QString())));
        // JSON has no number for infinity, so encoding must throw rather than write something that
        // cannot be read back.
        ModelerMetrics notFinite = metrics;
        notFinite.entryCostPerShare = std::numeric_limits<double>::infinity();
        QVERIFY_THROWS_EXCEPTION(Json::EncodeError, Json::encode(notFinite));
    }

    // The pad is 0.52 times 30 % of the spot, but at least 5.2: at 20 the 30 % would be only 6,
    // giving 3.12, so the floor applies and the range is 14.8 to 25.2. At 3 the low end would be
    // -2.2 and is raised to 1, while 3 + 5.2 = 8.2 stays. In the overflow row the strike order
    // matters: the two huge values cancel before 400 is added, which would otherwise be lost to
    // rounding.
    void spotRange_data()
    {
        QTest::addColumn<double>("underlying");
        QTest::addColumn<QList<double>>("strikes");
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        // Worked by hand: pad 0.52 x 30 = 15.6 at 100; the 5.2 floor at 20; low
        // floored at 1 and high at low + 5 at 3.
        QTest::newRow("underlying 100, no strikes") << 100.0 << QList<double>{} << 84.4 << 115.6;
        QTest::newRow("underlying 100, strikes at the spot")
            << 100.0 << QList<double>{100, 100} << 84.4 << 115.6;
        QTest::newRow("underlying 20: pad floor") << 20.0 << QList<double>{} << 14.8 << 25.2;
        QTest::newRow("underlying 3: low floor") << 3.0 << QList<double>{} << 1.0 << 8.2;
        // Overflowing strike width: the range falls back to 0.7 and 1.3 of the mean of spot and
        // strikes. (0 - 1e308 + 1e308 + 400) / 4 = 100.
        QTest::newRow("strikes 1e308 apart")
            << 0.0 << QList<double>{-1e308, 1e308, 400} << 70.0 << 130.0;
    }

    void spotRange()
    {
        QFETCH(double, underlying);
        QFETCH(QList<double>, strikes);
        QFETCH(double, low);
        QFETCH(double, high);
        const SpotRange range = spotRangeBounds(
            ModelerInputs{ModelerStrategy::longCall, underlying, strikes, 30, 30, 4.5, 0});
        QVERIFY2(std::fabs(range.low - low) < 1e-9 && std::fabs(range.high - high) < 1e-9,
                 qPrintable(QStringLiteral("got %1 .. %2").arg(range.low).arg(range.high)));
    }

    // With no time left the usual formula would divide by volatility times the square root of
    // zero, so value and Greeks must come from the payoff itself: 145 - 140 = 5 for the long call
    // and nothing for the short one.
    void zeroDaysPricesAtIntrinsicValue()
    {
        const ModelerInputs expiring{
            ModelerStrategy::bullCallSpread, 145, {140, 150}, 0, 38, 4.5, 0};
        QCOMPARE(entryCostPerShare(expiring), 5.0);
        QCOMPARE(pnl(expiring, 145, 0, 38), 0.0);
        const ModelerBSMGreeks greeks = computeGreeks(expiring);
        QCOMPARE(greeks.delta, 1.0); // long 140 call in the money, short 150 call out of it
        QCOMPARE(greeks.gamma, 0.0);
        QCOMPARE(greeks.thetaPerDay, 0.0);
        QCOMPARE(greeks.vegaPerVolPoint, 0.0);
        QCOMPARE(greeks.rhoPerRatePoint, 0.0);

        // Exactly at the strike the payoff has a kink, and the delta is defined there as 0.5,
        // halfway between the 0 below and the 1 above.
        const ModelerInputs atTheMoney{ModelerStrategy::longCall, 100, {100}, 0, 30, 4.5, 0};
        QCOMPARE(computeGreeks(atTheMoney).delta, 0.5);
        const ModelerInputs coveredAtStrike{
            ModelerStrategy::coveredCall, 100, {100}, 0, 30, 4.5, 0};
        QCOMPARE(entryCostPerShare(coveredAtStrike), 100.0);
        QCOMPARE(computeGreeks(coveredAtStrike).delta,
                 0.5); // shares 1, short at-the-money call -0.5
    }

    // Each unusable input must price the same as its floor: volatility 1 %, dividend yield 0 and
    // strike 1e-9.
    void floorsReplaceUnusableInputs()
    {
        ModelerInputs call{ModelerStrategy::longCall, 100, {100}, 30, 0, 4.5, 0};
        ModelerInputs onePercent = call;
        onePercent.ivPct = 1;
        QCOMPARE(entryCostPerShare(call), entryCostPerShare(onePercent));
        // NaN needs its own check because it fails every comparison. A floor built on std::max
        // returns NaN or the floor depending on the order of its arguments.
        call.ivPct = std::numeric_limits<double>::quiet_NaN();
        QCOMPARE(entryCostPerShare(call), entryCostPerShare(onePercent));

        ModelerInputs negativeYield{ModelerStrategy::longPut, 100, {100}, 30, 30, 4.5, -2};
        ModelerInputs zeroYield = negativeYield;
        zeroYield.dividendPct = 0;
        QCOMPARE(entryCostPerShare(negativeYield), entryCostPerShare(zeroYield));

        // A strike of 0 or below is 1e-9: a call is worth about the spot, a put nothing.
        const ModelerInputs freeCall{ModelerStrategy::longCall, 100, {-5}, 30, 30, 4.5, 0};
        QVERIFY(std::fabs(entryCostPerShare(freeCall) - 100.0) < 1e-6);
        const ModelerInputs worthlessPut{ModelerStrategy::longPut, 100, {0}, 30, 30, 4.5, 0};
        QCOMPARE(entryCostPerShare(worthlessPut), 0.0);
    }

    void breakevensAscendAndCanBeAbsent()
    {
        // Callers such as the breakeven helper pick by index, so the lower breakeven has to come
        // first.
        const QList<double> condor = computeMetrics(preset(1)).breakevens;
        QCOMPARE(condor.size(), 2);
        QVERIFY(condor[0] < condor[1]);
        // Shares yielding 5 % a year against a deep in-the-money call at a rate of 0: the call's
        // premium (about 45.12) never makes up for the dividends given up with the upside, so
        // the profit at expiry stays below zero at every spot (-54.88 at 0, -4.88 above 50).
        const ModelerInputs deepCoveredCall{ModelerStrategy::coveredCall, 100, {50}, 365, 30, 0, 5};
        // The profit climbs from -54.88 by 50 points to -4.88 and stays there. With no crossing of
        // zero the list must be empty, not hold the nearest miss.
        QVERIFY(computeMetrics(deepCoveredCall).breakevens.isEmpty());
    }

    // A leg's value is the positive price of one long unit even when the leg is short, while its
    // Greeks already carry the position's sign. Leg Greeks can therefore be added up directly, but
    // values need the sign applied first.
    void legTileValuesOneLongUnitWithSignedGreeks()
    {
        const ModelerInputs& bull = preset(0);
        const QList<ModelerLeg> legs = bull.legs();
        const LegValuation shortLeg = legAtEntry(bull, legs[1]);
        QVERIFY(shortLeg.value > 0);
        QVERIFY(shortLeg.greeks.delta < 0);
        // legValue takes years and fractions, so the preset's 45 days, 38 % and 4.5 % become 45 /
        // 365, 0.38 and 0.045.
        QCOMPARE(shortLeg.value,
                 legValue(ModelerOptionRight::call, 142, 150, 45.0 / 365, 0.38, 0.045, 0));
        // The spread holds no shares, so its two leg deltas alone must make up the net delta. A
        // covered call would need 1 added for the stock.
        const double netDelta = legAtEntry(bull, legs[0]).greeks.delta + shortLeg.greeks.delta;
        QVERIFY(std::fabs(netDelta - computeGreeks(bull).delta) < 1e-15);
    }
};

QTEST_GUILESS_MAIN(tst_NativeModelerMath)
#include "tst_NativeModelerMath.moc"
