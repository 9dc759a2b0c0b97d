/*
 * Checks the sampled data behind the modeler's charts, the terms and notes of a scenario
 * comparison, and the equality rules of a finished output. Grids and curves are built by preview
 * calls on preset inputs, and sampled cells are then compared with NativeModelerMath::pnl called
 * at the coordinates the result itself reports, which ties axes and cells together. The tests
 * share no mutable state. Many expected numbers follow from the presets' values and order, so
 * editing a preset means recomputing them here. Qt Test runs a slot ending in _data first and
 * feeds its rows one at a time to the slot without that suffix.
 */
#include "DerivativesModeler/ModelerAuthoritativeOutput.h"
#include "DerivativesModeler/ModelerComparisonReport.h"
#include "DerivativesModeler/ModelerPayoffCurveSet.h"
#include "DerivativesModeler/ModelerPresets.h"
#include "DerivativesModeler/ModelerSurfaceGrid.h"
#include "DerivativesModeler/NativeModelerMath.h"

#include <QTest>
#include <cmath>

using Values = QList<double>;

namespace {

// Returns a reference into the list that all() hands out, so it relies on that list outliving the
// call. The numbers below assume a spot of 142, 45 days and 38 % volatility.
const ModelerInputs& firstPreset()
{
    return ModelerPresets::all().first().inputs;
}

// Changes a copy, so the preset shared by the other tests keeps its 38 %.
ModelerInputs withVolatility(double ivPct)
{
    ModelerInputs inputs = firstPreset();
    inputs.ivPct = ivPct;
    return inputs;
}

// The tolerance is absolute, so it also works for values around zero. A NaN on either side makes
// the comparison false and the check fail.
bool near(double a, double b, double tolerance = 1e-9)
{
    return std::fabs(a - b) <= tolerance;
}

} // namespace

class tst_ModelerSurfaces : public QObject
{
    Q_OBJECT

private slots:
    void previewOfTheFirstPreset()
    {
        // The arguments after the inputs are the volatility switch, the number of columns and the
        // number of rows. Cells are stored row first: z[row][column], with ys along the rows and
        // xs along the columns.
        const ModelerSurfaceGrid time = ModelerSurfaceGrid::preview(firstPreset(), false, 28, 20);
        QCOMPARE(time.xs.size(), 28);
        QCOMPARE(time.z.size(), 20);
        QVERIFY(near(time.xs.first(), 117.848) && near(time.xs.last(), 172.152));
        QCOMPARE(time.ys.first(), 0.0);
        // Both ends are included, so 20 rows leave 19 gaps across the 45 days.
        QVERIFY(near(time.ys[1], 45.0 / 19));
        QCOMPARE(time.ys.last(), 45.0);
        QCOMPARE(time.yTitle, QStringLiteral("Days to expiration"));
        QCOMPARE(time.xTitle, QStringLiteral("Underlying price ($)"));
        QCOMPARE(time.zTitle, QStringLiteral("Theoretical P&L ($/share)"));
        // Every cell is the scenario's P&L at its spot and days.
        QCOMPARE(time.z[7][3], NativeModelerMath::pnl(firstPreset(), time.xs[3], time.ys[7], 38));

        const ModelerSurfaceGrid volatility =
            ModelerSurfaceGrid::preview(firstPreset(), true, 28, 20);
        // The rows run from 0.45 to 1.75 times the input volatility: 38 gives 17.1 and 66.5, and
        // 49.4 over 19 gaps is the 2.6 step checked next.
        QVERIFY(near(volatility.ys.first(), 17.1) && near(volatility.ys.last(), 66.5));
        QVERIFY(near(volatility.ys[1] - volatility.ys[0], 2.6));
        QCOMPARE(volatility.yTitle, QStringLiteral("Implied volatility (%)"));
        // On the volatility surface the days stay at the scenario's 45 and the row supplies the
        // volatility, the reverse of the time surface above.
        QCOMPARE(volatility.z[5][9],
                 NativeModelerMath::pnl(firstPreset(), volatility.xs[9], 45, volatility.ys[5]));
    }

    // Covers the small counts where spacing by (columns - 1) would break down: one column would
    // divide by zero, so it has to yield just the low end, and none must yield an empty axis.
    void columnCounts_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<Values>("expected");
        const NativeModelerMath::SpotRange range =
            NativeModelerMath::spotRangeBounds(firstPreset());
        QTest::newRow("none") << 0 << Values{};
        QTest::newRow("one column is the low end") << 1 << Values{range.low};
        QTest::newRow("two columns are both ends") << 2 << Values{range.low, range.high};
        QTest::newRow("three columns add the midpoint")
            << 3 << Values{range.low, range.low + 0.5 * (range.high - range.low), range.high};
    }

    void columnCounts()
    {
        QFETCH(int, columns);
        QFETCH(Values, expected);
        QCOMPARE(ModelerSurfaceGrid::preview(firstPreset(), false, columns, 4).xs, expected);
    }

    // The factors 0.45 and 1.75 give 13.5 and 52.5 at 30 %. At 4 % they would give 1.8 and 7, so
    // the low end is lifted to 5 and the high end to 5 + 20 = 25. At 200 % the high end would be
    // 350 and is cut to 180, while the low end stays at 90.
    void volatilityRows_data()
    {
        QTest::addColumn<double>("ivPct");
        QTest::addColumn<double>("first");
        QTest::addColumn<double>("last");
        QTest::newRow("30 % spans 13.5 to 52.5") << 30.0 << 13.5 << 52.5;
        QTest::newRow("4 % lifts to 5 and 20 wide") << 4.0 << 5.0 << 25.0;
        QTest::newRow("200 % capped at 180") << 200.0 << 90.0 << 180.0;
    }

    void volatilityRows()
    {
        QFETCH(double, ivPct);
        QFETCH(double, first);
        QFETCH(double, last);
        const ModelerSurfaceGrid grid =
            ModelerSurfaceGrid::preview(withVolatility(ivPct), true, 28, 20);
        QVERIFY2(near(grid.ys.first(), first) && near(grid.ys.last(), last),
                 qPrintable(QStringLiteral("%1 .. %2").arg(grid.ys.first()).arg(grid.ys.last())));
    }

    // With no days left the time axis would collapse to a single value, so it is stretched to one
    // day; three rows then land on 0, 0.5 and 1.
    void zeroDaysSpanOneDay()
    {
        ModelerInputs expiring = firstPreset();
        expiring.dteDays = 0;
        const ModelerSurfaceGrid grid = ModelerSurfaceGrid::preview(expiring, false, 5, 3);
        QCOMPARE(grid.ys, (Values{0.0, 0.5, 1.0}));
        // The expiration row is the intrinsic profit; the last row prices one remaining day.
        QCOMPARE(grid.z[0][4], NativeModelerMath::pnl(expiring, grid.xs[4], 0, 38));
        QVERIFY(grid.z[2][2] != grid.z[0][2]);
    }

    // At expiration a covered call gains one for one with the spot up to the strike and is flat
    // beyond it. Cells that priced only the short call would be flat first and then fall.
    void coveredCallCellsHoldTheShares()
    {
        const ModelerInputs covered = ModelerPresets::all().at(3).inputs; // short 195 call on 185
        const ModelerSurfaceGrid grid = ModelerSurfaceGrid::preview(covered, false, 28, 20);
        const QList<double>& expiry = grid.z.first();
        int i = 1;
        for (; i < grid.xs.size() && grid.xs[i] <= 195; ++i)
            QVERIFY2(near(expiry[i] - expiry[i - 1], grid.xs[i] - grid.xs[i - 1], 1e-9),
                     "rises with the spot");
        // The loop above stops at the first column past 195. The extra ++i skips the step that
        // straddles the strike, which is partly rising and partly flat and fits neither rule.
        for (++i; i < grid.xs.size(); ++i)
            QVERIFY2(near(expiry[i], expiry[i - 1], 1e-9), "capped above the strike");
    }

    // Uses a hand-built grid whose second row is one cell short, so the extremes and the
    // inspection must cope with rows of unequal length.
    void extremesAndInspection()
    {
        ModelerSurfaceGrid grid;
        grid.xs = {100, 102, 104};
        grid.ys = {0, 10};
        grid.z = {{1, -2, 3}, {4, 5}};
        QCOMPARE(grid.minZ(), -2.0);
        QCOMPARE(grid.maxZ(), 5.0);
        QCOMPARE(grid.nearestCol(101), 0); // a tie goes to the lower column
        QCOMPARE(grid.nearestCol(103.5), 2);
        // Out-of-range indexes are clamped, not rejected: column 99 becomes 2 and row -3 becomes
        // 0. The result holds column, row, x, y and z in that order.
        QCOMPARE(grid.inspect(99, -3), (ModelerSliceInspection{2, 0, 104, 0, 3}));
        QCOMPARE(grid.inspect(2, 1),
                 (ModelerSliceInspection{2, 1, 104, 10, 0})); // short row reads 0

        // Without cells the extremes fall back to -1 and 1, which leaves a range of non-zero
        // height, and lookups answer with zeros instead of indexing into empty lists.
        const ModelerSurfaceGrid empty;
        QCOMPARE(empty.minZ(), -1.0);
        QCOMPARE(empty.maxZ(), 1.0);
        QCOMPARE(empty.nearestCol(50), 0);
        QCOMPARE(empty.inspect(5, 5), (ModelerSliceInspection{0, 0, 0, 0, 0}));
        ModelerSurfaceGrid emptyRows;
        emptyRows.z = {{}, {}};
        QCOMPARE(emptyRows.minZ(), -1.0);
        QCOMPARE(emptyRows.maxZ(), 1.0);
        ModelerSurfaceGrid oneColumn;
        oneColumn.xs = {120};
        QCOMPARE(oneColumn.nearestCol(500), 0);
    }

    void payoffCurves()
    {
        const ModelerPayoffCurveSet set = ModelerPayoffCurveSet::preview(firstPreset(), 60);
        // 60 steps make 61 spots, each with three horizons: 61 x 3 = 183. Points are grouped by
        // spot in the order today, mid, expiration, so index 4 is the second spot at mid and 182
        // is the last spot at expiration.
        QCOMPARE(set.points.size(), 183);
        QCOMPARE(set.todayDte, 45.0);
        QCOMPARE(set.midDte, 23.0);
        QCOMPARE(set.points[0].horizon, QStringLiteral("Today (45d)"));
        QCOMPARE(set.points[1].horizon, QStringLiteral("Mid (23d)"));
        QCOMPARE(set.points[2].horizon, QStringLiteral("Expiration (0d)"));
        QCOMPARE(set.points[3].horizon, QStringLiteral("Today (45d)"));
        QVERIFY(set.points[0].spot == set.points[2].spot &&
                set.points[3].spot > set.points[0].spot);
        QCOMPARE(set.points[4].pnlPerShare,
                 NativeModelerMath::pnl(firstPreset(), set.points[4].spot, 23, 38));
        QCOMPARE(set.points[182].spot, NativeModelerMath::spotRangeBounds(firstPreset()).high);

        // The id joins horizon and spot, with the spot written to one decimal, so 142 reads as
        // 142.0.
        ModelerPayoffPoint point{QStringLiteral("Today (45d)"), 142, 0};
        QCOMPARE(point.id(), QStringLiteral("Today (45d)-142.0"));
    }

    // Half the days, rounded up and never below 1. The largest int guards the rounding: adding 1
    // before halving would overflow in int arithmetic.
    void midHorizonDays_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<int>("mid");
        QTest::newRow("45 rounds 22.5 up") << 45 << 23;
        QTest::newRow("30") << 30 << 15;
        QTest::newRow("3") << 3 << 2;
        QTest::newRow("2") << 2 << 1;
        QTest::newRow("1 stays at least 1") << 1 << 1;
        QTest::newRow("0 stays at least 1") << 0 << 1;
        QTest::newRow("largest day count") << std::numeric_limits<int>::max() << 1073741824;
    }

    void midHorizonDays()
    {
        QFETCH(int, days);
        QFETCH(int, mid);
        QCOMPARE(ModelerPayoffCurveSet::midHorizonDays(days), mid);
    }

    void attributionNotes_data()
    {
        QTest::addColumn<int>("daysOfB");
        QTest::addColumn<QString>("changes");
        QTest::newRow("opening pair")
            << 31
            << "Spot \u0394 = +4.00, IV \u0394 = -3.0 pts, Elapsed = 14d, Rate \u0394 = 0.00%.";
        QTest::newRow("B further from expiry than A")
            << 50
            << "Spot \u0394 = +4.00, IV \u0394 = -3.0 pts, Elapsed = -5d, Rate \u0394 = 0.00%.";
    }

    // Elapsed days are A's minus B's, 45 - 31 = 14, and turn negative when B has more time left.
    // The theta term follows that sign: a spread losing value each day shows a gain at -5 days.
    void attributionNotes()
    {
        QFETCH(int, daysOfB);
        QFETCH(QString, changes);
        ModelerInputs b = firstPreset();
        b.underlying = 146;
        b.dteDays = daysOfB;
        b.ivPct = 35;
        const ModelerComparisonReport report =
            ModelerComparisonReport::computeLocal(firstPreset(), b);
        QCOMPARE(report.notes,
                 (QStringList{QStringLiteral("Local Taylor-series decomposition anchored at "
                                             "Scenario A (Bull Call Spread) Greeks."),
                              changes}));
        QVERIFY(!report.isServerVerified);
        const double thetaPerDay = NativeModelerMath::computeGreeks(firstPreset()).thetaPerDay;
        QCOMPARE(report.thetaContribution, thetaPerDay * (45 - daysOfB));
        // The residual closes the total exactly as the terms are summed.
        QCOMPARE(report.higherOrderResidual,
                 report.totalChange - ((report.vegaContribution +
                                        (report.deltaContribution + report.gammaContribution)) +
                                       report.thetaContribution + report.rhoContribution));
    }

    void attributionOfEqualScenariosIsZero()
    {
        const ModelerComparisonReport report =
            ModelerComparisonReport::computeLocal(firstPreset(), firstPreset());
        QCOMPARE(report.scenarioAValue, report.scenarioBValue);
        QCOMPARE(report.totalChange, 0.0);
        QCOMPARE(report.deltaContribution + report.gammaContribution + report.vegaContribution +
                     report.thetaContribution + report.rhoContribution + report.higherOrderResidual,
                 0.0);
        // A zero change is written without a sign, whereas the +4.00 in the rows above carries its
        // plus.
        QCOMPARE(
            report.notes.last(),
            QStringLiteral(
                "Spot \u0394 = 0.00, IV \u0394 = 0.0 pts, Elapsed = 0d, Rate \u0394 = 0.00%."));
    }

    // Separates the two comparisons: == still holds when disclosure and leg surfaces differ, while
    // isIdenticalTo notices a difference. The main surface does count for ==, including whether it
    // is present at all.
    void authoritativeOutputEquality()
    {
        ModelerAuthoritativeOutput a;
        a.title = QStringLiteral("Bull Call Spread \u00b7 3D Time");
        a.inputs = firstPreset();
        a.mainSurface = ModelerSurfaceGrid::preview(firstPreset(), false, 3, 3);
        ModelerAuthoritativeOutput b = a;
        b.disclosure = QStringLiteral("other");
        b.legSurfaces.append({QStringLiteral("Leg"), *a.mainSurface});
        QVERIFY(a == b);
        QVERIFY(!a.isIdenticalTo(b));
        b = a;
        b.mainSurface.reset();
        QVERIFY(a != b);
    }
};

// Runs on a QCoreApplication, as nothing here needs a GUI. The moc file is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_ModelerSurfaces)
#include "tst_ModelerSurfaces.moc"
