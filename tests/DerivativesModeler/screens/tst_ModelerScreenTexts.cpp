/*
 * Checks the strings the modeler screen shows for its metrics ribbon, Greek rows, leg tiles and
 * attribution total, without creating a widget. Ribbon figures start from hand-written metrics, so
 * their expected text depends on formatting alone, while the leg tests run whole scenarios through
 * `legs()` and the pricing code. Model values are per share, and a multiplier of 1 or 100 is
 * applied when the text is made. Expected strings are compared exactly, down to the kind of minus
 * sign, the dash for a number that is not finite, and the lack of a sign on zero.
 */
#include "DerivativesModeler/LiveNativeModelerClient.h"
#include "DerivativesModeler/ModelerAttributionFigures.h"
#include "DerivativesModeler/ModelerComparisonReport.h"
#include "DerivativesModeler/ModelerGreekRowTexts.h"
#include "DerivativesModeler/ModelerLegTileTexts.h"
#include "DerivativesModeler/ModelerMetrics.h"
#include "DerivativesModeler/ModelerMetricsRibbonFigures.h"
#include "DerivativesModeler/NativeModelerMath.h"
#include "DerivativesModeler/NativeModelerViewModel.h"
#include "Platform/HttpTransport.h"

#include <QTest>
#include <limits>

// Lets a scenario travel through a test table as a column value. The macro has to stand at global
// scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(ModelerInputs)

namespace {

// The values are positional: spot 142, strikes 140 and 150, 45 days, 38 % volatility, 4.5 % rate.
// Most are plain numbers, so two swapped ones would still compile and only show up as wrong texts.
const ModelerInputs bullCallSpread{
    ModelerStrategy::bullCallSpread, 142, {140, 150}, 45, 38, 4.5, 0};

// Builds metrics by hand so that a row can pair figures no pricing run has to produce. Amounts are
// per share, a loss is passed as a negative number, and an empty optional means the side is
// unbounded.
ModelerMetrics metricsWith(double entry, std::optional<double> maxProfit,
                           std::optional<double> maxLoss, QList<double> breakevens)
{
    ModelerMetrics metrics;
    metrics.entryCostPerShare = entry;
    // Zero is not a credit, which is why the rows with an entry of 0.0 expect the label "Entry
    // Debit".
    metrics.isCredit = entry < 0;
    metrics.maxProfitPerShare = maxProfit;
    metrics.maxLossPerShare = maxLoss;
    metrics.breakevens = std::move(breakevens);
    // The order is delta, gamma, theta, vega, rho. `netGreeksShareOneUnit` relies on these exact
    // numbers.
    metrics.greeks = {0.5234, 0.01, -0.0123, 0.0456, 0.02};
    return metrics;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in `_data` fills the table for the
// slot of the same name, which then runs once per row.
class tst_ModelerScreenTexts : public QObject
{
    Q_OBJECT

private slots:
    // The screen's one display factor: money and sensitivities are per share in the model.
    void unitMultiplierFollowsPerContract()
    {
        HttpTransport transport;
        // The transport is declared first so that it outlives the view model and its client. The
        // callback supplies empty headers, as the test only switches the unit.
        NativeModelerViewModel viewModel(std::make_shared<LiveNativeModelerClient>(transport),
                                         [] { return AuthHeaders(); });
        QCOMPARE(viewModel.unitMultiplier(), 1.0);
        viewModel.setPerContract(true);
        QCOMPARE(viewModel.unitMultiplier(), 100.0);
        viewModel.setPerContract(false);
        // Switching back must restore exactly 1, so the factor has to be derived from the flag and
        // not multiplied up on each change.
        QCOMPARE(viewModel.unitMultiplier(), 1.0);
    }

    void ribbonTexts_data()
    {
        QTest::addColumn<ModelerMetrics>("metrics");
        QTest::addColumn<double>("multiplier");
        QTest::addColumn<QStringList>("expected"); // entry label, entry, profit, loss, breakeven

        // An entry of -1.85 sets `isCredit`, so the label carries the direction and the amount
        // drops its minus. Profit and loss keep their signs.
        QTest::newRow("credit shows without a sign")
            << metricsWith(-1.85, 1.85, -3.15, {203.15, 226.85}) << 1.0
            << QStringList{"Net Credit", "$1.85", "+$1.85", "\u2212$3.15", "$203.15 / $226.85"};
        // Money scales, 1.85 × 100 = 185.00, but breakevens are spot prices and read the same in
        // either unit.
        QTest::newRow("credit per contract")
            << metricsWith(-1.85, 1.85, -3.15, {203.15, 226.85}) << 100.0
            << QStringList{"Net Credit", "$185.00", "+$185.00", "\u2212$315.00",
                           "$203.15 / $226.85"};
        QTest::newRow("unbounded profit reads Unlimited")
            << metricsWith(7.85, std::nullopt, -7.85, {267.85}) << 100.0
            << QStringList{"Entry Debit", "$785.00", "Unlimited", "\u2212$785.00", "$267.85"};
        QTest::newRow("unbounded loss reads Unlimited")
            << metricsWith(2.0, 8.0, std::nullopt, {152.0}) << 1.0
            << QStringList{"Entry Debit", "$2.00", "+$8.00", "Unlimited", "$152.00"};
        // Nothing to gain or lose at any spot: no breakeven, and the tile says why.
        QTest::newRow("flat at zero says so")
            << metricsWith(0.0, 0.0, 0.0, {}) << 1.0
            << QStringList{"Entry Debit", "$0.00", "$0.00", "$0.00", "Flat at $0.00"};
        // A put bought for nothing: it only gains, so its profit never crosses zero.
        QTest::newRow("no breakeven is a dash")
            << metricsWith(0.0, 89.57, 0.0, {}) << 1.0
            << QStringList{"Entry Debit", "$0.00", "+$89.57", "$0.00", "\u2014"};
        // Each breakeven is formatted on its own: the NaN turns into a dash and 151.0 beside it is
        // still shown.
        QTest::newRow("a breakeven that is not finite is a dash")
            << metricsWith(1.0, 2.0, -1.0, {std::numeric_limits<double>::quiet_NaN(), 151.0}) << 1.0
            << QStringList{"Entry Debit", "$1.00", "+$2.00", "\u2212$1.00", "\u2014 / $151.00"};
    }

    void ribbonTexts()
    {
        QFETCH(ModelerMetrics, metrics);
        QFETCH(double, multiplier);
        QFETCH(QStringList, expected);

        const auto figures = ModelerMetricsRibbonFigures::of(bullCallSpread, metrics, multiplier);
        QCOMPARE(figures.entry.label, expected.at(0));
        QCOMPARE(figures.entry.value, expected.at(1));
        QCOMPARE(figures.maxProfit.value, expected.at(2));
        QCOMPARE(figures.maxLoss.value, expected.at(3));
        QCOMPARE(figures.breakeven.value, expected.at(4));
        // Both detail texts come from the scenario and not from the row's metrics, so they are the
        // same for every row. The spot stays $142.00 even where the multiplier is 100.
        QCOMPARE(figures.breakeven.detail, QStringLiteral("Spot $142.00"));
        QCOMPARE(figures.entry.detail, QStringLiteral("Bull Call Spread \u00b7 45 DTE"));
    }

    // The tile's Greeks share one unit and name it: per share all three with the decimals that
    // show them, per contract all three times 100.
    void netGreeksShareOneUnit()
    {
        const ModelerMetrics metrics = metricsWith(1.0, 2.0, -1.0, {151.0});
        const auto perShare = ModelerMetricsRibbonFigures::of(bullCallSpread, metrics, 1.0);
        const auto perContract = ModelerMetricsRibbonFigures::of(bullCallSpread, metrics, 100.0);
        QCOMPARE(perShare.netGreeks.label, QStringLiteral("Net Greeks (\u0394 / \u0398)"));
        // Per share, delta gets three decimals and theta four: 0.5234 reads +0.523, while -0.0123
        // would lose its last digits with fewer.
        QCOMPARE(perShare.netGreeks.value, QStringLiteral("+0.523 / \u22120.0123"));
        // Both values are scaled and then shown with two decimals: 0.5234 × 100 = 52.34 and
        // -0.0123 × 100 = -1.23.
        QCOMPARE(perContract.netGreeks.value, QStringLiteral("+52.34 / \u22121.23"));
        QCOMPARE(perShare.netGreeks.detail,
                 QStringLiteral("Per share \u00b7 Vega +0.0456 per 1% IV"));
        QCOMPARE(perContract.netGreeks.detail,
                 QStringLiteral("Per contract \u00b7 Vega +4.56 per 1% IV"));
    }

    void greekRowsShowShareAndContract_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("perShare");
        QTest::addColumn<QString>("perContract");

        // Four decimals per share, two per contract: 0.20382 gives 0.2038, and 20.382 gives 20.38.
        QTest::newRow("positive") << 0.20382 << "+0.2038"
                                  << "+20.38";
        QTest::newRow("negative") << -0.0048856 << "\u22120.0049"
                                  << "\u22120.49";
        QTest::newRow("zero has no sign") << 0.0 << "0.0000"
                                          << "0.00";
        QTest::newRow("not finite is a dash") << std::numeric_limits<double>::infinity() << "\u2014"
                                              << "\u2014";
    }

    void greekRowsShowShareAndContract()
    {
        QFETCH(double, value);
        QFETCH(QString, perShare);
        QFETCH(QString, perContract);

        const auto row = ModelerGreekRowTexts::of(QStringLiteral("Delta (\u0394)"), value,
                                                  QStringLiteral("note"));
        QCOMPARE(row.perShare, perShare);
        QCOMPARE(row.perContract, perContract);
    }

    void strategyRowsAreTheFiveGreeksInOrder()
    {
        // Five different values, so a row that reads the wrong Greek fails on its number even if
        // its name is right.
        const ModelerBSMGreeks greeks{0.1, 0.2, 0.3, 0.4, 0.5};
        const QList<ModelerGreekRowTexts> rows = ModelerGreekRowTexts::strategyRows(greeks);
        // A failed `QCOMPARE` leaves the test here, so the loop below cannot index past the end of
        // a shorter list.
        QCOMPARE(rows.size(), 5);
        const QStringList names{"Delta (\u0394)", "Gamma (\u0393)", "Theta (\u0398 / day)",
                                "Vega (\u03bd / 1% IV)", "Rho (\u03c1 / 1% rate)"};
        const QStringList values{"+0.1000", "+0.2000", "+0.3000", "+0.4000", "+0.5000"};
        for (int index = 0; index < 5; ++index) {
            QCOMPARE(rows.at(index).name, names.at(index));
            QCOMPARE(rows.at(index).perShare, values.at(index));
        }
        QCOMPARE(rows.at(4).note, QStringLiteral("Change per +1% risk-free rate"));
    }

    // A report the service could not fill sensibly is not called a gain.
    void notANumberTotalIsNoGain()
    {
        ModelerComparisonReport report;
        // Every ordered comparison with NaN is false, so a gain has to be established by a
        // positive test. Deriving it as "not below zero" would call this total a gain.
        report.totalChange = std::numeric_limits<double>::quiet_NaN();
        const auto figures = ModelerAttributionFigures::of(report, 1.0);
        QVERIFY(!figures.totalIsGain);
        QCOMPARE(figures.totalChange.value, QStringLiteral("\u2014"));
    }

    // Values per share for one long unit; Greeks times the quantity. At 0 days the legs are
    // worth their intrinsic value with the expiry delta and no gamma, theta or vega.
    void legTiles_data()
    {
        QTest::addColumn<ModelerInputs>("scenario");
        QTest::addColumn<int>("leg");
        QTest::addColumn<QString>("quantityAndValue");
        QTest::addColumn<QString>("greeks");

        const ModelerInputs expired{
            ModelerStrategy::bullCallSpread, 142, {140, 150}, 0, 38, 4.5, 0};
        // At expiry the 140 call is worth 142 - 140 = 2.00 and moves one for one with the spot,
        // hence delta +1.000.
        QTest::newRow("long call at expiry, in the money")
            << expired << 0 << "Qty +1 \u00b7 Theo $2.00 / sh"
            << "\u0394 +1.000 \u00b7 \u0393 0.0000 \u00b7 \u0398 0.000/d \u00b7 \u03bd 0.000";
        // The 150 call is worthless at 142. Its delta of 0 times a quantity of -1 must still read
        // 0.000, without a sign. The leg texts use a plain hyphen for minus, unlike the ribbon.
        QTest::newRow("short call at expiry, out of the money")
            << expired << 1 << "Qty -1 \u00b7 Theo $0.00 / sh"
            << "\u0394 0.000 \u00b7 \u0393 0.0000 \u00b7 \u0398 0.000/d \u00b7 \u03bd 0.000";
        // Spot equals strike, the boundary between the expiry deltas 0 and 1, where the expected
        // delta is one half.
        const ModelerInputs atTheMoney{ModelerStrategy::longStraddle, 100, {100}, 0, 30, 0, 0};
        QTest::newRow("call at the money at expiry has delta one half")
            << atTheMoney << 0 << "Qty +1 \u00b7 Theo $0.00 / sh"
            << "\u0394 +0.500 \u00b7 \u0393 0.0000 \u00b7 \u0398 0.000/d \u00b7 \u03bd 0.000";
    }

    void legTiles()
    {
        QFETCH(ModelerInputs, scenario);
        QFETCH(int, leg);
        QFETCH(QString, quantityAndValue);
        QFETCH(QString, greeks);

        const QList<ModelerLeg> legs = scenario.legs();
        QVERIFY(leg < legs.size());
        const auto texts = ModelerLegTileTexts::of(scenario, legs.at(leg));
        QCOMPARE(texts.label, legs.at(leg).label);
        QCOMPARE(texts.quantityAndValue, quantityAndValue);
        QCOMPARE(texts.greeks, greeks);
    }

    // A short leg's Greeks carry the short position's signs while its value stays that of
    // one long unit (bull call spread 140/150, spot 142, 45 days, 38 %, 4.5 %: the 150 call is
    // worth 4.6796 with delta 0.3811, by the closed form).
    void shortLegKeepsAPositiveValue()
    {
        const ModelerLeg shortCall = bullCallSpread.legs().at(1);
        QCOMPARE(shortCall.quantity, -1);
        // The value is left per long unit while the Greeks are multiplied by the quantity: 0.3811
        // × -1 is shown as -0.381, and 4.6796 as $4.68.
        const auto valuation = NativeModelerMath::legAtEntry(bullCallSpread, shortCall);
        QVERIFY(valuation.value > 0);
        QVERIFY(valuation.greeks.delta < 0);
        const auto texts = ModelerLegTileTexts::of(bullCallSpread, shortCall);
        QCOMPARE(texts.quantityAndValue, QStringLiteral("Qty -1 \u00b7 Theo $4.68 / sh"));
        // Only delta's digits and gamma's sign are pinned here. The rest of the line is printed if
        // the check fails.
        QVERIFY2(texts.greeks.startsWith(QStringLiteral("\u0394 -0.381 \u00b7 \u0393 -0.")),
                 qPrintable(texts.greeks));
    }
};

// No GUI application is started, since these tests only build strings. The moc include after it is
// needed because the `Q_OBJECT` class is defined in a source file.
QTEST_GUILESS_MAIN(tst_ModelerScreenTexts)
#include "tst_ModelerScreenTexts.moc"
