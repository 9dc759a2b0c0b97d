// The modeler's closed-form European prices and Greeks against QuantLib's analytic European
// engine with a continuous dividend yield.
#include "DerivativesModeler/NativeModelerMath.h"

#include "QuantLibEuropeanOracle.h"

#include <QTest>
#include <cmath>

namespace {

// Relative agreement to 1e-10. Where a quantity is a difference of terms of the size `scale`
// (a far out-of-the-money value, QuantLib's put through 1 - N(d)), both sides can only be
// right to a few units of the last place of that scale, so the absolute floor is 1e-13 x scale.
bool agrees(double ours, double theirs, double scale)
{
    const double tolerance = 1e-10 * std::fmax(std::fabs(ours), std::fabs(theirs)) + 1e-13 * scale;
    return std::fabs(ours - theirs) <= tolerance;
}

} // namespace

class tst_NativeModelerPricingOracle : public QObject
{
    Q_OBJECT

private slots:
    void valueAndGreeksMatchQuantLib_data()
    {
        QTest::addColumn<ModelerOptionRight>("right");
        QTest::addColumn<int>("days");
        for (ModelerOptionRight right : {ModelerOptionRight::call, ModelerOptionRight::put})
            for (int days : {1, 2, 7, 45, 365, 1095}) {
                const QString name =
                    QStringLiteral("%1, %2 days%3")
                        .arg(ModelerOptionRights::rawValue(right))
                        .arg(days)
                        .arg(days <= 2 ? QStringLiteral(" (near expiry)") : QString());
                QTest::newRow(qPrintable(name)) << right << days;
            }
    }

    // Each row prices 1500 contracts: spots, strikes from deep in to deep out of the money,
    // volatilities, negative to high rates and yields.
    void valueAndGreeksMatchQuantLib()
    {
        QFETCH(ModelerOptionRight, right);
        QFETCH(int, days);
        QuantLibOracle oracle;
        const double t = NativeModelerMath::yearsFromDays(days);
        int compared = 0;
        for (double spot : {7.5, 97.5, 142.0, 515.0, 2400.0})
            for (double moneyness : {0.6, 0.9, 0.98, 1.0, 1.03, 1.1, 1.6})
                for (double sigma : {0.05, 0.2, 0.38, 1.2})
                    for (double rate : {-0.01, 0.0, 0.045, 0.12})
                        for (double yield : {0.0, 0.02, 0.07}) {
                            const double strike = spot * moneyness;
                            const OracleResult expected =
                                oracle.price(right, spot, strike, days, sigma, rate, yield);
                            const NativeModelerMath::LegValuation ours =
                                NativeModelerMath::legValuation(right, spot, strike, t, sigma, rate,
                                                                yield);
                            const double sqrtT = std::sqrt(t);
                            const struct
                            {
                                const char* name;
                                double ours, theirs, scale;
                            } quantities[] = {
                                {"value", ours.value, expected.value, spot + strike},
                                {"delta", ours.greeks.delta, expected.delta, 1.0},
                                {"gamma", ours.greeks.gamma, expected.gamma,
                                 1.0 / (spot * sigma * sqrtT)},
                                // per day, per volatility point and per rate point, back to
                                // QuantLib's per year, per unit volatility and per unit rate
                                {"theta", ours.greeks.thetaPerDay * 365.0, expected.annualTheta,
                                 spot * sigma / sqrtT + std::fabs(rate) * strike + yield * spot},
                                {"vega", ours.greeks.vegaPerVolPoint * 100.0,
                                 expected.vegaPerUnitVol, spot * sqrtT},
                                {"rho", ours.greeks.rhoPerRatePoint * 100.0,
                                 expected.rhoPerUnitRate, strike * t},
                            };
                            for (const auto& q : quantities) {
                                ++compared;
                                QVERIFY2(
                                    agrees(q.ours, q.theirs, q.scale),
                                    qPrintable(QStringLiteral(
                                                   "%1 of S=%2 K=%3 sigma=%4 r=%5 q=%6: ours %7, "
                                                   "QuantLib %8")
                                                   .arg(QLatin1String(q.name))
                                                   .arg(spot)
                                                   .arg(strike)
                                                   .arg(sigma)
                                                   .arg(rate)
                                                   .arg(yield)
                                                   .arg(q.ours, 0, 'g', 17)
                                                   .arg(q.theirs, 0, 'g', 17)));
                            }
                        }
        QCOMPARE(compared, 5 * 7 * 4 * 4 * 3 * 6);
    }

    // The strategy sums legs priced by the same closed form: a covered call is the spot less the
    // call, a straddle the call plus the put, each at the scenario's own inputs.
    void strategiesAreSumsOfQuantLibLegs()
    {
        QuantLibOracle oracle;
        const ModelerInputs covered{ModelerStrategy::coveredCall, 185, {195}, 30, 28, 4.5, 1.5};
        const double call =
            oracle.price(ModelerOptionRight::call, 185, 195, 30, 0.28, 0.045, 0.015).value;
        QVERIFY(agrees(NativeModelerMath::entryCostPerShare(covered), 185.0 - call, 380.0));

        const ModelerInputs straddle{ModelerStrategy::longStraddle, 245, {245}, 30, 36, 4.5, 0};
        const OracleResult callLeg =
            oracle.price(ModelerOptionRight::call, 245, 245, 30, 0.36, 0.045, 0);
        const OracleResult putLeg =
            oracle.price(ModelerOptionRight::put, 245, 245, 30, 0.36, 0.045, 0);
        const ModelerBSMGreeks greeks = NativeModelerMath::computeGreeks(straddle);
        QVERIFY(agrees(NativeModelerMath::entryCostPerShare(straddle), callLeg.value + putLeg.value,
                       490.0));
        QVERIFY(agrees(greeks.delta, callLeg.delta + putLeg.delta, 1.0));
        QVERIFY(agrees(greeks.vegaPerVolPoint * 100.0,
                       callLeg.vegaPerUnitVol + putLeg.vegaPerUnitVol, 245.0));
    }
};

QTEST_GUILESS_MAIN(tst_NativeModelerPricingOracle)
#include "tst_NativeModelerPricingOracle.moc"
